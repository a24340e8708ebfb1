#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace vyn {

class NavigationManager;

/// Shows the page stack of a `NavigationManager`: one widget per page (a view window around the page
/// view of a page model, the launcher, the missing-page view), the top page visible over the whole
/// area and the others hidden. Widgets of pages that left the stack are deleted. While it lives, the
/// manager is the page navigator the page views ask.
class PageStackWidget final : public QWidget {
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    explicit PageStackWidget(NavigationManager& manager, QWidget* parent = nullptr);
    ~PageStackWidget() override;

    /// Makes the launcher's widget for the page "store"; without one that page shows nothing.
    static void setStoreViewBuilder(Builder builder);

    /// The widget of the top page, or null.
    QWidget* topView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    QWidget* makeView(const struct NavigationPage& page);

    NavigationManager& m_manager;
    int m_listener = 0;
    std::vector<QPointer<QWidget>> m_views;
};

} // namespace vyn
