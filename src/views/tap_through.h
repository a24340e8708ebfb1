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

/// A view that hears every press of the left button on it, also one that a control inside it takes,
/// before that control does: a table cell, which a press selects while a field in it still gets the press.
/// The toolkit has already given the focus to what the press landed on: `pressed`, the widget under the
/// pointer, or the nearest of its parents that takes the focus on a click.
class IPressThroughTarget {
public:
    virtual ~IPressThroughTarget() = default;
    virtual void onPressThrough(QWidget* pressed) = 0;
};

/// Watches the program's mouse presses and releases, without taking any, for taps on the widgets that
/// are `ITapThroughTarget`s or lie inside one: a press and a release of the left button over the same
/// target, not dragged further than a tap may go, tap the innermost target; a press of the left button on
/// an `IPressThroughTarget` or inside one reaches the innermost before the widget under the pointer gets
/// it. Installed once.
void watchTapsThrough();

} // namespace vyn
