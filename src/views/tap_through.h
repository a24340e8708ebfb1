#pragma once

class QWidget;

namespace vyn {

/// A view that hears a tap anywhere on it, also where one of its own controls takes the tap: the item
/// of a list or a grid, whose tap selects it while a button in it still works.
class ITapThroughTarget {
public:
    virtual ~ITapThroughTarget() = default;
    virtual void onTapThrough() = 0;
};

/// Watches the program's mouse presses and releases, without taking any, for taps on the widgets that
/// are `ITapThroughTarget`s or lie inside one: a press and a release of the left button over the same
/// target, not dragged further than a tap may go, tap the innermost target. Installed once.
void watchTapsThrough();

} // namespace vyn
