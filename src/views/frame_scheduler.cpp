#include "views/frame_scheduler.h"

#include "helper/log.h"
#include "views/view_window.h"
#include "widgets/widget/widget_view.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace vyn {

FrameScheduler& FrameScheduler::instance() {
    static FrameScheduler scheduler;
    return scheduler;
}

void FrameScheduler::addPostFrameCallback(std::function<void()> callback) {
    if (callback) {
        m_postFrame.push_back(std::move(callback));
    }
    // Added during a frame, it runs at the end of that frame.
    if (!m_inFrame) {
        scheduleFrame();
    }
}

void FrameScheduler::scheduleFrame() {
    if (m_scheduled || !QCoreApplication::instance()) {
        return;
    }
    m_scheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (m_scheduled) {
            pumpFrame();
        }
    });
}

void FrameScheduler::requestLayout() {
    m_layoutRequested = true;
    scheduleFrame();
}

void FrameScheduler::requestMarkedLayout() {
    if (m_inFrame) {
        requestLayout();
        return;
    }
    scheduleFrame();
}

void FrameScheduler::requestGeometry() {
    m_geometryRequested = true;
    scheduleFrame();
}

void FrameScheduler::pumpFrame() {
    // A frame asked for while one runs (a build that marks another view) runs next, not nested.
    if (m_inFrame) {
        scheduleFrame();
        return;
    }
    m_inFrame = true;
    m_scheduled = false;
    ++m_frame;
    // Marks made while this frame lays out ask for the next one.
    const bool layoutRequested = m_layoutRequested;
    m_layoutRequested = false;
    const bool geometryRequested = m_geometryRequested;
    m_geometryRequested = false;
    // A window may close during the frame of another: walk a copy and check it is still there.
    const std::vector<ViewWindow*> windows = m_windows;
    for (ViewWindow* window : windows) {
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
            window->runFrame(layoutRequested, geometryRequested);
        }
    }
    m_inFrame = false;
    // After the geometry is applied: how much of each tracked view the windows now show.
    if (!windows.empty()) {
        WidgetView::reportVisibility();
    }
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(m_postFrame);
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Frame"));
        }
    }
}

void FrameScheduler::addWindow(ViewWindow* window) {
    if (window && std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) {
        m_windows.push_back(window);
    }
}

void FrameScheduler::removeWindow(ViewWindow* window) {
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

} // namespace vyn
