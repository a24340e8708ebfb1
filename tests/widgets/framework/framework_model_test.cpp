/*
 * Loads small page templates into a FrameworkModel and checks what the page becomes: its children,
 * scopes, title, events and returned values. Three doubles install themselves as the global
 * loader, application and page services while the fixture is built, so the model finds them
 * without being handed them. A test fills the loader's table, loads an address through the
 * fixture, then looks at the model, the scopes or what the doubles recorded. The order matters:
 * settings, rights and templates must be in place before the load, and a page should be disposed
 * while the doubles are still alive.
 */
#include "widgets/box/box_fixture.h"

#include "helper/xml.h"
#include "widgets/footer/footer_model.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/page_services.h"
#include "widgets/framework/template_loader.h"
#include "widgets/header/header_model.h"
#include "widgets/theme/theme_model.h"
#include "support/case_names.h"

#include <QHash>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

/// Serves templates from a table; an unknown address gives a "Page Not Found" page.
class FakeLoader final : public ITemplateLoader {
public:
    // The installed instance is this very object, and the destructor sets it to null rather than
    // restoring an earlier loader, so the lifetimes of two of these must not overlap.
    FakeLoader() { TemplateLoader::setInstance(this); }
    ~FakeLoader() override { TemplateLoader::setInstance(nullptr); }

    // Nothing is awaited in the body, so the task finishes in one run without a turn of the event
    // loop; tests that look at a page right after creating it rely on this. Parameters taken by
    // value live in the coroutine's frame, beyond the caller's temporaries.
    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString> parameters, bool refresh) override {
        fetched.append(url);
        lastParameters = parameters;
        lastRefresh = refresh;
        // The lookup uses the whole address, query included, so a page with parameters must be
        // inserted under the same encoded text that is loaded.
        co_return PageTemplate{url, parse(pages.value(url, QStringLiteral(R"(<VYN id="notfound"/>)")))};
    }
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString url, bool refresh, QHash<QString, QString> parameters) override {
        fetched.append(url);
        lastParameters = parameters;
        lastRefresh = refresh;
        // The text to parse comes with the parameters, not from `pages`: this is the way a page
        // made from template text reaches the loader.
        co_return parse(parameters.value(QStringLiteral("templ8")));
    }

    static std::shared_ptr<pugi::xml_document> parse(const QString& text) {
        auto document = std::make_shared<pugi::xml_document>();
        // load_buffer copies the bytes it is given, so the document stays valid after this local
        // array is gone.
        const QByteArray utf8 = text.toUtf8();
        document->load_buffer(utf8.constData(), size_t(utf8.size()));
        return document;
    }

    QHash<QString, QString> pages;
    // Both kinds of fetch append here in call order, while `lastParameters` and `lastRefresh` keep
    // just the latest call.
    QStringList fetched;
    QHash<QString, QString> lastParameters;
    bool lastRefresh = false;
};

/// An application with a signed-in state, rights and settings.
class UserApplication final : public IApplicationContext {
public:
    // The earlier instance is read in the initializer list, before the body installs this object.
    // The other way round, the destructor would restore a pointer to the object being destroyed.
    UserApplication()
        : m_previous(ApplicationContext::instance()) {
        ApplicationContext::setInstance(this);
    }
    ~UserApplication() override { ApplicationContext::setInstance(m_previous); }
    ScopeManager* currentScopeManager() const override { return &manager; }
    Value setting(const QString& key) const override { return settings.value(key); }
    std::optional<qint64> userRights() const override { return rights; }
    bool userConnected() const override { return connected; }

    // Mutable because currentScopeManager() is const yet hands out a pointer through which scopes
    // are added and removed.
    mutable ScopeManager manager;
    ValueMap settings;
    // Empty means a user for whom no rights are known, which the page treats as 0; that is
    // separate from `connected`, so a signed-in user may have none.
    std::optional<qint64> rights;
    bool connected = false;

private:
    const IApplicationContext* m_previous;
};

