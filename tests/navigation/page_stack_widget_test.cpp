/*
 * Drives an application through the page stack widget against a local HTTP server and checks what
 * the user would see. The main fixture serves a small application and shows the widget; a test
 * that needs other files serves them before start(), which launches the application and loads its
 * configuration and home page. After that runOnTop() runs an event on the top page and shows()
 * pumps frames until a text appears, so page names, server hits and log entries are read once the
 * page has settled. A second, smaller fixture builds the page-not-found view alone, without a
 * stack.
 */
#include "helper/input_limits.h"
#include "navigation/navigation_fixture.h"
#include "navigation/page_stack_widget.h"
#include "page404/page404_view.h"
#include "template/runtime_template_loader.h"
#include "template/template.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_window.h"
#include "widgets/animation/animation_model.h"
#include "widgets/animation/animation_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/framework/template_loader.h"
#include "widgets/image/image_view.h"
#include "widgets/image/media_elements.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "support/animation_clock.h"
#include "support/case_names.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

/// An application at /app on the local server, shown through the page stack widget in an offscreen
/// window.
class PageStackTest : public vyn::test::NavigationTest {
protected:
    void SetUp() override {
        // The base part is set up first and torn down last, so the widget is created and destroyed
        // within its lifetime.
        NavigationTest::SetUp();
        registerTextElements();
        registerLayoutViews();
        registerTextViews();
        // The loader is a member of this fixture while the registration is global, so TearDown()
        // must set it back to null before the fixture dies.
        TemplateLoader::setInstance(&loader);
        serve("/app/config.xml", R"(<VYN><CONFIG/><PARAMETER key="greeting" value="Welcome"/></VYN>)");
        serve("/app/global.xml", R"(<VYN><VARIABLE id="shared" value="1"/></VYN>)");
        serve("/app/main.xml", R"(<VYN><TEXT id="t" value="{greeting} to the main page"/></VYN>)");
        serve("/app/page2.xml", R"(<VYN><TEXT id="t" value="Second page"/></VYN>)");
        serve("/app/page3.xml", R"(<VYN><TEXT id="t" value="Third page"/></VYN>)");
        // The inventory matters only to the mirror test, whose configuration names it. It lists
        // main.xml and page2.xml but not page3.xml.
        serve("/app/inventory.xml", R"(<ASSETS><Asset uri="main.xml" type="file" name="main"/>)"
                                    R"(<Asset uri="page2.xml" type="file" name="page2"/></ASSETS>)");
        stack = std::make_unique<PageStackWidget>(nav());
        stack->resize(400, 300);
        stack->show();
    }
    void TearDown() override {
        stack.reset();
        // No event loop runs here to carry out deleteLater() calls, so they are carried out by
        // hand while the loader is still registered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TemplateLoader::setInstance(nullptr);
        NavigationTest::TearDown();
    }

    // One turn of the program: pending events, then a frame, then the deferred deletions, which
    // processEvents() leaves alone when called outside an event loop.
    void frame() {
        QCoreApplication::processEvents();
        FrameScheduler::instance().pumpFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    /// Launches the application as the launcher does: the launcher first, then its home page.
    ApplicationModel::Ptr start(const QString& path = "/app") {
        // This puts the launcher at the bottom of the stack, where names() lists it as "/store".
        run(nav().setNewRoutePath({"/"}));
        auto app = launchApp(path);
        app->setStartPageOpened(false);
        // With "store" the home page goes on top of the launcher. The same call without it
        // replaces the stack, as the test of an address from the platform shows.
        run(nav().setNewRoutePath({app->homePage()}, "store"));
        return app;
    }
    /// Pumps frames until the top page shows `text` (or a while has passed).
    bool shows(const QString& text) {
        // The frame is pumped inside the condition, as nothing else moves the pages on between two
        // checks. The list is searched for a whole text, so "Welcome" would not find "Welcome to
        // the main page".
        return vyn::test::HttpServer::waitUntil([&] {
            frame();
            return visibleTexts().contains(text);
        });
    }
    // Gathers the texts of the top page only, first from text views and then from plain labels.
    // Without a top view the list is empty, so shows() just goes on waiting.
    QStringList visibleTexts() const {
        QStringList out;
        QWidget* top = stack->topView();
        if (!top)
            return out;
        // Text views carry no meta-object of their own: find them by their C++ class.
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<TextView*>(widget);
                view && WidgetView::isPresentTo(*view, stack.get()))
                out << view->visibleText();
        // Visibility is asked relative to the stack, so the answer does not depend on whether the
        // window itself is showing.
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisibleTo(stack.get()))
                out << label->text();
        return out;
    }
    /// Runs an event string on the top page, as a button would.
    void runOnTop(const QString& text) {
        FrameworkModel* page = nav().frameworkOf();
        // A failed assertion leaves only this helper, not the test that called it; the test
        // notices through its own checks.
        ASSERT_TRUE(page);
        run(page->executeEvent(text));
        frame();
    }

    RuntimeTemplateLoader loader;
    std::unique_ptr<PageStackWidget> stack;
};

