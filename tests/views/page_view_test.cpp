// The page view: busy until its model is ready, then header, body and footer; only the top page builds;
// the start after the first frame, the orientation, the page events and the swipe back.

#include "view_fixture.h"

#include "support/text_template_loader.h"

#include "event/event.h"
#include "event/event_manager.h"
#include "widgets/box/box_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/framework/page_services.h"
#include "widgets/framework/template_loader.h"
#include "widgets/footer/footer_model.h"
#include "widgets/header/header_model.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "support/case_names.h"

#include <QMouseEvent>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

/// A page stack of `pages` pages with this page at `position`; records what the page view asks.
class RecordingNavigator final : public IPageNavigator {
public:
    // The tests make this navigator the shared instance for the whole life of the fixture. As a
    // fixture member it is destroyed after TearDown() has closed the window, so a page view can
    // still reach it while it goes away.
    RecordingNavigator() { PageNavigator::setInstance(this); }
    ~RecordingNavigator() override { PageNavigator::setInstance(nullptr); }
    // Gives the same answer whatever object asks, so a test moves its page in the stack by setting
    // `position`.
    std::optional<int> positionInStack(QObject*) const override { return position; }
    int pageCount() const override { return pages; }
    void back(int count) override { backs.push_back(count); }
    void backUntil(const QString& until) override { untils.append(until); }
    void addObserver(INavigatorObserver* observer) override { observers.push_back(observer); }
    // Takes out every entry equal to `observer`, so a view that was added twice is seen only while
    // it is still registered.
    void removeObserver(INavigatorObserver* observer) override { std::erase(observers, observer); }
    // Keeps just the latest request, which is what a test reads after showing or closing a page.
    void setPreferredOrientations(const std::vector<DeviceOrientation>& o) override { orientations = o; }

    // 0 is the top of the stack; a higher number means that other pages lie over this one.
    std::optional<int> position = 0;
    int pages = 1;
    std::vector<int> backs;
    QStringList untils;
    std::vector<INavigatorObserver*> observers;
    std::vector<DeviceOrientation> orientations;
};

class CountingServices final : public IPageServices {
public:
    CountingServices() { PageServices::setInstance(this); }
    ~CountingServices() override { PageServices::setInstance(nullptr); }
    // The co_return makes this a coroutine, so it can give back a QCoro::Task<> without awaiting
    // anything.
    QCoro::Task<> onPageLoaded() override {
        ++loaded;
        co_return;
    }
    // A missing title is recorded as "none", so that clearing a title leaves an entry too and the
    // order of the calls stays readable.
    void setApplicationTitle(const std::optional<QString>& title) override {
        titles.append(title.value_or(QStringLiteral("none")));
    }
    void setPageTitle(QObject*, const std::optional<QString>& title) override {
        pageTitles.append(title.value_or(QStringLiteral("none")));
    }
    int loaded = 0;
    QStringList titles;
    QStringList pageTitles;
};

/// A page's own event manager.
class PageEvents final : public IEventManager {
public:
    // Holds the page by reference, so the manager must not outlive the page it was made for.
    explicit PageEvents(WidgetModel& owner)
        : m_owner(owner) {}
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority) override {
        m_events.registerListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        m_events.removeListener(type, key);
    }
    // Hands the owning page to the inner manager along with the event, since
    // IEventManager::broadcastEvent() itself names no model.
    void broadcastEvent(const EventPtr& event) override { m_events.broadcast(&m_owner, event); }

private:
    WidgetModel& m_owner;
    EventManager m_events;
};

class PageViewTest : public ViewTest {
protected:
    // The base comes first because it sets up the models and the layout views. The factory must be
    // in place before a test body makes its page.
    void SetUp() override {
        ViewTest::SetUp();
        registerBusyElement();
        FrameworkModel::setEventManagerFactory(
            [](FrameworkModel& page) { return std::make_unique<PageEvents>(page); });
    }

    // The window and the models go first, while the factory is still set. The factory is static
    // state and would otherwise stay in place for tests of other fixtures.
    void TearDown() override {
        ViewTest::TearDown();
        FrameworkModel::setEventManagerFactory({});
    }