// Records what a page asks of its surroundings instead of doing it. Like the loader, it leaves a
// null instance behind when destroyed.
class RecordingServices final : public IPageServices {
public:
    RecordingServices() { PageServices::setInstance(this); }
    ~RecordingServices() override { PageServices::setInstance(nullptr); }
    void setApplicationTitle(const std::optional<QString>& title) override {
        // A missing title is recorded as "-", which keeps it apart from a title that is present
        // but empty.
        titles.append(title.value_or("-"));
    }
    void fileSaveAs(const QByteArray& bytes, const QString& name) override {
        // The names of all saved files are kept, but the bytes just of the last one.
        saved.append(name);
        savedBytes = bytes;
    }
    QStringList titles;
    QStringList saved;
    QByteArray savedBytes;
};

// The doubles are members, so they are built after the ModelTest base and destroyed before it, in
// reverse order of declaration. UserApplication therefore puts back whatever application instance
// the base had left in place.
class FrameworkModelTest : public ModelTest {
protected:
    FrameworkModel::Ptr load(const QString& url, bool refresh = false) {
        auto model = std::make_shared<FrameworkModel>(nullptr);
        // The outcome goes into `lastLoad` so that the page itself can be returned after a failed
        // load too, for tests that look at what it shows then.
        lastLoad = result(model->load(url, refresh));
        return model;
    }
    // Direct children in their order in the page; deeper descendants are not listed.
    static QStringList childIds(const WidgetModel& model) {
        QStringList ids;
        for (const auto& child : model.children())
            ids.append(child->id());
        return ids;
    }
    // Matches a part of an entry, so a test need not know what else the log puts around its
    // message.
    bool logged(const QString& text) const {
        for (const QString& entry : log->entries)
            if (entry.contains(text))
                return true;
        return false;
    }
    /// The value a binding text reads from `scope`.
    static Value read(const std::shared_ptr<Scope>& scope, const QString& binding) {
        // Resolves the text as an attribute in a template would be: a nameless observable is made
        // with the binding as its value and `scope` as the place to look names up, and its value
        // is returned before the observable goes.
        Observable::Options options;
        options.scope = scope;
        return StringObservable::create(QString(), Value(binding), options)->get();
    }

    UserApplication application;
    FakeLoader loader;
    RecordingServices services;
    bool lastLoad = false;
};

// One row of the access table: what the template asks for, who the user is, which pages are
// configured, and what should come out. A null page address leaves the setting out altogether,
// whereas a blank one is inserted as it stands.
struct RightsCase {
    const char* name;
    const char* rights; // null: no attribute
    bool signedIn;
    std::optional<qint64> userRights;
    const char* loginPage;
    const char* unauthorizedPage;
    const char* built; // the marker child of the page built, or null for a failed load
};

// Takes the doubles and load() from the fixture and adds the parameter, so each row runs with a
// fresh application, loader and log.
class RightsTest : public FrameworkModelTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(RightsTest, RefusedUsersGetTheConfiguredPage) {
    const RightsCase& c = GetParam();
    // A null leaves the attribute out entirely, giving <VYN>, which is a different case from
    // rights="0". With "2" the root becomes <VYN rights="2">.
    const QString rights =
        c.rights ? QStringLiteral(R"( rights="%1")").arg(QLatin1String(c.rights)) : QString();
    loader.pages.insert(QStringLiteral("http://h/app/secret.xml"),
                        QStringLiteral(R"(<VYN%1><BOX id="secret"/></VYN>)").arg(rights));
    // The login page itself asks for rights 9, and signed-out users must still get it. The rule is
    // thus not applied again to the page put in place of a refused one; otherwise nobody could
    // reach the sign-in.
    loader.pages.insert(QStringLiteral("http://h/app/login.xml"),
                        QStringLiteral(R"(<VYN rights="9"><BOX id="login"/></VYN>)"));
    loader.pages.insert(QStringLiteral("http://h/app/denied.xml"),
                        QStringLiteral(R"(<VYN><BOX id="denied"/></VYN>)"));
    application.connected = c.signedIn;
    application.rights = c.userRights;
    if (c.loginPage)
        application.settings.insert(QStringLiteral("LOGIN_PAGE"), Value(QLatin1String(c.loginPage)));
    if (c.unauthorizedPage)
        application.settings.insert(QStringLiteral("UNAUTHORIZED_PAGE"),
                                    Value(QLatin1String(c.unauthorizedPage)));