// Follows names() through each kind of move: open() adds a page on top and back() removes it, a
// true fourth argument of open() replaces the top page, and a true fifth one replaces the whole
// stack, launcher included.
TEST_F(PageStackTest, LaunchingOpensTheHomePageAndEventsMoveThroughTheStack) {
    start();
    // The text is complete only if "{greeting}" was filled in from config.xml, giving "Welcome".
    ASSERT_TRUE(shows("Welcome to the main page"));
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml"}));

    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
    EXPECT_FALSE(visibleTexts().contains("Welcome to the main page")) << "only the top page is seen";

    runOnTop("back()");
    ASSERT_TRUE(shows("Welcome to the main page"));
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml"}));

    runOnTop("open('page2.xml')");
    // The stack is /store, /main.xml, /page2.xml before this event; page3.xml takes the place of
    // page2.xml and the two below stay.
    runOnTop("open('page3.xml', false, '', true)");
    ASSERT_TRUE(shows("Third page"));
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml", "/page3.xml"})) << "replace";

    runOnTop("open('page2.xml', false, '', false, true)");
    ASSERT_TRUE(shows("Second page"));
    EXPECT_EQ(names(), QStringList{"/page2.xml"}) << "replaceall";
    runOnTop("back()");
    EXPECT_EQ(names(), QStringList{"/page2.xml"}) << "the bottom page stays";
}

TEST_F(PageStackTest, TheConfiguredHomePageOpensInsteadOfMain) {
    // Serving the same address again takes the place of the file from SetUp(). It has to happen
    // before start(), which reads the configuration.
    serve("/app/config.xml", R"(<VYN><CONFIG><HOME_PAGE value="page3.xml"/></CONFIG></VYN>)");
    start();
    ASSERT_TRUE(shows("Third page"));
    EXPECT_EQ(names(), (QStringList{"/store", "/page3.xml"}));
    // Zero hits prove that main.xml was not even fetched, which the page names alone would not
    // tell.
    EXPECT_EQ(hits("/app/main.xml"), 0);
}

TEST_F(PageStackTest, TemplatesComeFromMemoryOnTheSecondVisit) {
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));
    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
    runOnTop("back()");
    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
    // page2.xml was opened twice, and back() had taken its first page off the stack, so the second
    // one was built without asking the server again.
    EXPECT_EQ(hits("/app/page2.xml"), 1);
    EXPECT_EQ(hits("/app/main.xml"), 1);
}

TEST_F(PageStackTest, AStartPageInTheAddressOpensAboveTheHomePage) {
    // The part after "#" names the start page. It lands above the home page, so back() still has
    // somewhere to go.
    start("/app#/page2.xml");
    ASSERT_TRUE(shows("Second page"));
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml", "/page2.xml"}));
    // Only once per launch, even when the home page loads again.
    runOnTop("back()");
    // Loads the home page again, the moment at which a start page could wrongly open a second
    // time.
    runOnTop("refresh()");
    ASSERT_TRUE(shows("Welcome to the main page"));
    // One more frame gives a page opened by mistake the time to appear in names().
    frame();
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml"}));
}

TEST_F(PageStackTest, AMissingPageShowsPageNotFoundAndTheMissingRouteItsView) {
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));
    runOnTop("open('nothing.xml')");
    ASSERT_TRUE(shows("Page Not Found"));

    // The route "missing" (not an address: an open event would hand it to the system).
    run(nav().setNewRoutePath({"missing"}, "store"));
    frame();
    // The heading was already on screen from the step before, so the type of the top view is
    // checked as well as the text.
    auto* view = dynamic_cast<Page404View*>(stack->topView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(visibleTexts().contains("Page Not Found"));
    EXPECT_TRUE(visibleTexts().contains("Check your network connection and nsure the address is correct"));
}

