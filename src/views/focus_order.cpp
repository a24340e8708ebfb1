/*
 * Works out the order in which Tab walks the widgets of a scope from where they lie, not from the
 * order in which they were made. readingOrder collects the focusable widgets, folds nested ones
 * into their outermost focusable parent and cuts the rest into rows; nextInReadingOrder steps
 * through that list with wrap-around. The list is built anew on each call, so moved, hidden or
 * disabled widgets count as they are at that moment.
 */
#include "views/focus_order.h"

#include <QFocusEvent>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace vyn {

namespace {

bool takesTab(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) != 0 && widget.isEnabled();
}

/// The outermost widget around `widget` (itself included) inside `scope` that Tab may focus, or null.
QWidget* focusTarget(QWidget* scope, QWidget* widget) {
    QWidget* found = nullptr;
    for (QWidget* around = widget; around && around != scope; around = around->parentWidget())
        if (takesTab(*around))
            found = around;
    return found;
}

// The rect is in the scope's coordinates, so widgets at different depths of nesting can be
// compared.
struct Placed {
    QWidget* widget;
    QRect rect;
};

} // namespace

std::vector<QWidget*> readingOrder(QWidget* scope) {
    std::vector<Placed> remaining;
    if (!scope)
        return {};
    QSet<QWidget*> seen;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!takesTab(*widget) || !widget->isVisibleTo(scope) || widget->isWindow())
            continue;
        // Several parts of one compound widget lead to the same target; `seen` lets it in once.
        QWidget* target = focusTarget(scope, widget);
        if (!target || seen.contains(target))
            continue;
        seen.insert(target);
        remaining.push_back({target, QRect(target->mapTo(scope, QPoint(0, 0)), target->size())});
    }
    std::vector<QWidget*> ordered;
    ordered.reserve(remaining.size());
    const auto topLeft = [](const Placed& a, const Placed& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    };
    while (!remaining.empty()) {
        // A copy, because the partition below moves the elements about while its test still reads
        // `first`.
        const Placed first = *std::min_element(remaining.begin(), remaining.end(), topLeft);
        // Overlap is tested against `first` alone, not against the row's other members. With a top
        // of 10 and a height of 20 it spans 10 to 29: a widget whose top is 29 joins the row, one
        // at 30 waits for a later row.
        const auto outside = std::stable_partition(remaining.begin(), remaining.end(), [&](const Placed& p) {
            return p.rect.top() <= first.rect.bottom() && p.rect.bottom() >= first.rect.top();
        });
        std::vector<Placed> row(remaining.begin(), outside);
        remaining.erase(remaining.begin(), outside);
        std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) {
            return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left()
                                                  : a.rect.top() < b.rect.top();
        });
        for (const Placed& p : row)
            ordered.push_back(p.widget);
    }
    return ordered;
}

QWidget* nextInReadingOrder(QWidget* scope, QWidget* from, bool forward) {
    const std::vector<QWidget*> order = readingOrder(scope);
    if (order.empty())
        return nullptr;
    QWidget* current = from && scope && scope->isAncestorOf(from) ? focusTarget(scope, from) : nullptr;
    const auto at = std::find(order.begin(), order.end(), current);
    if (at == order.end())
        return forward ? order.front() : order.back();
    const auto index = std::size_t(at - order.begin());
    // Adding the size before subtracting keeps the unsigned index from going below zero: from
    // index 0 of 3, back gives (0 + 3 - 1) % 3 = 2.
    return forward ? order[(index + 1) % order.size()] : order[(index + order.size() - 1) % order.size()];
}

bool focusedByKeyboard(const QFocusEvent& event, const QWidget& widget) {
    // Not when the window came to the front. The toolkit also hands the focus on in Tab's order when a
    // focused widget goes (a dialog that closes, a field hidden): only a window whose focus the keyboard
    // moved shows it then.
    const bool tabbed = event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
    return tabbed && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace vyn
