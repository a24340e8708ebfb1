#pragma once

#include "event/event.h"
#include "views/overlay_view.h"
#include "views/gesture_recognizer.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/widget/widget_view.h"

#include <QPointF>

namespace vyn {

class BoxModel;
class BoxView;
class BusyModel;
class BusyView;
class DrawerView;
class FrameworkModel;
class FrameworkView;

/// The column of a page's header, body (the page's own box, as high as the header, the footer and the
/// page's margins leave) and footer; the page's drawers lie over it when it has any.
class PageContentView final : public WidgetView {
public:
    explicit PageContentView(FrameworkView& page, QWidget* parent = nullptr);

    /// The view of the page's body (null before the first build).
    BoxView* body() const { return m_body; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::unique_ptr<RenderBox> buildEdge(BoxModel* edge, const BoxConstraints& constraints);

    FrameworkView& m_page;
    BoxView* m_body = nullptr;
    char m_bodyKey = 0;
};

/// Draws a page: a busy indicator until the page model is initialised, then the page's content (header,
/// body and footer in a column) under the page's drawers when it has any. Only the page on top of the
/// page stack builds. The view keeps the page's index and title in step with the stack, hands it the
/// values a closed page returned, starts it after the first frame that showed it, applies its
/// orientation, answers the page events home, close, maximize and showtemplate, and closes the page on
/// a swipe from the left edge; on a page with drawers its drags open and move the drawers instead. Its
/// overlay lies above all of it.
class FrameworkView final : public WidgetView, public INavigatorObserver, public IOverlayHost {
public:
    explicit FrameworkView(std::shared_ptr<FrameworkModel> model, QWidget* parent = nullptr);
    ~FrameworkView() override;

    FrameworkModel* page() const;
    /// The view of the page's body (null before the page is initialised and built).
    BoxView* body() const;
    /// The view of the page's content (null before the page is initialised and built).
    PageContentView* content() const;
    /// The view of the page's drawers (null when it has none, or before it is built).
    DrawerView* drawerView() const { return m_drawerView; }
    /// The busy indicator shown while the page is not initialised (null once it is).
    BusyView* busyView() const { return m_busy; }
    bool started() const { return m_started; }
    bool dragging() const { return m_dragging; }

    void onModelChange(const QString& property, const Value& value) override;

    // INavigatorObserver.
    void onNavigatorPush(const std::optional<ValueMap>& parameters) override;
    ValueMap onNavigatorPop() override;
    void onNavigatorChange() override;

    // IOverlayHost.
    OverlayView* overlay() override;

    /// The swipe back, with window x positions in logical pixels and the horizontal speed in logical
    /// pixels per second.
    void onDragStart(double x);
    void onDragUpdate(double x);
    void onDragEnd(double velocity);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void registerEvents();
    void removeEvents();
    void onHome(const EventPtr& event);
    void onClose(const EventPtr& event);
    void onMaximize(const EventPtr& event);
    void onShowTemplate(const EventPtr& event);
    std::unique_ptr<RenderBox> buildBusy(const BoxConstraints& constraints);
    bool swipeBackAllowed() const;
    void routeDrags();
    /// Makes (or keeps) the views of the page's content and drawers.
    void keepContent();

    bool m_started = false;
    /// Whether the last build found the page on top (and so built its content, not a placeholder).
    bool m_builtOnTop = false;
    bool m_dragging = false;
    double m_dragStart = 0;
    double m_last = 0;
    bool m_silent = false;
    // The pointer's last two positions and times of a swipe, for its speed at release.
    QPointF m_previousPoint;
    qint64 m_previousTime = 0;
    QPointF m_lastPoint;
    qint64 m_lastTime = 0;
    bool m_pointerDown = false;
    // The page's drags when it has drawers.
    GestureRecognizer m_drawerDrags;

    // The content's view when the page has no drawers (else the drawers' view holds it).
    PageContentView* m_content = nullptr;
    DrawerView* m_drawerView = nullptr;
    char m_contentKey = 0;
    char m_drawerKey = 0;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    OverlayView* m_overlay = nullptr;
};

} // namespace vyn