TEST_F(PageStackTest, APageNestedPastTheLimitShowsTheErrorPageAndOneAtTheLimitShows) {
    // The count of levels includes the root and the text, so the boxes make up levels - 2. For 256
    // levels that is 254 boxes, one VYN and one TEXT. It needs at least two levels to be exact.
    const auto nested = [](int levels, const QByteArray& text) {
        return "<VYN>" + QByteArray("<BOX>").repeated(levels - 2) + "<TEXT value=\"" + text + "\"/>" +
               QByteArray("</BOX>").repeated(levels - 2) + "</VYN>";
    };
    serve("/app/limit.xml", nested(Template::kMaxDepth, "At the limit"));
    serve("/app/deep.xml", nested(10'000, "Too deep"));
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));

    runOnTop("open('limit.xml')");
    EXPECT_TRUE(shows("At the limit"));
    runOnTop("open('deep.xml')");
    EXPECT_TRUE(shows("Page Not Found"));
    EXPECT_FALSE(visibleTexts().contains("Too deep"));
    // The message spells the limit out in figures, so this text has to change together with
    // kMaxDepth.
    EXPECT_TRUE(hasLog("error", "nests its elements deeper than the limit of 256 levels"));
}

// Each page opens the other from its onstart event, so a single open() by the user would make the
// stack grow without end if nothing stopped it.
TEST_F(PageStackTest, PagesThatOpenEachOtherAsTheyStartStopAtTheLimitOfTheStack) {
    // The raw string needs the delimiter x because the markup itself contains a closing
    // parenthesis followed by a quote, which would end a plain one.
    serve("/app/ping.xml", R"x(<VYN onstart="open('pong.xml')"><TEXT id="t" value="Ping"/></VYN>)x");
    serve("/app/pong.xml", R"x(<VYN onstart="open('ping.xml')"><TEXT id="t" value="Pong"/></VYN>)x");
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));

    runOnTop("open('ping.xml')");
    const int limit = NavigationManager::kMaxPages;
    // The condition is "at least", so a stack that overshoots ends the wait as well and is then
    // caught by the exact comparison below.
    ASSERT_TRUE(vyn::test::HttpServer::waitUntil(
        [&] {
            frame();
            return names().size() >= limit;
        },
        20'000));
    // Past the limit nothing more is opened, however long the pages go on asking.
    for (int i = 0; i < 40; ++i)
        frame();
    // The launcher and the home page count too, so of the 64 pages 62 are ping and pong pages.
    EXPECT_EQ(names().size(), limit);
    EXPECT_TRUE(hasLog("error", "The page stack holds 64 pages, the limit;"));

    // The user goes back as ever, and a page opened by hand fits in again.
    runOnTop("back()");
    // The page uncovered by back() must not run its onstart again, or it could take the free place
    // at once.
    EXPECT_EQ(names().size(), limit - 1);
    // page2.xml has no onstart event, so it fills the last place and asks for nothing more.
    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
    EXPECT_EQ(names().size(), limit);
}

TEST_F(PageStackTest, AParameterRepeatedPastTheTemplateLimitLeavesThePageAsItCame) {
    // The limit is set for the whole program, not for this test. The destructor sets it back with
    // 0 even when an assertion ends the test early.
    struct SmallTemplates {
        SmallTemplates() { InputLimits::setTemplateBytes(64 * 1024); }
        ~SmallTemplates() { InputLimits::setTemplateBytes(0); }
    } limit;
    // A kilobyte from the configuration, which a page of three hundred bytes names a hundred times.
    const QByteArray value(1024, 'x');
    serve("/app/config.xml",
          R"(<VYN><CONFIG/><PARAMETER key="greeting" value="Welcome"/><PARAMETER key="p" value=")" + value +
              R"("/></VYN>)");
    // Two parameters make 2 * 1024 = 2048 characters, far below the limit of 65536 bytes, so this
    // page is filled in.
    serve("/app/few.xml", R"(<VYN><TEXT id="t" value="{p}{p}"/></VYN>)");
    // A hundred parameters would make 100 * 1024 = 102400 characters, past the limit, so none is
    // filled in. The second text has no parameter and shows that the page still opens.
    serve("/app/many.xml", R"(<VYN><TEXT id="t" value=")" + QByteArray("{p}").repeated(100) +
                               R"("/><TEXT id="u" value="Still here"/></VYN>)");
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));

    runOnTop("open('few.xml')");
    EXPECT_TRUE(shows(QString(2048, QLatin1Char('x'))));
    runOnTop("open('many.xml')");
    ASSERT_TRUE(shows("Still here"));
    for (const QString& text : visibleTexts())
        EXPECT_LT(text.size(), 64 * 1024);
    EXPECT_TRUE(hasLog("error", "many.xml would be larger than the limit of 65536 bytes with its parameters "
                                "filled in"));
}

