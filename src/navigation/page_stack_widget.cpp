#include "navigation/page_stack_widget.h"

#include "navigation/navigation_manager.h"
#include "page404/page404_view.h"
#include "views/frame_scheduler.h"
#include "views/view_window.h"
#include "widgets/modal/modal_manager_view.h"

#include <algorithm>

namespace vyn {

namespace {

PageStackWidget::Builder& storeBuilder() {
    static PageStackWidget::Builder builder;
    return builder;
}

} // namespace

PageStackWidget::PageStackWidget(NavigationManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager) {
    m_manager.setNavigatorContext(this);
    // The page views this widget shows ask the manager where they stand.
    PageNavigator::setInstance(&m_manager);
    m_listener = m_manager.addListener([this] { sync(); });
    sync();
}

PageStackWidget::~PageStackWidget() {
    m_manager.removeListener(m_listener);
    // The page views leave the observer through the navigator: they go while it is still installed.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    for (const NavigationManager::PagePtr& page : m_manager.pages())
        page->view = nullptr;
    if (m_manager.navigatorContext() == this)
        m_manager.setNavigatorContext(nullptr);
    if (&PageNavigator::instance() == &m_manager)
        PageNavigator::setInstance(nullptr);
}

void PageStackWidget::setStoreViewBuilder(Builder builder) {
    storeBuilder() = std::move(builder);
}

QWidget* PageStackWidget::makeView(const NavigationPage& page) {
    switch (page.kind) {
    case NavigationPage::Kind::Framework:
    case NavigationPage::Kind::Script: {
        auto* window = new ViewWindow(this);
        return window;
    }
    case NavigationPage::Kind::Missing:
        return new Page404View(this);
    case NavigationPage::Kind::Store:
        if (const Builder& builder = storeBuilder())
            if (QWidget* view = builder(this))
                return view;
        return new QWidget(this);
    case NavigationPage::Kind::Placeholder:
        break;
    }
    return new QWidget(this);
}

void PageStackWidget::sync() {
    std::vector<QPointer<QWidget>> kept;
    for (const NavigationManager::PagePtr& page : m_manager.pages()) {
        if (!page->view) {
            QWidget* view = makeView(*page);
            view->setGeometry(rect());
            // The page must know its widget before its page view asks where it stands.
            page->view = view;
            // Every page shows inside a window manager of its own, over which its windows open.
            if (auto* window = dynamic_cast<ViewWindow*>(view); window && page->model)
                window->setRootView(
                    new ModalManagerView(std::make_shared<ModalManagerModel>(page->model), window));
        }
        if (auto* widget = qobject_cast<QWidget*>(page->view.data()))
            kept.emplace_back(widget);
    }
    for (const QPointer<QWidget>& view : m_views) {
        if (view && std::find(kept.begin(), kept.end(), view) == kept.end()) {
            view->hide();
            // Later: the change may come from an event of a widget inside that page.
            view->deleteLater();
        }
    }
    m_views = kept;
    QWidget* top = topView();
    for (const QPointer<QWidget>& view : m_views)
        if (view && view != top)
            view->hide();
    if (top) {
        top->setGeometry(rect());
        top->show();
        top->raise();
    }
    FrameScheduler::instance().requestLayout();
}

QWidget* PageStackWidget::topView() const {
    const auto& pages = m_manager.pages();
    if (pages.empty())
        return nullptr;
    return qobject_cast<QWidget*>(pages.back()->view.data());
}

void PageStackWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const QPointer<QWidget>& view : m_views)
        if (view)
            view->setGeometry(rect());
}

} // namespace vyn
