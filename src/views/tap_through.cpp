/*
 * Filters mouse events and tells views of presses and taps without consuming any event. A left
 * press resets the state, is reported to the nearest press target and records the nearest tap
 * target. Moving too far drops that target; otherwise the release taps it if it still exists, is
 * present and lies under the pointer. The state holds one press at a time.
 */
#include "views/tap_through.h"

#include "views/application_watcher.h"
#include "widgets/widget/widget_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace vyn {

namespace {

// Compared with the sum of the horizontal and vertical distances: 10 across and 8 down still taps,
// 10 and 9 does not.
constexpr double kTapSlop = 18;

class TapThroughWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseMove)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF global = mouse->globalPosition();
        if (type == QEvent::MouseMove) {
            // Once dropped, the target stays dropped until the next press, so dragging out and
            // back is no tap.
            if (m_target && (global - m_pressAt).manhattanLength() > kTapSlop)
                m_target = nullptr;
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (type == QEvent::MouseButtonPress) {
            // The press goes up from the widget under the pointer, a copy to each parent (the window's
            // own handle gets it first): the first widget to get it is the one pressed, and the
            // innermost target found first is kept.
            const bool copy = m_pressed && global == m_pressAt;
            if (!copy) {
                m_pressed = true;
                m_pressAt = global;
                m_target = nullptr;
                m_pressedThrough = false;
            }
            // The window's handle is no widget, so it passes here without using up the flag; the
            // first widget does that.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && !m_pressedThrough) {
                m_pressedThrough = true;
                pressThrough(widget);
            }
            if (m_target)
                return false;
            // Climbs the parents itself, because a child that accepts the press ends the copies
            // before they reach the target.
            for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
                if (dynamic_cast<ITapThroughTarget*>(widget)) {
                    m_target = widget;
                    break;
                }
            return false;
        }
        // Lets the next press at this same point count as a new one, not as a copy.
        m_pressed = false;
        // Emptied at once: the release can come in several copies too, and only the first may tap.
        const QPointer<QWidget> target = std::exchange(m_target, nullptr);
        if (!target || !WidgetView::isPresentTo(*target, target->window()) ||
            (global - m_pressAt).manhattanLength() > kTapSlop ||
            !target->rect().contains(target->mapFromGlobal(global).toPoint()))
            return false;
        if (auto* tapped = dynamic_cast<ITapThroughTarget*>(target.data()))
            tapped->onTapThrough();
        return false;
    }

private:
    // Tells only the nearest target, starting with the pressed widget itself; one further out
    // hears nothing.
    static void pressThrough(QWidget* pressed) {
        for (QWidget* widget = pressed; widget; widget = widget->parentWidget())
            if (auto* target = dynamic_cast<IPressThroughTarget*>(widget)) {
                target->onPressThrough(pressed);
                return;
            }
    }

    QPointer<QWidget> m_target;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_pressedThrough = false;
};

} // namespace

void watchTapsThrough() {
    watchApplicationOnce<TapThroughWatcher>();
}

} // namespace vyn
