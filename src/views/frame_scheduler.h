#pragma once

#include "layout/measure_object.h"

#include <QtGlobal>

#include <functional>
#include <vector>

namespace vyn {

class ViewWindow;

/// Drives frames. A model change marks its view for a build and asks for a frame; a frame builds the
/// views marked since the last one, lays every window's render tree out with the window's size, applies
/// the geometry to the widgets, and then runs the callbacks registered for after the frame (the
/// measurements that publish a view's size, `onLayoutComplete`, a page's start). Frames run from the
/// event loop, at most one per turn; tests call `pumpFrame()` to run one at once.
class FrameScheduler final : public IPostFrameScheduler {
public:
    static FrameScheduler& instance();

    /// Runs `callback` once after the next frame (callbacks added while they run wait for the frame
    /// after).
    void addPostFrameCallback(std::function<void()> callback) override;
    /// Asks for a frame from the event loop; several requests before it runs give one frame.
    void scheduleFrame();
    bool hasScheduledFrame() const { return m_scheduled; }
    /// The next frame lays every window out.
    void requestLayout();
    /// A node was marked for layout (a view for a build): the next frame lays out the windows whose
    /// trees were marked, as far as the marks and the constraints they change reach. A mark made while a
    /// frame runs may have been laid over by that frame: the next one lays every window out.
    void requestMarkedLayout();
    /// Widgets were moved without a layout (a scrolled area's content): the next frame places and cuts
    /// every view's widget again from the laid-out trees, laying nothing out.
    void requestGeometry();
    /// Runs a frame now.
    void pumpFrame();
    /// Frames run so far.
    qint64 frameNumber() const { return m_frame; }

    void addWindow(ViewWindow* window);
    void removeWindow(ViewWindow* window);

private:
    FrameScheduler() = default;

    std::vector<ViewWindow*> m_windows;
    std::vector<std::function<void()>> m_postFrame;
    qint64 m_frame = 0;
    bool m_scheduled = false;
    bool m_geometryRequested = false;
    bool m_inFrame = false;
    bool m_layoutRequested = false;
};

} // namespace vyn