    /// A page model built from template text, shown in a window of `size`.
    FrameworkView* showPage(const QString& text, QSize size = QSize(300, 400)) {
        auto model = std::make_shared<FrameworkModel>(nullptr);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
        // load the page is shown all the same.
        EXPECT_TRUE(result(model->loadJs(text)));
        // m_models keeps the page alive until TearDown() and is also the list that find()
        // searches. A model that is neither in it nor below one of its entries has an empty
        // rectOf().
        m_models.push_back(model);
        // The header and footer are not among the page's children.
        if (model->header())
            m_models.push_back(model->header()->shared_from_this());
        if (model->footer())
            m_models.push_back(model->footer()->shared_from_this());
        return showModel<FrameworkView>(model, size);
    }

    FrameworkModel* pageOf(FrameworkView* view) { return view->page(); }

    TextTemplateLoader loader;
    // The navigator and the services are built before SetUp() and destroyed after TearDown(), so
    // both are installed whenever a page view exists.
    RecordingNavigator navigator;
    CountingServices services;
};

// Does by hand what showPage() does, in the other order: the view is shown first and the model is
// loaded afterwards, so that the waiting state can be seen.
TEST_F(PageViewTest, ShowsABusyRingUntilThePageIsReadyThenThePage) {
    auto model = std::make_shared<FrameworkModel>(nullptr);
    m_models.push_back(model);
    auto* view = showModel<FrameworkView>(model, QSize(300, 400));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->busyView());
    const auto ring = view->busyView()->ringRect();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), QSizeF(110, 110));
    const auto where = view->busyView()->layoutRect();
    ASSERT_TRUE(where);
    // The ring's view lies in the middle of the 300 by 400 window: half of each side is 150 and
    // 200.
    EXPECT_EQ(where->left + where->width / 2, 150);
    EXPECT_EQ(where->top + where->height / 2, 200);
    EXPECT_FALSE(view->body());
    EXPECT_EQ(services.loaded, 0) << "a page is started only once it shows";

    ASSERT_TRUE(
        result(model->loadJs(QStringLiteral(R"(<VYN><BOX id="x" height="20" color="#FF0000"/></VYN>)"))));
    // Frames run only when pumped, so the change from the ring to the body is looked at after
    // these two.
    frame();
    frame();
    EXPECT_FALSE(view->busyView());
    ASSERT_TRUE(view->body());
    // The box names a height but no width, so it takes the full 300 of the window.
    EXPECT_EQ(rectOf(QStringLiteral("x")), QRectF(0, 0, 300, 20));
    EXPECT_TRUE(near(shot().pixelColor(150, 10), QColor(255, 0, 0)));
    EXPECT_EQ(services.loaded, 1);
}

// The footer names no height and gets 50. With the header's 60 that leaves the body 400 - 60 - 50
// = 290, starting at 60, and puts the footer at 350.
TEST_F(PageViewTest, HeaderAndFooterLeaveTheBodyTheRestOfTheHeight) {
    auto* view = showPage(QStringLiteral(R"(<VYN><HEADER id="h" height="60" color="#FF0000"/>
        <FOOTER id="f" color="#0000FF"/><BOX id="x" color="#008000"/></VYN>)"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->body());
    EXPECT_EQ(rectOf(QStringLiteral("h")), QRectF(0, 0, 300, 60));
    const auto body = view->body()->layoutRect();
    ASSERT_TRUE(body);
    EXPECT_EQ(QRectF(body->left, body->top, body->width, body->height), QRectF(0, 60, 300, 290));
    EXPECT_EQ(rectOf(QStringLiteral("f")), QRectF(0, 350, 300, 50));
    // One pixel is read well inside each band: 30 lies in the header (0 to 60), 200 in the body
    // (60 to 350) and 375 in the footer. The colour #008000 has a green of 128.
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(150, 30), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(150, 200), QColor(0, 128, 0)));
    EXPECT_TRUE(near(image.pixelColor(150, 375), QColor(0, 0, 255)));
}

TEST_F(PageViewTest, AHiddenHeaderGivesTheBodyItsHeightAndTakesItAgainWhenShown) {
    auto* view = showPage(QStringLiteral(R"(<VYN><HEADER id="h" height="60" color="#FF0000"/><BOX id="x"/>
        <FOOTER id="f" height="30" color="#0000FF"/></VYN>)"));
    // Both pointers are needed below, so the test stops here if either is null.
    ASSERT_TRUE(view && view->body());
    // 400 less the header's 60 and the footer's 30.
    EXPECT_EQ(view->body()->layoutRect()->height, 310);
    // The change is made on the models, not on the views, so the page view has to notice it and
    // lay out again by the next frame.
    pageOf(view)->header()->setVisible(Value(false));
    pageOf(view)->footer()->setVisible(Value(false));
    frame();
    EXPECT_EQ(view->body()->layoutRect()->top, 0);
    EXPECT_EQ(view->body()->layoutRect()->height, 400);
    pageOf(view)->header()->setVisible(Value(true));
    pageOf(view)->footer()->setVisible(Value(true));
    frame();
    EXPECT_EQ(rectOf(QStringLiteral("h")), QRectF(0, 0, 300, 60));
    // The footer is back at the bottom edge: 400 - 30 = 370.
    EXPECT_EQ(rectOf(QStringLiteral("f")), QRectF(0, 370, 300, 30));
    EXPECT_EQ(view->body()->layoutRect()->top, 60);
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(150, 30), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(150, 385), QColor(0, 0, 255)));
}

// The inner WINDOW has a title of its own, which must reach neither the application title nor the
// page title.
TEST_F(PageViewTest, APageInAWindowElementLeavesTheTitlesToItsPage) {
    auto* view = showPage(QStringLiteral(R"(<VYN title="Outer"><WINDOW id="w" title="Inner">
        <TEXT value="inside"/></WINDOW></VYN>)"));
    ASSERT_TRUE(view && view->body());
    frame();
    // Without this check the next one would also pass if no title had been set at all.
    EXPECT_FALSE(services.titles.isEmpty());
    EXPECT_FALSE(services.titles.contains(QStringLiteral("Inner")))
        << services.titles.join(',').toStdString();
    EXPECT_FALSE(services.pageTitles.contains(QStringLiteral("Inner")));
    EXPECT_EQ(services.titles.last(), QStringLiteral("Outer"));
}

// In a stack both boxes start at the same corner. In a row the second starts where the first, 40
// wide, ends. Comparing the two positions makes the result independent of where the row itself
// begins.
TEST_F(PageViewTest, AHeaderWithoutLayoutIsAStackAndARowHeaderKeepsItsRow) {
    auto* view = showPage(QStringLiteral(R"(<VYN><HEADER id="h"><BOX id="a" width="40" height="10"/>
        <BOX id="b" width="40" height="10"/></HEADER><FOOTER layout="row"><BOX id="c" width="40"/>
        <BOX id="d" width="40"/></FOOTER></VYN>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(rectOf(QStringLiteral("a")).topLeft(), rectOf(QStringLiteral("b")).topLeft());
    EXPECT_EQ(rectOf(QStringLiteral("d")).left() - rectOf(QStringLiteral("c")).left(), 40);
}

// The margin is 10 above and below and 20 at the sides. The body keeps the whole window and the
// margin is taken inside it, so the box is 300 - 2 * 20 = 260 wide and starts at 10.
TEST_F(PageViewTest, PageMarginsShrinkTheBody) {
    auto* view = showPage(QStringLiteral(R"(<VYN margin="10,20"><BOX id="x"/></VYN>)"));
    ASSERT_TRUE(view && view->body());
    const auto body = view->body()->layoutRect();
    EXPECT_EQ(QRectF(body->left, body->top, body->width, body->height), QRectF(0, 0, 300, 400));
    const QRectF x = rectOf(QStringLiteral("x"));
    EXPECT_EQ(x.width(), 260);
    EXPECT_EQ(x.top(), 10);
}

TEST_F(PageViewTest, OnlyTheTopPageBuildsAndItStartsOnce) {
    // Set before the page is shown, so that the very first build already finds another page on
    // top.
    navigator.position = 1;
    auto* view = showPage(QStringLiteral(R"(<VYN><BOX id="x"/></VYN>)"));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->body());
    // The stack tells its page views when it changes.
    view->onNavigatorChange();
    EXPECT_EQ(pageOf(view)->index(), 1);
    EXPECT_EQ(services.loaded, 0);
    navigator.position = 0;
    // The view is not told of the move this time. The rebuild alone has to find the new position,
    // build the body and set the index to 0.
    view->markNeedsBuild();
    frame();
    frame();
    ASSERT_TRUE(view->body());
    EXPECT_EQ(pageOf(view)->index(), 0);
    // Another build of a page that has already started must not start it again, hence the count of
    // 1 below.
    view->markNeedsBuild();
    frame();
    frame();
    EXPECT_EQ(services.loaded, 1);
    // A list with one entry shows that the builds in between did not register the view again.
    EXPECT_EQ(navigator.observers, std::vector<INavigatorObserver*>{view});
}

TEST_F(PageViewTest, TheOrientationWordChoosesTheOrientationsAndClosingAllowsAllFour) {
    // The leading space and the capital letter are deliberate: the word is matched without regard
    // to either.
    auto* view = showPage(QStringLiteral(R"(<VYN orientation=" Landscape"><BOX/></VYN>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(navigator.orientations,
              (std::vector{DeviceOrientation::landscapeRight, DeviceOrientation::landscapeLeft}));
    // Closing the window destroys the page view while the navigator still exists, so its last
    // calls can be recorded.
    m_window.reset();
    EXPECT_EQ(navigator.orientations,
              (std::vector{DeviceOrientation::portraitUp, DeviceOrientation::portraitDown,
                           DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight}));
    // A view that stayed in the list would leave the navigator with a dangling pointer.
    EXPECT_TRUE(navigator.observers.empty());
}

// With three pages, home goes back over the two others (3 - 1 = 2), and a plain close goes back by
// one. A close with an "until" parameter calls backUntil() with the text unchanged and adds
// nothing to `backs`.
TEST_F(PageViewTest, PageEventsGoBackThroughTheNavigator) {
    navigator.pages = 3;
    auto* view = showPage(QStringLiteral(R"(<VYN><BOX/></VYN>)"));
    ASSERT_TRUE(view);
    FrameworkModel* page = pageOf(view);
    auto home = std::make_shared<Event>(EventTypes::home);
    page->broadcastEvent(home);
    EXPECT_TRUE(home->handled());
    auto close = std::make_shared<Event>(EventTypes::close);
    page->broadcastEvent(close);
    auto until = std::make_shared<Event>(EventTypes::close,
                                         Event::Parameters{{QStringLiteral("until"), QStringLiteral("[1]")}});
    page->broadcastEvent(until);
    EXPECT_EQ(navigator.backs, (std::vector<int>{2, 1}));
    EXPECT_EQ(navigator.untils, QStringList{QStringLiteral("[1]")});
    auto maximize = std::make_shared<Event>(EventTypes::maximize);
    page->broadcastEvent(maximize);
    EXPECT_FALSE(maximize->handled()) << "a maximize without a source model is left alone";
}

// One swipe: the first of `xs` is where the drag starts, so there must be at least one; the others
// are fed as updates. The velocity is signed, negative to the left.
struct SwipeCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<double> xs;
    double velocity;
    bool back;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test next to the one PageViewTest already has.
class SwipeBackTest : public PageViewTest, public ::testing::WithParamInterface<SwipeCase> {};

// Calls the view's drag handlers directly, so that positions and speeds can sit exactly on the
// limits.
TEST_P(SwipeBackTest, ClosesThePageOnlyOnAFastEnoughSwipeFromTheEdge) {
    auto* view = showPage(QStringLiteral(R"(<VYN><BOX/></VYN>)"));
    ASSERT_TRUE(view);
    const auto& xs = GetParam().xs;
    view->onDragStart(xs.front());
    for (size_t i = 1; i < xs.size(); ++i)
        view->onDragUpdate(xs[i]);
    view->onDragEnd(GetParam().velocity);
    EXPECT_EQ(navigator.backs, GetParam().back ? std::vector<int>{1} : std::vector<int>{});
    // The drag has to be over whether or not the page was closed.
    EXPECT_FALSE(view->dragging());
}

// The start must lie left of 50, the travel must exceed 50 and the speed must exceed 100 in either
// direction. From 49 to 99 is 50 and fails, while 49 to 100 is 51 and passes at 101 but not at
// 100. One step to the left (40 to 30) spoils the swipe, although it ends far to the right at 200.
INSTANTIATE_TEST_SUITE_P(Cases, SwipeBackTest,
                         ::testing::Values(SwipeCase{"StartsAtTheEdgeLimit", {50, 120}, 500, false},
                                           SwipeCase{"MovesExactlyFifty", {49, 99}, 500, false},
                                           SwipeCase{"MovesFiftyOneFastEnough", {49, 100}, 101, true},
                                           SwipeCase{"SpeedOfExactlyOneHundred", {49, 100}, 100, false},
                                           SwipeCase{"TurnsBackToTheLeft", {10, 40, 30, 200}, 500, false},
                                           SwipeCase{"FastLeftwardSpeedCounts", {10, 100}, -300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends real mouse events, so this also covers the way from the pointer to the drag handlers,
// including the speed worked out from the timestamps.
TEST_F(PageViewTest, AMouseSwipeFromTheLeftEdgeClosesThePage) {
    auto* view = showPage(QStringLiteral(R"(<VYN><BOX/></VYN>)"));
    ASSERT_TRUE(view);
    // A move names no causing button and carries the held one in `buttons`, as Qt does. The
    // timestamp is set by hand, so the speed depends on the test's numbers and not on how fast it
    // runs.
    const auto send = [view](QEvent::Type type, double x, ulong time, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 200), view->mapToGlobal(QPointF(x, 200)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        event.setTimestamp(time);
        QCoreApplication::sendEvent(view, &event);
    };
    // From 5 to 120 in 200 ms: it starts near the edge, travels 115 pixels and is well above the
    // speed limit.
    send(QEvent::MouseButtonPress, 5, 1000, Qt::LeftButton);
    send(QEvent::MouseMove, 60, 1100, Qt::LeftButton);
    EXPECT_TRUE(view->dragging());
    send(QEvent::MouseButtonRelease, 120, 1200, Qt::NoButton);
    EXPECT_EQ(navigator.backs, std::vector<int>{1});

    // Slowly: no page is closed.
    send(QEvent::MouseButtonPress, 5, 2000, Qt::LeftButton);
    // The travel of 57 pixels would be enough, but the last 2 pixels take a whole second, so the
    // speed decides.
    send(QEvent::MouseMove, 60, 3000, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 62, 4000, Qt::NoButton);
    // Still the one entry of the first swipe.
    EXPECT_EQ(navigator.backs, std::vector<int>{1});
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

class TextPageViewTest : public PageViewTest {
protected:
    void SetUp() override {
        PageViewTest::SetUp();
        registerTextElements();
        registerTextViews();
        // The test counts pixels of drawn glyphs, so the fonts have to be there before a page is
        // shown.
        waitForFonts();
    }
};

TEST_F(TextPageViewTest, APageOfTextsInAHeaderAndABodyShowsThemWhereTheyBelong) {
    auto* view =
        showPage(QStringLiteral(R"(<VYN><HEADER height="40" color="#000000" layout="row" center="true">
        <TEXT color="#FFFFFF" size="20">Title</TEXT></HEADER>
        <ROW><BOX flex="1" height="30"><TEXT color="#FF0000">left</TEXT></BOX>
        <BOX flex="1" height="30"><TEXT color="#0000FF">right</TEXT></BOX></ROW></VYN>)"),
                 QSize(300, 200));
    ASSERT_TRUE(view);
    const QImage image = shot();
    // Counts the pixels of `area` close to `color`. The wide tolerance of 120 lets partly covered
    // edges of the glyphs count too. QRect::bottom() and right() are the last row and column
    // inside, hence <= in both loops.
    const auto inkIn = [&image](const QRect& area, const QColor& color) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(image.pixelColor(x, y), color, 120))
                    ++count;
        return count;
    };
    EXPECT_GT(inkIn(QRect(0, 0, 300, 40), Qt::white), 20) << "the title shows in the header";
    // The two boxes share the 300 equally, so each text has a half of 150 below the 40 of the
    // header. The limits are low because the exact number of pixels depends on the font.
    EXPECT_GT(inkIn(QRect(0, 40, 150, 30), Qt::red), 5);
    // No red at all may reach the right half, which shows that the texts do not run into each
    // other.
    EXPECT_EQ(inkIn(QRect(150, 40, 150, 30), Qt::red), 0);
    EXPECT_GT(inkIn(QRect(150, 40, 150, 30), Qt::blue), 5);
}

} // namespace
} // namespace vyn::test