TEST_F(PageStackTest, AMirroredApplicationOpensItsPagesFromDiskWithTheServerGone) {
    serve("/app/config.xml", R"(<VYN><CONFIG><MIRROR_API value="inventory.xml"/></CONFIG>
                                <PARAMETER key="greeting" value="Welcome"/></VYN>)");
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));
    // page2.xml has not been opened yet, so a file at this path can only come from the mirroring.
    const QString copy = *URI::parse(address("/app/page2.xml"))->asFilePath();
    // The copy appears some time after the launch; taking the server away sooner could leave
    // nothing on disk.
    ASSERT_TRUE(vyn::test::HttpServer::waitUntil([&] { return QFile::exists(copy); }));

    // The program starts again, and the server is gone.
    QDir(m_site.path()).removeRecursively();
    server.dropConnections();
    connected = false;
    // Templates held in memory could answer in place of the disk, so they are dropped before the
    // page is opened.
    TemplateManager::instance().clearMemory();
    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
}

TEST_F(PageStackTest, AnAddressFromThePlatformReplacesTheStackByItsPage) {
    start();
    ASSERT_TRUE(shows("Welcome to the main page"));
    // What the command line hands over: "vyn ADDRESS".
    run(nav().setNewRoutePath({"/" + address("/app/page2.xml")}));
    ASSERT_TRUE(shows("Second page"));
    EXPECT_EQ(nav().pages().size(), 1u);
}

TEST_F(PageStackTest, AnAnimationHoldsWhileItsPageLiesUnderAnotherAndGoesOnWhenItShowsAgain) {
    // Registered before start(), since main.xml now holds an ANIMATE element.
    registerMediaElements();
    registerMediaViews();
    // Time moves by advance() here, so 200 of the 1000 units of the duration give a value close to
    // 0.2.
    vyn::test::AnimationClock clock;
    serve("/app/main.xml", R"(<VYN><TEXT id="t" value="Turning">)"
                           R"(<ANIMATE id="spin" duration="1000" autoplay="true"><ROTATE/></ANIMATE>)"
                           R"(</TEXT></VYN>)");
    start();
    ASSERT_TRUE(shows("Turning"));
    AnimationView* spin = nullptr;
    for (QWidget* widget : stack->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<AnimationView*>(widget); view && view->animation().id() == "spin")
            spin = view;
    ASSERT_TRUE(spin);
    // Turns null if the view is destroyed, so the checks after page2.xml opens can tell before
    // they use the plain pointer.
    const QPointer<AnimationView> alive(spin);
    clock.advance(200);
    EXPECT_NEAR(spin->controller().value(), 0.2, 0.02);

    runOnTop("open('page2.xml')");
    ASSERT_TRUE(shows("Second page"));
    // Read here rather than taken to be 0.2, because the check after the pause compares it
    // exactly.
    const double covered = spin->controller().value();
    clock.advance(500);
    // Together the two steps last as long as the whole animation, so one that kept running would
    // have completed by now.
    clock.advance(500);
    ASSERT_TRUE(alive) << "the page beneath stays on the stack";
    EXPECT_DOUBLE_EQ(spin->controller().value(), covered) << "no frame runs for a page nobody sees";
    // The run is held, not stopped: its status stays forward, which lets it go on later.
    EXPECT_EQ(spin->controller().status(), AnimationController::Status::forward);

    runOnTop("back()");
    ASSERT_TRUE(shows("Turning"));
    clock.advance(300);
    // 300 of 1000 units add 0.3, so a value held at about 0.2 comes to about 0.5.
    EXPECT_NEAR(spin->controller().value(), covered + 0.3, 0.02) << "the run goes on from where it held";
    clock.advance(1000);
    EXPECT_EQ(spin->controller().status(), AnimationController::Status::completed);
}

// The parameter holds the text of the setting, null for no application at all, and whether the
// hint should speak of local files.
class Page404HintTest : public vyn::test::NavigationTest,
                        public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(Page404HintTest, TheHintFollowsTheSinglePageSetting) {
    const auto& [value, single] = GetParam();
    if (value) {
        serve("/spa/config.xml",
              QString(R"(<VYN><CONFIG><SINGLE_PAGE_APPLICATION value="%1"/></CONFIG></VYN>)")
                  .arg(value)
                  .toUtf8());
        launchApp("/spa");
    }
    // Built only after the launch, so that the setting is in place when the view picks its hint.
    Page404View view;
    EXPECT_EQ(view.hintLabel()->text(),
              single ? "Check local assets folder and ensure the file exists"
                     : "Check your network connection and nsure the address is correct");
}

// A missing application, "false" and a word that is neither true nor false, such as "maybe", all
// give the network hint; only "true" changes it.
INSTANTIATE_TEST_SUITE_P(Settings, Page404HintTest,
                         ::testing::Values(std::pair<const char*, bool>{nullptr, false},
                                           std::pair<const char*, bool>{"true", true},
                                           std::pair<const char*, bool>{"false", false},
                                           std::pair<const char*, bool>{"maybe", false}),
                         ::vyn::test::CaseNames());

} // namespace
