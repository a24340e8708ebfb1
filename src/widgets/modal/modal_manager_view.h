#pragma once

#include "views/overlay_view.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/widget/widget_view.h"

#include <map>
#include <memory>
#include <vector>

namespace vyn {

class ModalModel;
class ModalView;
class SurfaceView;

/// Shows a page with the in-page windows of its window manager: the page's view over the whole area,
/// then each listed window in list order, a modal window behind a dimming barrier whose tap dismisses
/// it. Navigation wraps every page in one; windows opened anywhere in the page (or in a page shown in
/// one of its windows) land here. Its overlay lies above the windows, for the bubbles and dragged
/// pictures of what the windows show.
class ModalManagerView final : public WidgetView, public IModalManagerHost, public IOverlayHost {
public:
    explicit ModalManagerView(std::shared_ptr<ModalManagerModel> manager, QWidget* parent = nullptr);
    ~ModalManagerView() override;

    ModalManagerModel* manager() const { return m_manager.get(); }
    /// The view of the page, or null before the first build.
    WidgetView* pageView() const;
    /// The view of a listed window, or null.
    ModalView* windowView(const ModalModel* window) const;
    /// The barrier of a listed window, or null when it has none.
    SurfaceView* barrierOf(const ModalModel* window) const;

    void refresh() override { markNeedsBuild(); }
    /// A tap on a window's barrier.
    void onDismiss(const std::shared_ptr<ModalModel>& window);
    /// The back key: closes the window on top that is not minimized, when its close button or a tap
    /// on its barrier could, and answers false; true, leaving the page to go, when there is no such
    /// window or it can be closed neither way.
    bool mayLeave();

    // IOverlayHost.
    OverlayView* overlay() override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// A barrier holds the keyboard as it holds the pointer: the focus leaves what it covers.
    void childrenPlaced() override;

private:
    std::shared_ptr<ModalManagerModel> m_manager;
    // One key per window that has a barrier; the barrier views are kept under them.
    std::map<const ModalModel*, std::unique_ptr<char>> m_barrierKeys;
    std::vector<std::unique_ptr<char>> m_retiredKeys;
    std::map<const ModalModel*, SurfaceView*> m_barriers;
    int m_leaveCheck = 0;
    OverlayView* m_overlay = nullptr;
};

} // namespace vyn
