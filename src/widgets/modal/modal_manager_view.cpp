#include "widgets/modal/modal_manager_view.h"

#include "layout/overlay_stack.h"
#include "views/render_view_host.h"
#include "views/surface_view.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/modal/modal_model.h"
#include "widgets/modal/modal_view.h"

#include <QApplication>
#include <QPointer>

namespace vyn {

namespace {
// A quarter of 255, rounded: the barrier's alpha.
constexpr int kBarrierAlpha = 64;
} // namespace

ModalManagerView::ModalManagerView(std::shared_ptr<ModalManagerModel> manager, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_manager(std::move(manager)) {
    if (m_manager) {
        m_manager->attach(this);
        ModalManagerModel::setManagerOf(this, m_manager.get());
    }
    // A window over the page closes before the page goes, as an open drawer does.
    const QPointer<ModalManagerView> self(this);
    m_leaveCheck =
        PageNavigator::instance().addLeaveCheck(this, [self] { return !self || self->mayLeave(); });
}

ModalManagerView::~ModalManagerView() {
    PageNavigator::instance().removeLeaveCheck(m_leaveCheck);
    ModalManagerModel::setManagerOf(this, nullptr);
    // The windows go with the page.
    if (m_manager)
        m_manager->dispose();
}

WidgetView* ModalManagerView::pageView() const {
    return m_manager && m_manager->page() ? childViewOf(m_manager->page().get()) : nullptr;
}

ModalView* ModalManagerView::windowView(const ModalModel* window) const {
    return dynamic_cast<ModalView*>(childViewOf(window));
}

SurfaceView* ModalManagerView::barrierOf(const ModalModel* window) const {
    const auto it = m_barriers.find(window);
    return it == m_barriers.end() ? nullptr : it->second;
}

void ModalManagerView::onDismiss(const std::shared_ptr<ModalModel>& window) {
    if (window)
        window->dismiss();
}

bool ModalManagerView::mayLeave() {
    if (!m_manager)
        return true;
    const std::vector<std::shared_ptr<ModalModel>>& windows = m_manager->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const ModalModel* window = it->get();
        if (!window || window->minimized())
            continue;
        // What the window's close button or a tap on its barrier would do.
        if (!window->closeable() && !window->dismissable())
            return true;
        m_manager->remove(window);
        return false;
    }
    return true;
}

OverlayView* ModalManagerView::overlay() {
    if (!m_overlay) {
        m_overlay = new OverlayView(this);
        markNeedsBuild();
    }
    return m_overlay;
}

std::unique_ptr<RenderBox> ModalManagerView::build(const BoxConstraints&) {
    auto stack = std::make_unique<RenderOverlayStack>();
    m_barriers.clear();
    if (!m_manager)
        return stack;
    const WidgetModel::Ptr& model = m_manager->page();
    WidgetView* page =
        keptView<WidgetView>(static_cast<const WidgetModel*>(model.get()), [&](QWidget* parent) {
            WidgetView* view = ViewFactory::create(model, parent);
            if (!view)
                if (auto framework = std::dynamic_pointer_cast<FrameworkModel>(model))
                    view = new FrameworkView(framework, parent);
            return view;
        });
    if (page)
        stack->addFill(page->mount());

    QColor barrier = ViewTheme::color(QStringLiteral("inversesurface"));
    barrier.setAlpha(kBarrierAlpha);
    std::map<const ModalModel*, std::unique_ptr<char>> keys;
    // The list does not change while it is drawn: a copy keeps each window alive for the build.
    const std::vector<std::shared_ptr<ModalModel>> windows = m_manager->windows();
    for (const std::shared_ptr<ModalModel>& window : windows) {
        // A hidden window blocks nothing: it has no barrier.
        if (window->modal() && window->visible()) {
            auto found = m_barrierKeys.find(window.get());
            std::unique_ptr<char> key =
                found != m_barrierKeys.end() ? std::move(found->second) : std::make_unique<char>();
            auto* surface =
                keptView<SurfaceView>(key.get(), [](QWidget* parent) { return new SurfaceView(parent); });
            std::weak_ptr<ModalModel> weak = window;
            GestureRecognizer::Handlers barrierHandlers;
            barrierHandlers.onTap = [this, weak] { onDismiss(weak.lock()); };
            surface->gestures().setHandlers(std::move(barrierHandlers));
            surface->setFill(barrier);
            m_barriers[window.get()] = surface;
            stack->addFill(surface->mount());
            keys[window.get()] = std::move(key);
        }
        if (WidgetView* view = childView(window)) {
            auto* placed = dynamic_cast<ModalView*>(view);
            // A window is laid out at the size it takes and places itself.
            stack->addPlaced(
                view->mount(), [](const Size&) { return BoxConstraints{}; },
                [placed](const Size& stackSize, const Size&) {
                    return placed ? placed->placement(stackSize) : Offset{};
                });
        }
    }
    // Keys of barriers no longer drawn live until the next build, after their views have gone.
    m_retiredKeys.clear();
    for (auto& [window, key] : m_barrierKeys)
        if (key)
            m_retiredKeys.push_back(std::move(key));
    m_barrierKeys = std::move(keys);
    if (m_overlay)
        return m_overlay->over(std::move(stack));
    return stack;
}

void ModalManagerView::childrenPlaced() {
    QWidget* focused = QApplication::focusWidget();
    if (!m_manager || !focused || !isAncestorOf(focused))
        return;
    // Windows listed after the last one with a barrier stand above it; the rest lies beneath.
    const std::vector<std::shared_ptr<ModalModel>>& windows = m_manager->windows();
    auto above = windows.end();
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (barrierOf(it->get()))
            above = it;
    if (above == windows.end())
        return;
    for (auto it = above; it != windows.end(); ++it)
        if (WidgetView* view = windowView(it->get()); view && view->isAncestorOf(focused))
            return;
    if (m_overlay && m_overlay->isAncestorOf(focused))
        return;
    // A field that had the keyboard when a window opened over it (from a timer or a data source,
    // while the user typed) would go on taking the keys; Tab then leads into the window.
    focused->clearFocus();
}

} // namespace vyn