    auto page = load(QStringLiteral("http://h/app/secret.xml"));
    // A refusal with a page configured counts as a successful load, since the page took on the
    // other template. The load fails when there is no usable page to show instead.
    if (c.built) {
        EXPECT_TRUE(lastLoad);
        EXPECT_TRUE(page->initialized());
        EXPECT_EQ(childIds(*page), QStringList{QLatin1String(c.built)});
    } else {
        EXPECT_FALSE(lastLoad);
        // The child list is checked for the marker rather than for being empty, as the page builds
        // content of its own to report the error.
        EXPECT_FALSE(childIds(*page).contains(QStringLiteral("secret")))
            << "nothing of the protected template is built";
        EXPECT_TRUE(logged(QStringLiteral("Error building model from template http://h/app/secret.xml")));
        // The page shows why in place of the protected template, instead of waiting for ever.
        EXPECT_TRUE(page->initialized());
        EXPECT_TRUE(Xml::toText(page->element().node())
                        .contains(QStringLiteral("access refused and no page is configured for it")));
    }
    page->dispose();
}

// Being signed in is checked before the number: signed out, even rights "0" leads to LOGIN_PAGE.
// Signed in, the user's number must be at least the template's, so 2 against "2" passes, 1 against
// "2" leads to UNAUTHORIZED_PAGE, and no number against "1" counts as 0 and is refused. A rule
// that is not a number refuses everyone, even a user with 99. The first field becomes part of the
// test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rights, RightsTest,
    ::testing::Values(
        RightsCase{"NoRuleWithoutAttribute", nullptr, false, {}, "http://h/app/login.xml", nullptr, "secret"},
        RightsCase{"ZeroStillNeedsASignIn", "0", false, {}, "http://h/app/login.xml", nullptr, "login"},
        RightsCase{"EqualRightsPass", "2", true, 2, nullptr, nullptr, "secret"},
        RightsCase{"HigherRightsPass", "2", true, 5, nullptr, nullptr, "secret"},
        RightsCase{"LowerRightsRefused", "2", true, 1, nullptr, "http://h/app/denied.xml", "denied"},
        RightsCase{"NoUserRightsCountZero", "1", true, {}, nullptr, "http://h/app/denied.xml", "denied"},
        RightsCase{
            "NonNumberRefusesSignedOut", "admin", false, {}, "http://h/app/login.xml", nullptr, "login"},
        RightsCase{"NonNumberRefusesSignedIn", "admin", true, 99, nullptr, "http://h/app/denied.xml",
                   "denied"},
        RightsCase{"BlankLoginPageFails", "1", false, {}, "  ", nullptr, nullptr},
        RightsCase{"MissingUnauthorizedPageFails", "5", true, 1, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkModelTest, TheAddressQueryBecomesTheTemplateParameters) {
    loader.pages.insert(QStringLiteral("http://h/app/p.xml?a=1&b=x%20y"), QStringLiteral("<VYN/>"));
    // Passes true for refresh, the opposite of the helper's default, so the check on `lastRefresh`
    // shows that the flag travels from load() to the loader.
    auto page = load(QStringLiteral("http://h/app/p.xml?a=1&b=x%20y"), true);
    EXPECT_TRUE(lastLoad);
    EXPECT_EQ(loader.lastParameters.value(QStringLiteral("a")), QStringLiteral("1"));
    // The value is percent-decoded on its way into the parameters, x%20y becoming "x y", while the
    // template address below keeps the encoded form.
    EXPECT_EQ(loader.lastParameters.value(QStringLiteral("b")), QStringLiteral("x y"));
    EXPECT_TRUE(loader.lastRefresh);
    EXPECT_EQ(page->templateAddress(), QStringLiteral("http://h/app/p.xml?a=1&b=x%20y"));
    page->dispose();
}

TEST_F(FrameworkModelTest, ARootIdFilesThePageScopeUnderIt) {
    loader.pages.insert(QStringLiteral("http://h/app/main.xml"),
                        QStringLiteral(R"(<VYN id="MAIN"><VARIABLE id="v" value="7"/></VYN>)"));
    auto page = load(QStringLiteral("http://h/app/main.xml"));
    ASSERT_TRUE(lastLoad);
    // The scope manager must know the page's own scope under the root id, not a copy. That is what
    // lets a binding such as {MAIN.v.value} name the page from outside.
    EXPECT_EQ(application.manager.of(QStringLiteral("MAIN")), page->scope());
    EXPECT_EQ(read(page->scope(), QStringLiteral("{MAIN.v.value}")), Value(QStringLiteral("7")));
    EXPECT_NE(page->id(), QStringLiteral("MAIN")) << "a page by address has a generated id";
    page->dispose();
    // Disposing the page also removes its entry, so a later page may use the same id without
    // finding the old scope.
    EXPECT_FALSE(application.manager.of(QStringLiteral("MAIN")));
}

TEST_F(FrameworkModelTest, APageByAddressStartsAfterItsFirstFrame) {
    // The raw string needs the X delimiter because the template contains a closing parenthesis
    // followed by a quote, which would end a plain R"( ... )" literal early.
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"),
                        QStringLiteral(R"X(<VYN onstart="toast('started')"><BOX id="b"/></VYN>)X"));
    // The third argument is the dependency. It is kept on the model and also written into the
    // element as an attribute, and both places are checked below.
    auto page = FrameworkModel::fromUrl(nullptr, QStringLiteral("http://h/app/p.xml"), QStringLiteral("dep"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->initialized()) << "the fake loader answers at once";
    EXPECT_EQ(page->dependency(), QStringLiteral("dep"));
    EXPECT_EQ(QString::fromUtf8(page->element().node().attribute("dependency").value()),
              QStringLiteral("dep"));
    EXPECT_TRUE(runtime.runs.isEmpty()) << "onstart waits for the first frame";
    // Calls by hand what the first frame would trigger. The number of runs going from 0 to 1 shows
    // that loading alone did not start the event.
    EXPECT_TRUE(result(page->onStart()));
    ASSERT_EQ(runtime.runs.size(), 1);
    EXPECT_TRUE(runtime.runs[0].endsWith(QStringLiteral("toast('started')")));
    page->dispose();
}

TEST_F(FrameworkModelTest, WithoutALoaderTheLoadFails) {
    // With no loader installed, load() must report false and log the address instead of throwing
    // into its caller.
    TemplateLoader::setInstance(nullptr);
    auto page = load(QStringLiteral("http://h/app/main.xml"));
    EXPECT_FALSE(lastLoad);
    EXPECT_TRUE(logged(QStringLiteral("Error building model from template http://h/app/main.xml")));
    TemplateLoader::setInstance(&loader);
}

TEST_F(FrameworkModelTest, DeserializeBuildsThePage) {
    // One template exercises several steps of building: two headers, a footer, a child bound to a
    // header's height, a title, a version and no key or id on the root.
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"),
                        QStringLiteral(R"X(<VYN title="Home" version="3" onstart="toast('hi')">
            <HEADER id="h1" height="60"/><BOX id="body" width="{h1.height}"/><HEADER id="h2"/><FOOTER id="f"/>
        </VYN>)X"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    ASSERT_TRUE(lastLoad);
    ASSERT_TRUE(page->header());
    // The first HEADER becomes the page's header. The second, h2, is dropped: it is neither the
    // header nor, as the next checks show, a child.
    EXPECT_EQ(page->header()->id(), QStringLiteral("h1"));
    ASSERT_TRUE(page->footer());
    EXPECT_EQ(childIds(*page), QStringList{QStringLiteral("body")}) << "no header or footer stays a child";
    EXPECT_EQ(page->title(), QStringLiteral("Home"));
    // A page that has not been given a place among the open pages has index -1; index 0 is the top
    // one.
    EXPECT_EQ(page->index(), -1);
    // The binding sits on the child BOX, yet the page lists it among its own keys.
    EXPECT_TRUE(page->bindingKeys().contains(QStringLiteral("h1.height")));

    // A generated key is written into the element, after the template text was taken.
    ASSERT_TRUE(page->key());
    EXPECT_TRUE(page->key()->startsWith(QStringLiteral("auto")));
    EXPECT_FALSE(page->templateText()->contains(*page->key()));
    EXPECT_EQ(QString::fromUtf8(page->element().node().attribute("key").value()), *page->key());

    // The version is keyed by TEMPLATE, whatever the page's id.
    EXPECT_EQ(read(page->scope(), QStringLiteral("{TEMPLATE.version}")), Value(QStringLiteral("3")));
    page->dispose();
}

TEST_F(FrameworkModelTest, HeaderAndFooterSizeChangesReachThePageListeners) {
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"),
                        QStringLiteral(R"(<VYN><HEADER id="hd" height="60" color="red"/></VYN>)"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    // The recorder notes changes as "id.property=", and it is registered on the page, not on the
    // header, so what it sees has been passed on.
    ModelRecorder recorder;
    page->registerListener(&recorder);
    page->header()->setHeight(Value(QStringLiteral("70")));
    // Colour has no effect on the page's layout, and this change must not reach the page's
    // listeners; height before it and visibility after it must.
    page->header()->setColor(Value(QStringLiteral("blue")));
    page->header()->setVisible(Value(QStringLiteral("false")));
    EXPECT_EQ(recorder.changes, (QStringList{QStringLiteral("hd.height="), QStringLiteral("hd.visible=")}));
    // The recorder is a local declared after the page and is destroyed before it, so the page must
    // let go of it first.
    page->removeListener(&recorder);
    page->dispose();
}

TEST_F(FrameworkModelTest, ParametersAreTheVariablesReturnValues) {
    // Names under `return` are trimmed and lowercased, so "X" and " x " are one parameter, and a
    // variable nested in a BOX counts as well. A variable without `return`, like d, is left out;
    // one without a value, like c, gives an empty text.
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"), QStringLiteral(R"(<VYN>
        <VARIABLE id="a" value="1" return="X"/>
        <BOX><VARIABLE id="b" value="2" return=" x "/></BOX>
        <VARIABLE id="c" return="empty"/>
        <VARIABLE id="d" value="4"/>
    </VYN>)"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    const ValueMap parameters = page->parameters();
    // The keys come in the order they were first met. When b overwrites x, the value becomes "2"
    // but x stays ahead of "empty".
    EXPECT_EQ(parameters.keys(), (QStringList{QStringLiteral("x"), QStringLiteral("empty")}));
    EXPECT_EQ(parameters.value(QStringLiteral("x")), Value(QStringLiteral("2"))) << "the later variable wins";
    EXPECT_EQ(parameters.value(QStringLiteral("empty")), Value(QString()));
    page->dispose();
}

// Covers both kinds of returned name: r belongs to a declared variable, whose "old" is replaced,
// and fresh has none, so the value is created in the page's scope. The event runs once for the
// whole map, not once for each value.
TEST_F(FrameworkModelTest, OnPushWritesReturnedValuesAndRunsOnReturn) {
    loader.pages.insert(
        QStringLiteral("http://h/app/p.xml"),
        QStringLiteral(R"X(<VYN id="P" onreturn="toast('back')"><VARIABLE id="r" value="old"/></VYN>)X"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    ValueMap returned;
    returned.insert(QStringLiteral("r"), Value(QStringLiteral("new")));
    returned.insert(QStringLiteral("fresh"), Value(QStringLiteral("1")));
    EXPECT_TRUE(result(page->onPush(returned)));
    EXPECT_EQ(read(page->scope(), QStringLiteral("{r.value}")), Value(QStringLiteral("new")));
    EXPECT_EQ(read(page->scope(), QStringLiteral("{fresh.value}")), Value(QStringLiteral("1")));
    ASSERT_EQ(runtime.runs.size(), 1);
    EXPECT_TRUE(runtime.runs[0].endsWith(QStringLiteral("toast('back')")));
    page->dispose();
}

TEST_F(FrameworkModelTest, ShowTemplateSavesTheTemplateAndTitlesFollowTheTopPage) {
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"), QStringLiteral(R"(<VYN title="One"/>)"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    // The function name carries spaces and capitals on purpose: it must be recognised after
    // trimming and whatever its case.
    EXPECT_EQ(result(page->execute(QStringLiteral("p"), QStringLiteral(" ShowTemplate "), Value::list())),
              Value(true));
    EXPECT_EQ(services.saved, QStringList{QStringLiteral("http://h/app/p.xml")});
    EXPECT_TRUE(services.savedBytes.contains("title=\"One\""));

    // Still at index -1, so the title changes on the model without being announced. Moving to
    // index 0 does not announce "Two" afterwards either, which is why the list ends up with
    // "Three" alone.
    page->setTitle(QStringLiteral("Two"));
    EXPECT_TRUE(services.titles.isEmpty()) << "a covered page does not change the application title";
    page->setIndex(0);
    page->setTitle(QStringLiteral("Three"));
    EXPECT_EQ(services.titles, QStringList{QStringLiteral("Three")});
    page->dispose();
}

TEST_F(FrameworkModelTest, ATemplateTextPageUsesTheJsScope) {
    // The text travels to the loader as a parameter of a fetch for ".js" with refresh set, and
    // comes back parsed. Finding the child b proves the round trip, as the loader's table is empty
    // here.
    auto page = FrameworkModel::fromJs(nullptr, QStringLiteral(R"(<VYN><BOX id="b"/></VYN>)"));
    EXPECT_EQ(loader.fetched, QStringList{QStringLiteral(".js")});
    EXPECT_TRUE(loader.lastRefresh);
    EXPECT_TRUE(page->initialized());
    EXPECT_EQ(page->scope()->id(), QStringLiteral("js2vyn"));
    EXPECT_EQ(page->templateAddress(), QStringLiteral("js2vyn"));
    EXPECT_EQ(childIds(*page), QStringList{QStringLiteral("b")});
    page->dispose();
}

TEST_F(FrameworkModelTest, AWindowElementIsANestedPage) {
    // No loader is involved: the page is built from the element itself and counts as initialized
    // at once. Its id names its scope.
    auto nested = build(QStringLiteral(R"(<WINDOW id="w"><HEADER id="wh"/><BOX id="in"/></WINDOW>)"));
    auto* window = dynamic_cast<FrameworkModel*>(nested.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->scope()->id(), QStringLiteral("w"));
    EXPECT_TRUE(window->header());
    EXPECT_TRUE(window->initialized());
    window->dispose();
}

TEST_F(FrameworkModelTest, EventsGoThroughTheInstalledManager) {
    // Counts calls without passing them on, so a null event can be broadcast without anything
    // reading it.
    struct Recorder final : IEventManager {
        void registerEventListener(EventTypes, const EventListenerKey& key, EventListener,
                                   std::optional<int>) override {
            registered.append(key.operation);
        }
        void removeEventListener(EventTypes, const EventListenerKey& key) override {
            registered.removeAll(key.operation);
        }
        void broadcastEvent(const EventPtr&) override { ++broadcasts; }
        QStringList registered;
        int broadcasts = 0;
    };
    Recorder* made = nullptr;
    // The factory is a global that captures the local `made` by reference, so it must be taken out
    // before this test ends. It is called from the constructor: it is cleared right after the page
    // is made, and `made` is already set.
    FrameworkModel::setEventManagerFactory([&](FrameworkModel&) {
        auto recorder = std::make_unique<Recorder>();
        made = recorder.get();
        return recorder;
    });
    auto page = std::make_shared<FrameworkModel>(nullptr);
    FrameworkModel::setEventManagerFactory({});
    ASSERT_TRUE(made);
    page->registerEventListener(EventTypes{}, EventListenerKey{this, QStringLiteral("op")},
                                [](const EventPtr&) {});
    page->broadcastEvent(nullptr);
    EXPECT_EQ(made->registered, QStringList{QStringLiteral("op")});
    EXPECT_EQ(made->broadcasts, 1);
    page->dispose();
    // Broadcasting on a disposed page must do no harm. The recorder belonged to the page and may
    // be gone by now, so `made` is not read again.
    page->broadcastEvent(nullptr);
}

TEST_F(FrameworkModelTest, ScopeElementsKeepTheirValuesApart) {
    // Both scopes declare x and y, so a lookup leaking from one to the other would show up as a
    // wrong digit. In "one", y joins its own x, "1", with the page's "P" into "1P"; in "two", y is
    // "2".
    loader.pages.insert(QStringLiteral("http://h/app/p.xml"), QStringLiteral(R"(<VYN>
        <VARIABLE id="pagevalue" value="P"/>
        <SCOPE id="one"><VARIABLE id="x" value="1"/><VARIABLE id="y" value="{x.value}{pagevalue.value}"/></SCOPE>
        <SCOPE id="two"><VARIABLE id="x" value="2"/><VARIABLE id="y" value="{x.value}"/></SCOPE>
        <VARIABLE id="outside" value="{x.value}"/>
    </VYN>)"));
    auto page = load(QStringLiteral("http://h/app/p.xml"));
    ASSERT_TRUE(lastLoad);
    const auto one = application.manager.of(QStringLiteral("one"));
    const auto two = application.manager.of(QStringLiteral("two"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->parent(), page->scope());
    EXPECT_EQ(read(one, QStringLiteral("{y.value}")), Value(QStringLiteral("1P")))
        << "inside, own values first, then the page's";
    EXPECT_EQ(read(two, QStringLiteral("{y.value}")), Value(QStringLiteral("2")));
    // Checked just for not being either scope's value, which leaves open what an unresolved
    // binding reads as.
    const Value outside = read(page->scope(), QStringLiteral("{outside.value}"));
    EXPECT_NE(outside, Value(QStringLiteral("1"))) << "outside, neither scope is seen";
    EXPECT_NE(outside, Value(QStringLiteral("2")));
    // From outside, a scope's values are still reachable when the binding starts with the scope's
    // id.
    EXPECT_EQ(read(page->scope(), QStringLiteral("{one.x.value}")), Value(QStringLiteral("1")));
    page->dispose();
}

TEST_F(FrameworkModelTest, AThemeElementStaysInItsPage) {
    // Created before either page is loaded, because both templates contain bindings to
    // THEME.primary.
    auto applicationTheme = ThemeModel::createApplicationTheme(nullptr);
    applicationTheme->setRole(QStringLiteral("primary"), Value(QStringLiteral("blue")));
    EXPECT_EQ(applicationTheme->font(), QStringLiteral("Roboto"));

    // The same role is given two values, red on the element and blue on the application, so each
    // read below tells which theme answered. ONSURFACE in capitals must be found as the role
    // "onsurface".
    loader.pages.insert(QStringLiteral("http://h/app/themed.xml"), QStringLiteral(R"(<VYN>
        <VARIABLE id="pagevalue" value="P"/>
        <THEME id="t" primary="red" ONSURFACE="black">
            <VARIABLE id="local" value="{primary.value}"/>
            <VARIABLE id="global" value="{THEME.primary.value}"/>
            <VARIABLE id="pageread" value="{pagevalue.value}"/>
        </THEME>
    </VYN>)"));
    loader.pages.insert(QStringLiteral("http://h/app/other.xml"),
                        QStringLiteral(R"(<VYN><VARIABLE id="seen" value="{THEME.primary.value}"/></VYN>)"));
    auto themed = load(QStringLiteral("http://h/app/themed.xml"));
    auto other = load(QStringLiteral("http://h/app/other.xml"));

    auto* theme = themed->findDescendantOfExactType<ThemeModel>();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->role(QStringLiteral("primary")), QStringLiteral("red"));
    EXPECT_EQ(theme->role(QStringLiteral("onsurface")), QStringLiteral("black"));
    // A role the element does not set gives no value; it is not filled in from elsewhere.
    EXPECT_EQ(theme->role(QStringLiteral("secondary")), std::nullopt);
    EXPECT_EQ(read(other->scope(), QStringLiteral("{seen.value}")), Value(QStringLiteral("blue")))
        << "another page keeps the application theme";
    EXPECT_EQ(read(theme->scope(), QStringLiteral("{local.value}")), Value(QStringLiteral("red")));
    EXPECT_EQ(read(theme->scope(), QStringLiteral("{global.value}")), Value(QStringLiteral("blue")))
        << "inside, THEME still names the application theme";
    EXPECT_NE(read(theme->scope(), QStringLiteral("{pageread.value}")), Value(QStringLiteral("P")))
        << "the element's scope has no parent";
    // The pages go before the application theme, which their bindings read.
    themed->dispose();
    other->dispose();
    applicationTheme->dispose();
}

} // namespace
} // namespace vyn::test
