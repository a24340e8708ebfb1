/*
 * Drives the shared navigation manager over pages from a local server and checks the stack that
 * results. Pages are held from bottom to top, so the last one is the page on show, and names()
 * lists them in that order. The first route puts the launcher page "/store" at the bottom, which
 * makes a stack of n opened pages n + 1 long. Fakes record what would go to the system or ask the
 * user. Since the manager outlives each test, the fixture resets it before and after.
 */
#include "navigation/navigation_fixture.h"
#include "widgets/framework/template_loader.h"
#include "template/runtime_template_loader.h"
#include "helper/s.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

class NavigationManagerTest : public vyn::test::NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        TemplateLoader::setInstance(&loader);
        for (const char* page : {"main", "p1", "p2", "p3", "p4"})
            serve(QString("/app/%1.xml").arg(page), QString(R"(<VYN id="%1"/>)").arg(page).toUtf8());
        serve("/app/config.xml", "<VYN><CONFIG/></VYN>");
        app = launchApp("/app");
        // The first route must follow the launch; it leaves "/store" as the single page from which
        // the tests start.
        run(nav().setNewRoutePath({"/"}));
    }
    void TearDown() override {
        // The shared loader points at a member of this fixture, so it is cleared before that
        // member is destroyed.
        TemplateLoader::setInstance(nullptr);
        NavigationTest::TearDown();
    }
    /// Opens main.xml and then p1 ... p`count - 1`.
    void stackOf(int count) {
        // A count of zero leaves the launcher alone on the stack. The server has pages up to p4,
        // so five is the highest count that loads.
        if (count < 1)
            return;
        run(nav().setNewRoutePath({"main.xml"}, "store"));
        for (int i = 1; i < count; ++i)
            open(QString("p%1.xml").arg(i));
    }

    RuntimeTemplateLoader loader;
    ApplicationModel::Ptr app;
};

TEST_F(NavigationManagerTest, TheFirstRouteShowsTheLauncher) {
    EXPECT_EQ(names(), QStringList{"/store"});
    EXPECT_EQ(nav().pages().front()->kind, NavigationPage::Kind::Store);
    EXPECT_EQ(nav().currentConfiguration().url, "/store");
    stackOf(1);
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml"}));
}

TEST_F(NavigationManagerTest, OpeningTheTopPageAgainAddsNothingUnlessItReplaces) {
    stackOf(2);
    int notices = 0;
    nav().addListener([&] { ++notices; });
    const auto top = nav().pages().back();
    // The page is already on top, so the call succeeds without a new page and without a notice to
    // listeners.
    EXPECT_TRUE(open("p1.xml"));
    EXPECT_EQ(nav().pages().size(), 3u);
    EXPECT_EQ(notices, 0);
    // Replacing builds a new page object even for the same address, hence the comparison with the
    // old pointer below.
    EXPECT_TRUE(open("p1.xml", {{"replace", "true"}}));
    ASSERT_EQ(nav().pages().size(), 3u);
    EXPECT_NE(nav().pages().back(), top);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(top->model->disposed()) << "a page that left the stack is disposed";

    // Unlike "replace", this removes the launcher as well, and the listeners are told once for the
    // whole change.
    EXPECT_TRUE(open("p2.xml", {{"replaceall", "true"}}));
    EXPECT_EQ(names(), QStringList{"/p2.xml"});
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(run(nav().popRoute()));
    EXPECT_TRUE(dialogs.requests.isEmpty()) << "without a navigator there is nothing to ask over";
}

TEST_F(NavigationManagerTest, ExitIsConfirmedOverTheNavigator) {
    QObject context;
    nav().setNavigatorContext(&context);
    // Answers are button positions, taken in order: 1 is "Confirm" and 0 is "Cancel". popRoute()
    // answers false when the program may close and true when it stays.
    dialogs.answers = {1, 0};
    EXPECT_FALSE(run(nav().popRoute())) << "confirm lets the program go";
    EXPECT_TRUE(run(nav().popRoute())) << "cancel keeps it";
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[0].title, QString("Exit App"));
    EXPECT_EQ(dialogs.requests[0].buttons, (QStringList{"Cancel", "Confirm"}));
    // This makes three pages, so going back has a page to remove and two remain.
    stackOf(2);
    EXPECT_TRUE(run(nav().popRoute()));
    EXPECT_EQ(nav().pages().size(), 2u);
}

