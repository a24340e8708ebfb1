#pragma once

// A window for offscreen view tests: one model's view shown at a chosen size, frames pumped by hand,
// and what the window shows read back as an image.

#include "views/frame_scheduler.h"
#include "views/scroll_view.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/text/font_service.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>

#include <memory>

namespace vyn::test {

/// The widgets of class `V` below `root`, in creation order. Views declare no meta-object of their own,
/// so they are told apart by their type rather than by `findChildren`.
template <class V> std::vector<V*> findViews(const QWidget* root) {
    std::vector<V*> out;
    if (!root)
        return out;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<V*>(widget))
            out.push_back(view);
    return out;
}

/// Turns the mouse wheel by `angle` at the global point `global` over `target`; like a real one it goes
/// on to the widgets around `target` until one takes it.
inline void turnWheel(QWidget* target, QPointF global, QPoint angle) {
    for (QWidget* widget = target; widget; widget = widget->parentWidget()) {
        QWheelEvent event(widget->mapFromGlobal(global), global, QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &event);
        if (event.isAccepted() || widget->isWindow())
            break;
    }
}

class ViewHost {
protected:
    /// Shows the view of `model` as the root of a new window of `size`, laid out; the view as `V`.
    template <class V = WidgetView>
    V* showModel(const WidgetModel::Ptr& model, QSize size = QSize(200, 100)) {
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        WidgetView* view = ViewFactory::create(model, m_window.get());
        EXPECT_TRUE(view);
        m_window->setRootView(view);
        frame();
        return dynamic_cast<V*>(view);
    }

    /// Asks for the fonts and lets the event loop run until they are known (text views need them).
    static void waitForFonts() {
        FontService::whenReady({});
        for (int i = 0; i < 10 && !FontService::isReady(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(FontService::isReady());
    }

    void frame() {
        QCoreApplication::processEvents();
        FrameScheduler::instance().pumpFrame();
    }

    /// The pointer at the window point `at`, as the user works it: a press goes to the deepest widget
    /// there (and on to the widgets around it that leave it), later moves and the release to the same
    /// widget, as the toolkit's implicit grab does.
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* target = m_window->childAt(at);
        m_pointerTarget = target ? target : m_window.get();
        m_buttons |= button;
        sendMouse(QEvent::MouseButtonPress, at, button);
    }
    void moveTo(QPoint at) { sendMouse(QEvent::MouseMove, at, Qt::NoButton); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        m_buttons &= ~button;
        sendMouse(QEvent::MouseButtonRelease, at, button);
        m_pointerTarget = nullptr;
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        press(at, button);
        release(at, button);
    }
    /// Presses at `from`, moves through `steps` even steps to `to` and lets go there.
    void dragFromTo(QPoint from, QPoint to, int steps = 4) {
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        release(to);
    }

    /// Pulls the area at the window point `from` down by `by` pixels and lets go; answers whether the
    /// indicator of `pulls` showed while the pointer held it.
    bool pullDown(QPoint from, int by, const PullToRefresh& pulls) {
        press(from);
        moveTo(from + QPoint(0, by / 2));
        moveTo(from + QPoint(0, by));
        const RefreshIndicatorView* ring = pulls.indicator();
        const bool shown = ring && ring->isVisibleTo(m_window.get()) && ring->isShowing() && ring->ringRect();
        release(from + QPoint(0, by));
        return shown;
    }

    /// Turns the mouse wheel by `angle` (eighths of a degree; 120 is one notch, positive towards the start)
    /// over the window point `at`; like a real one it goes on to the widgets around the one beneath until
    /// one takes it.
    void wheel(QPoint at, QPoint angle) {
        QWidget* target = m_window->childAt(at);
        turnWheel(target ? target : m_window.get(), m_window->mapToGlobal(QPointF(at)), angle);
        frame();
    }

    /// What the window shows, on a transparent background.
    QImage shot() { return shotOn(Qt::transparent, QImage::Format_ARGB32); }
    /// What the window shows, on white.
    QImage shotOnWhite() { return shotOn(Qt::white, QImage::Format_ARGB32_Premultiplied); }

    std::unique_ptr<ViewWindow> m_window;

private:
    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // A widget that grabbed the mouse gets it all; else the one pressed keeps it.
        QWidget* target = QWidget::mouseGrabber();
        if (!target)
            target = m_pointerTarget ? m_pointerTarget.data() : m_window.get();
        const QPointF global = m_window->mapToGlobal(QPointF(at));
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, m_buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    QPointer<QWidget> m_pointerTarget;
    Qt::MouseButtons m_buttons;

    QImage shotOn(const QColor& background, QImage::Format format) {
        frame();
        QImage image(m_window->size(), format);
        image.fill(background);
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

} // namespace vyn::test
