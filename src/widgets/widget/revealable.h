#pragma once

namespace vyn {

class WidgetModel;

/// A model that shows one of several parts at a time (a page of a pager, a tab of a tab view) and can
/// bring the part holding a descendant into view: when a form shows a field that failed validation,
/// each such ancestor of the field is asked, nearest first.
class IRevealable {
public:
    virtual ~IRevealable() = default;
    /// Shows the part that holds `descendant` at once, without animation.
    virtual void reveal(WidgetModel& descendant) = 0;
};

} // namespace vyn