// The stack size counts the launcher. The answer is what back() returns, and the last field is how
// many pages remain.
struct BackCase {
    const char* name;
    int stack;
    Value value;
    bool answer;
    int left;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside BackCase; it
// makes a failing case readable.
void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name << ": back(" << Value::kindName(c.value.kind()) << " "
        << S::toStr(c.value).value_or(QString()).toStdString() << ") on " << c.stack << " pages answers "
        << std::boolalpha << c.answer << " and leaves " << c.left;
}

class NavigationBackTest : public NavigationManagerTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(NavigationBackTest, RemovesWhatTheValueSays) {
    const BackCase& c = GetParam();
    // The launcher plus main.xml, p1, ...: `stack` pages in all.
    stackOf(c.stack - 1);
    ASSERT_EQ(int(nav().pages().size()), c.stack);
    EXPECT_EQ(nav().back(c.value), c.answer);
    EXPECT_EQ(int(nav().pages().size()), c.left);
}

// Five pages are /store, main.xml, p1, p2 and p3. "[2]" keeps the two lowest pages, while the
// number 2 removes two and leaves three; a negative count works as its positive one. "[x]" goes
// back one page. A name returns to that page, so p1.xml, third from the bottom, leaves three. The
// bottom page always stays: 9 on three pages leaves one. A bracketed or counted request that finds
// nothing to remove answers false, but an unknown name, None or a real number changes nothing and
// answers true.
INSTANTIATE_TEST_SUITE_P(Values, NavigationBackTest,
                         ::testing::Values(BackCase{"KeepTwoOfFive", 5, Value("[2]"), true, 2},
                                           BackCase{"KeepTwoOfTwo", 2, Value("[2]"), false, 2},
                                           BackCase{"KeepMoreThanThere", 2, Value("[5]"), false, 2},
                                           BackCase{"BracketsNotANumber", 4, Value("[x]"), true, 3},
                                           BackCase{"Count", 5, Value(qint64(2)), true, 3},
                                           BackCase{"NegativeCount", 5, Value(qint64(-2)), true, 3},
                                           BackCase{"NeverTheBottomPage", 3, Value(qint64(9)), true, 1},
                                           BackCase{"NothingOnOnePage", 1, Value(qint64(1)), false, 1},
                                           BackCase{"PageName", 5, Value("main.xml"), true, 2},
                                           BackCase{"PageNameWithSlash", 5, Value("/p1.xml"), true, 3},
                                           BackCase{"TopPageName", 5, Value("p3.xml"), true, 5},
                                           BackCase{"UnknownPage", 5, Value("none.xml"), true, 5},
                                           BackCase{"None", 5, Value(), true, 5},
                                           BackCase{"Real", 5, Value(1.5), true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationManagerTest, AddressesOutsideTheApplicationGoToTheSystemOnlyWithAllowedSchemes) {
    stackOf(1);
    const QStringList before = names();
    EXPECT_TRUE(open("http://elsewhere.test/page.xml"));
    // On the application's own server but not a page, so it goes to the system under its full
    // address.
    EXPECT_TRUE(open("report.pdf"));
    EXPECT_TRUE(open("mailto:a@b.test"));
    EXPECT_TRUE(open("tel:+15550100"));
    ASSERT_EQ(launcher.opened.size(), 4);
    EXPECT_EQ(launcher.opened[1].toString(), address("/app/report.pdf"));

    // Each refusal must answer false, log a warning and leave the launcher's count at four. The
    // log is emptied first so that an earlier warning cannot satisfy the check.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share/x.exe"}) {
        m_log->entries.clear();
        EXPECT_FALSE(open(refused)) << refused;
        EXPECT_TRUE(hasLog("warning", "Refused")) << refused;
    }
    EXPECT_EQ(launcher.opened.size(), 4);
    NavigationManager::allowScheme("sms");
    EXPECT_TRUE(open("sms:+15550100"));
    EXPECT_EQ(launcher.opened.size(), 5);

    // From here the system itself declines. An allowed address then answers false, shows one toast
    // and logs an error.
    launcher.accept = false;
    std::vector<QString> toasts;
    nav().setToast([&](const QString& text) { toasts.push_back(text); });
    EXPECT_FALSE(open("https://elsewhere.test/x"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(hasLog("error", "Cannot Launch URL https://elsewhere.test/x"));
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(open("   "));
}

TEST_F(NavigationManagerTest, ADeepLinkReplacesTheStack) {
    stackOf(3);
    // The route is a slash followed by a full address. The launcher goes too, leaving a stack of
    // one page.
    run(nav().setNewRoutePath({"/" + address("/app/p2.xml")}));
    EXPECT_EQ(names(), QStringList{"/" + address("/app/p2.xml")});
    run(nav().setNewRoutePath({"/not a link"}));
    EXPECT_EQ(nav().pages().size(), 1u) << "a route that is no address changes nothing";
}

TEST_F(NavigationManagerTest, RouteToAPageOnTheStackReturnsToIt) {
    stackOf(4);
    // p1.xml is already third from the bottom, so p2 and p3 above it are removed instead of a
    // second p1.xml being added.
    run(nav().setNewRoutePath({"/p1.xml"}, "store"));
    EXPECT_EQ(names(), (QStringList{"/store", "/main.xml", "/p1.xml"}));
    run(nav().setNewRoutePath({"/"}, "store"));
    EXPECT_EQ(names(), QStringList{"/store"});
}

TEST_F(NavigationManagerTest, PositionsCountFromTheTopAndWindowsShareTheirPage) {
    stackOf(2);
    QObject bottom, top;
    // The inner object is two parents below the view, so finding its page means climbing through
    // its parents.
    auto* window = new QObject(&top);
    auto* inside = new QObject(window);
    // Index 0 is the launcher; main.xml at index 1 gets the lower view and p1.xml at index 2 the
    // upper one. Positions run the other way, so p1.xml is 0 and main.xml is 1.
    nav().pages()[1]->view = &bottom;
    nav().pages()[2]->view = &top;
    EXPECT_EQ(nav().positionInStack(&top), 0);
    EXPECT_EQ(nav().positionInStack(inside), 0);
    EXPECT_EQ(nav().positionInStack(&bottom), 1);
    QObject stray;
    EXPECT_EQ(nav().positionInStack(&stray), std::nullopt);
    nav().setPageTitle(inside, QString("Title"));
    // A blank title is ignored, so the one set before it stays.
    nav().setPageTitle(inside, QString("  "));
    EXPECT_EQ(nav().pages()[2]->configuration.title, QString("Title"));
    EXPECT_EQ(nav().frameworkOf(), nav().pages()[2]->model.get());
    // Each page model learns its distance from the top.
    EXPECT_EQ(nav().pages()[1]->model->index(), 1);
    EXPECT_EQ(nav().pages()[2]->model->index(), 0);
}

TEST_F(NavigationManagerTest, AScriptPageTakesTheTopPagesPlaceAtAnyDepth) {
    // The script page is named "/". On the launcher alone it is added, because the launcher is not
    // replaced; otherwise it takes the place of the top page, as p2.xml gives way in the last
    // case.
    const struct {
        int pages;
        QStringList names;
    } cases[] = {
        {0, {"/store", "/"}},
        {1, {"/store", "/"}},
        {3, {"/store", "/main.xml", "/p1.xml", "/"}},
    };
    for (const auto& c : cases) {
        // Returns to the launcher, so that the script page of the case before does not count in
        // this one.
        run(nav().setNewRoutePath({"/"}, "store"));
        stackOf(c.pages);
        EXPECT_TRUE(nav().openJsTemplate(R"(<VYN id="js"/>)"));
        EXPECT_EQ(names(), c.names) << c.pages;
        EXPECT_EQ(nav().pages().back()->kind, NavigationPage::Kind::Script) << c.pages;
        // Script pages show no window manager: no page model is reported on top.
        EXPECT_EQ(nav().frameworkOf(), nullptr) << c.pages;
    }
}

TEST_F(NavigationManagerTest, RefreshReloadsTheTopPageFromTheServer) {
    stackOf(2);
    // The first load has to finish before the requests are counted, or it could be taken for the
    // reload.
    ASSERT_TRUE(topLoaded());
    const int before = hits("/app/p1.xml");
    const auto top = nav().pages().back();
    EXPECT_TRUE(nav().refresh());
    ASSERT_TRUE(topLoaded());
    EXPECT_NE(nav().pages().back(), top);
    EXPECT_EQ(names().last(), "/p1.xml");
    // Exactly one more request: the page comes from the server again and is not fetched twice.
    EXPECT_EQ(hits("/app/p1.xml"), before + 1);
}

TEST_F(NavigationManagerTest, TheStartPageOpensOnceAfterTheHomePage) {
    serve("/app2/config.xml", "<VYN><CONFIG/></VYN>");
    serve("/app2/main.xml", "<VYN/>");
    serve("/app2/second.xml", "<VYN/>");
    // What follows "#" is the start page, and its query becomes parameters of the application.
    auto other = launchApp("/app2#/second.xml?x=1");
    EXPECT_EQ(other->parameters().value("x"), "1");
    run(nav().setNewRoutePath({other->homePage()}, "store"));
    EXPECT_EQ(names().last(), "/main.xml");
    // The home page opens first; the start page waits for the notice that a page has loaded.
    run(nav().onPageLoaded());
    EXPECT_EQ(names().last(), "/second.xml");
    nav().back(Value(qint64(1)));
    // After going back, a second notice must not open the start page again, or the user could not
    // leave it.
    run(nav().onPageLoaded());
    EXPECT_EQ(names().last(), "/main.xml") << "once per launch";
}

TEST_F(NavigationManagerTest, ALinkableStartPageOfAMultiPageApplicationOpensAtStart) {
    serve("/app3/config.xml", "<VYN><CONFIG/></VYN>");
    serve("/app3/deep.xml", R"(<VYN linkable="true"/>)");
    serve("/app3/flat.xml", R"(<VYN/>)");
    launchApp("/app3#/deep.xml");
    // The launch followed an earlier route, so the stack is emptied to make the next route a first
    // one again.
    nav().reset();
    run(nav().setNewRoutePath({"/"}));
    // The linkable page stands alone, without the launcher beneath it; flat.xml, which lacks the
    // attribute, gives the launcher instead.
    EXPECT_EQ(names(), QStringList{"/deep.xml"});

    launchApp("/app3#/flat.xml");
    nav().reset();
    run(nav().setNewRoutePath({"/"}));
    EXPECT_EQ(names(), QStringList{"/store"});
}

TEST_F(NavigationManagerTest, EventsReachingTheSystemNavigate) {
    stackOf(1);
    // The shared pointer keeps the model alive while its own event takes its page off the stack
    // further down.
    auto page = nav().pages().back()->model;
    ASSERT_TRUE(topLoaded());
    page->broadcastEvent(
        std::make_shared<Event>(EventTypes::open, Event::Parameters{{"url", "p1.xml"}}, page.get()));
    EXPECT_EQ(names().last(), "/p1.xml");
    auto top = nav().pages().back()->model;
    top->broadcastEvent(std::make_shared<Event>(EventTypes::close, Event::Parameters{}, top.get()));
    EXPECT_EQ(names().last(), "/main.xml");
    // Sent from main.xml, now on top again. The "replace" in the address's query works like a
    // parameter of the event, so main.xml gives way, and the query stays in the page's name.
    page->broadcastEvent(std::make_shared<Event>(
        EventTypes::open, Event::Parameters{{"url", "p2.xml?replace=true"}}, page.get()));
    EXPECT_EQ(names(), (QStringList{"/store", "/p2.xml?replace=true"}));
}

TEST_F(NavigationManagerTest, AModalOpenTakesTheNearestPageAboveTheCallerAndNeedsAWindowManager) {
    stackOf(1);
    ASSERT_TRUE(topLoaded());
    auto page = nav().pages().back()->model;
    auto child = std::make_shared<WidgetModel>(page.get(), "child");
    EXPECT_FALSE(open("p1.xml", {{"modal", "true"}}, child.get())) << "no window manager";
    FrameworkModel::Ptr opened;
    // Stands in for the window manager: it keeps the model it is given and answers true to say
    // that a window opened.
    nav().setWindowOpener([&](WidgetModel&, const FrameworkModel::Ptr& model, const auto&, const auto&) {
        opened = model;
        return true;
    });
    EXPECT_TRUE(open("p1.xml", {{"modal", "true"}}, child.get()));
    ASSERT_TRUE(opened);
    // The caller was the child, yet the window's model hangs on the page above it.
    EXPECT_EQ(opened->parent(), page.get());
    EXPECT_EQ(nav().pages().size(), 2u) << "a window adds no stack page";
    // The window would own it; here the test does, and it must not outlive its page.
    opened->dispose();
    // A caller inside a row inside a column opens its window on the same page.
    auto grandchild = std::make_shared<WidgetModel>(child.get(), "grandchild");
    EXPECT_TRUE(open("p1.xml", {{"modal", "true"}}, grandchild.get()));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->parent(), page.get());
    opened->dispose();
    // Without a page above it, no window opens.
    auto loose = std::make_shared<WidgetModel>(nullptr, "loose");
    EXPECT_FALSE(open("p1.xml", {{"modal", "true"}}, loose.get()));
}

/// A page view as the observer sees it: a widget inside a page's view.
class FakeObserver final : public QObject, public INavigatorObserver {
public:
    explicit FakeObserver(QObject* parent, ValueMap handBack = {})
        : QObject(parent)
        , m_handBack(std::move(handBack)) {}
    void onNavigatorPush(const std::optional<ValueMap>& parameters) override {
        calls << (parameters ? "push:" + parameters->keys().join(",") : QString("push"));
    }
    ValueMap onNavigatorPop() override {
        calls << "pop";
        return m_handBack;
    }
    void onNavigatorChange() override { calls << "change"; }
    QStringList calls;
    ValueMap m_handBack;
};

TEST_F(NavigationManagerTest, AClosedPageHandsItsValuesToThePageBeneathBeforeAnyChangeNotice) {
    stackOf(2);
    QObject bottomView, topView;
    nav().pages()[1]->view = &bottomView;
    nav().pages()[2]->view = &topView;
    FakeObserver beneath(&bottomView);
    FakeObserver closing(&topView, ValueMap{{"answer", Value(42)}});
    nav().addObserver(&beneath);
    nav().addObserver(&closing);
    // Adding the same observer twice registers it once, as the count of two confirms.
    nav().addObserver(&closing);
    EXPECT_EQ(NavigationObserver::instance().listeners().size(), 2u);

    // Observers belong to a page through their parent view. The closing one is asked for its
    // values first, the page beneath receives them as a push, and then both hear of the change.
    nav().back(Value(qint64(1)));
    EXPECT_EQ(closing.calls, (QStringList{"pop", "change"}));
    EXPECT_EQ(beneath.calls, (QStringList{"push:answer", "change"}));

    // A pushed page without a registered view: only the change notices.
    beneath.calls.clear();
    open("p3.xml");
    EXPECT_EQ(beneath.calls, QStringList{"change"});
    // The observers are local objects in a shared list, so they are removed before the test ends.
    // Removing one twice does no harm.
    nav().removeObserver(&closing);
    nav().removeObserver(&closing);
    nav().removeObserver(&beneath);
    EXPECT_TRUE(NavigationObserver::instance().listeners().empty());
}

TEST_F(NavigationManagerTest, WithoutAnApplicationAPageStandsAlone) {
    // Undoes the launch made in SetUp(); pages opened afterwards have no application as their
    // parent.
    ApplicationModel::launchApplication(nullptr, nullptr, false);
    stackOf(1);
    ASSERT_EQ(nav().pages().size(), 2u);
    EXPECT_EQ(nav().pages().back()->model->parent(), nullptr);
    // With no application to compare against, even an address ending in .xml is handed to the
    // system.
    EXPECT_TRUE(open("http://elsewhere.test/x.xml"));
    EXPECT_EQ(launcher.opened.size(), 1) << "no address belongs to the application";
}

} // namespace
