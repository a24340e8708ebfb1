#pragma once

#include <vector>

class QFocusEvent;
class QWidget;

namespace vyn {

/// The widgets inside `scope` that the keyboard moves the focus through, in reading order: rows from the
/// top of the scope, each read from left to right. A row is the top-most widget left and every widget
/// whose extent down the scope overlaps it. A widget that takes the focus inside another that takes it
/// counts as that one; only shown, enabled widgets that Tab may focus count.
std::vector<QWidget*> readingOrder(QWidget* scope);

/// The widget that Tab (`forward`) or Backtab moves the focus to from `from` inside `scope`, in reading
/// order, going round from the last to the first: the first (or last) one when `from` is none or not
/// among them. Null when the scope holds none.
QWidget* nextInReadingOrder(QWidget* scope, QWidget* from, bool forward);

/// Whether the focus that `event` brings to `widget` was moved there by the keyboard (Tab or Backtab in
/// a window whose focus the keyboard moved), so that the widget should show it.
bool focusedByKeyboard(const QFocusEvent& event, const QWidget& widget);

} // namespace vyn
