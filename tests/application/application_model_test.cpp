/*
 * Exercises an application's model from its address to its theme: splitting the typed address,
 * reading settings through getters with defaults, and carrying launch, sign-in, sign-off and stash
 * through to the store and the session. Address, default and theme tests construct
 * ApplicationModel directly; the store tests go through create, wait for initialized() and then
 * launch, which makes the model current and signs in with a stored token. Launching another
 * application closes the current one and signs its user out. The current application, address
 * listener, theme notifier and URI loader are process-wide, so what a test installs has to be put
 * back.
 */
#include "application/app_fixture.h"
#include "observable/binding.h"
#include "observable/scope.h"
#include "store/records.h"
#include "store/secret_box.h"
#include "widgets/theme/theme_model.h"
#include "support/case_names.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

// Joins header, payload and the fixed word "sig" with dots, the three-part shape of a JWT. The
// last part is not computed from the others, so tokens made here differ in their payload alone.
QString token(const QByteArray& payload) {
    // JWT parts use the URL-safe alphabet without '=' padding; plain Base64 could put '+', '/' or
    // '=' into them.
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(options) + "." +
                               payload.toBase64(options) + ".sig");
}

// One typed address and the parts expected of it. The optional fields tell an absent part
// (nullopt) from an empty one.
struct AddressCase {
    // Becomes the suffix of the test's name, so it must be unique and hold letters, digits or
    // underscores.
    const char* name;
    const char* typed;
    const char* scheme;
    const char* host;
    std::optional<QString> domain;
    std::optional<QString> startPage;
    QHash<QString, QString> parameters;
};

class ApplicationAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ApplicationAddressTest, SplitsTheAddress) {
    const AddressCase& c = GetParam();
    // Nothing is awaited between construction and the checks: the address has to be split by the
    // time the constructor returns.
    ApplicationModel app(nullptr, QString::fromUtf8(c.typed), {});
    EXPECT_EQ(app.url(), QString::fromUtf8(c.typed));
    EXPECT_EQ(app.key(), QString::fromUtf8(c.typed));
    EXPECT_EQ(app.scheme(), QString::fromUtf8(c.scheme));
    EXPECT_EQ(app.host(), QString::fromUtf8(c.host));
    EXPECT_EQ(app.domain(), c.domain);
    EXPECT_EQ(app.startPage(), c.startPage);
    EXPECT_EQ(app.parameters(), c.parameters);
}

// A missing scheme becomes https. A fragment counts as a start page when it names one:
// "#/page1.xml?x=1" gives the page "/page1.xml" and the parameter x=1, while "#top" gives no page
// and the query before it still supplies x=1. Neither query nor fragment stays in the domain.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ApplicationAddressTest,
    ::testing::Values(
        AddressCase{"NoScheme",
                    "apps.example.test/app",
                    "https",
                    "apps.example.test",
                    QString("https://apps.example.test/app"),
                    std::nullopt,
                    {}},
        AddressCase{"FragmentPage",
                    "http://h.test/app#/page1.xml?x=1",
                    "http",
                    "h.test",
                    QString("http://h.test/app"),
                    QString("/page1.xml"),
                    {{"x", "1"}}},
        AddressCase{"FragmentNoPage",
                    "http://h.test/app?x=1#top",
                    "http",
                    "h.test",
                    QString("http://h.test/app"),
                    std::nullopt,
                    {{"x", "1"}}},
        AddressCase{"EmptySegments",
                    "https://h.test//app//",
                    "https",
                    "h.test",
                    QString("https://h.test/app"),
                    std::nullopt,
                    {}},
        AddressCase{
            "Secure", "wss://h.test/app", "wss", "h.test", QString("wss://h.test/app"), std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplicationModelTest, GettersFallBackToTheirDefaults) {
    ApplicationModel app(nullptr, "https://h.test/app", {});
    EXPECT_EQ(app.homePage(), "main.xml");
    EXPECT_FALSE(app.loginPage());
    EXPECT_FALSE(app.unauthorizedPage());
    EXPECT_FALSE(app.autoRefresh());
    EXPECT_FALSE(app.singlePage());
    EXPECT_TRUE(app.secure());
    // secure() follows the scheme: https and wss are secure, http is not.
    EXPECT_FALSE(ApplicationModel(nullptr, "http://h.test/app", {}).secure());
    EXPECT_TRUE(ApplicationModel(nullptr, "wss://h.test/app", {}).secure());

    struct Flag {
        const char* text;
        bool expected;
    };
    // "true" in either case and "1" switch a flag on; other words and the empty text leave it off.
    // One model takes the six configurations in turn, so "yes" after "TRUE" also shows that a flag
    // falls back to false.
    for (const Flag& flag : {Flag{"true", true}, Flag{"1", true}, Flag{"TRUE", true}, Flag{"yes", false},
                             Flag{"false", false}, Flag{"", false}}) {
        // arg() replaces both %1 places, so the two flags get the same text. HOME_PAGE is written
        // as element text and LOGIN_PAGE as an attribute, so the getters are checked with both
        // forms.
        app.setConfig(ConfigModel::fromText(
            QString(R"(<VYN><CONFIG><REFRESH value="%1"/>)"
                    R"(<SINGLE_PAGE_APPLICATION value="%1"/><HOME_PAGE>h.xml</HOME_PAGE>)"
                    R"(<LOGIN_PAGE value="login.xml"/></CONFIG></VYN>)")
                .arg(flag.text)));
        EXPECT_EQ(app.autoRefresh(), flag.expected) << flag.text;
        EXPECT_EQ(app.singlePage(), flag.expected) << flag.text;
        EXPECT_EQ(app.homePage(), "h.xml");
        EXPECT_EQ(app.loginPage(), QString("login.xml"));
    }
}

// Adds nothing to AppTest; the derived class gives these tests a suite name of their own.
class ApplicationStoreTest : public vyn::test::AppTest {};

TEST_F(ApplicationStoreTest, InitialisationReadsConfigAndGlobalAndWritesTheRecord) {
    serve("/app/config.xml",
          R"(<VYN><CONFIG><HOME_PAGE value="start.xml"/><APP_ICON value="icon.png"/></CONFIG>
                                <PARAMETER key="greeting" value="hi"/></VYN>)");
    serve("/app/icon.png", "PNGDATA");
    serve("/app/global.xml", R"(<VYN><VARIABLE id="g1" value="global value"/></VYN>)");
    // The loader is shared by the process, so the former one goes back right after initialisation.
    // The wait in between uses EXPECT, not ASSERT: a failed ASSERT would return early and leave
    // this loader in place for later tests.
    const auto previous = URI::setLoader(std::make_shared<ApplicationUriLoader>());
    auto app = ApplicationModel::create(nullptr, address("/app"), {.title = QString("Demo")});
    EXPECT_TRUE(run(app->initialized()));
    URI::setLoader(previous);

    EXPECT_EQ(app->homePage(), "start.xml");
    ASSERT_TRUE(app->icon());
    // The configuration names "icon.png", but the model holds the icon's content as a data:
    // address, so showing it needs no further request.
    EXPECT_TRUE(app->icon()->startsWith("data:"));
    EXPECT_TRUE(app->scopeManager().of("GLOBAL"));
    EXPECT_TRUE(app->scopeManager().of("STASH"));
    EXPECT_TRUE(app->scopeManager().of("USER"));
    // No key was given, so the record is found under the address the model was created with.
    const auto record = m_db->find(Database::kApp, address("/app"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("title"), Value("Demo"));
    EXPECT_TRUE(record->value("config").toText().contains("start.xml"));
    EXPECT_TRUE(record->value("jwt").isNone());
    // The global document's elements became children of the application.
    ASSERT_FALSE(app->children().empty());
    EXPECT_EQ(app->children().front()->id(), "g1");
    // Both documents were read during initialisation, as the checks above show; a copy kept on
    // disk would be at the file path that URI derives from the address.
    for (const char* kept : {"/app/config.xml", "/app/global.xml"})
        EXPECT_FALSE(QFileInfo::exists(*URI::parse(address(kept))->asFilePath()))
            << kept << ": an application that is not mirrored keeps nothing on disk";
}

TEST_F(ApplicationStoreTest, LaunchingTheCurrentApplicationAgainKeepsItsUser) {
    // Nothing is served under /app, so this also covers an application that starts without a
    // config.xml.
    auto app = launch("/app");
    ASSERT_TRUE(app->logon(Jwt(token(R"({"name":"Ann"})"))));
    ApplicationModel::launchApplication(app, nullptr, false);
    EXPECT_TRUE(app->user().connected());
    EXPECT_TRUE(app->storedToken());
    EXPECT_FALSE(m_db->find(Database::kApp, app->key())->value("jwt").isNone());

    // Another application takes its place: the first one's user is signed out.
    launch("/other");
    // Being replaced clears the stored token as well as the connected state, so launching the
    // first application again would not sign the user back in.
    EXPECT_FALSE(app->user().connected());
    EXPECT_FALSE(app->storedToken());
}

TEST_F(ApplicationStoreTest, AnApplicationThatIsNotKeptWritesNoRecord) {
    ApplicationModel::Options options;
    options.kept = false;
    auto app = ApplicationModel::create(nullptr, address("/app"), options);
    run(app->initialized());
    ApplicationModel::launchApplication(app, nullptr, false);
    // The sign-in itself must succeed, otherwise the missing record below would prove nothing
    // about the kept option.
    ASSERT_TRUE(app->logon(Jwt(token(R"({"name":"Ann"})"))));
    EXPECT_FALSE(m_db->find(Database::kApp, app->key()));
}

// Plays three starts over one store: sign in, start again and launch with the stored token, then
// sign off and start once more.
TEST_F(ApplicationStoreTest, SignInAndSignOffWriteTheRecordAndSignOffIsRemembered) {
    const QString jwt = token(R"({"rights":"3","name":"Ann"})");
    auto app = ApplicationModel::create(nullptr, address("/app"));
    run(app->initialized());
    // The model has not been launched yet, so the record found below comes from creation and
    // logon, not from a launch.
    ASSERT_TRUE(app->logon(Jwt(jwt)));
    EXPECT_TRUE(app->user().connected());

    auto record = m_db->find(Database::kApp, app->key());
    ASSERT_TRUE(record);
    const QString sealed = record->value("jwt").toText();
    EXPECT_TRUE(SecretBox::isSealed(sealed)) << "the token is never stored in the clear";
    EXPECT_FALSE(sealed.contains(jwt));

    // A new start reads the token back and signs the user in at launch.
    reopen();
    auto loaded = run(ApplicationModel::loadAll(nullptr));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->storedToken(), jwt);
    // Loading restores the token and leaves the user signed out; it is the launch below that signs
    // in.
    EXPECT_FALSE(loaded[0]->user().connected());
    ApplicationModel::launchApplication(loaded[0], nullptr, false);
    EXPECT_TRUE(loaded[0]->user().connected());
    // The rights claim is the text "3" in the payload and the number 3 in the session.
    EXPECT_EQ(session.userRights(), 3);

    // Signing off clears the stored token: the next start stays signed out.
    loaded[0]->logoff();
    // Looked up again after the sign-off instead of reading the result found earlier.
    record = m_db->find(Database::kApp, app->key());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->value("jwt").isNone());
    // Leaves no current application, as in a fresh process, so the launch below has nothing to
    // close first.
    ApplicationModel::setCurrent(nullptr);
    reopen();
    auto again = run(ApplicationModel::loadAll(nullptr));
    ASSERT_EQ(again.size(), 1u);
    ApplicationModel::launchApplication(again[0], nullptr, false);
    EXPECT_FALSE(again[0]->user().connected());
}

TEST_F(ApplicationStoreTest, LaunchingAnotherApplicationClosesTheCurrentOneFirst) {
    serve("/a/config.xml", "<VYN><CONFIG/></VYN>");
    serve("/b/config.xml", "<VYN><CONFIG/></VYN>");
    std::vector<std::optional<QString>> domains;
    // The listener holds a reference to the local vector and is itself process-wide. It is removed
    // right after the launches, because a call made during TearDown would write to a vector that
    // is gone.
    ApplicationModel::setAddressListener(
        [&](const std::optional<QString>& domain, const auto&, const auto&) { domains.push_back(domain); });
    auto a = ApplicationModel::create(nullptr, address("/a"), {.title = QString("A")});
    auto b = ApplicationModel::create(nullptr, address("/b"), {.title = QString("B")});
    run(a->initialized());
    run(b->initialized());
    // Drops what creation and initialisation logged, so the count of info entries below covers the
    // two launches alone.
    m_log->entries.clear();
    ApplicationModel::launchApplication(a, nullptr, false);
    ApplicationModel::launchApplication(b, nullptr, false);
    ApplicationModel::setAddressListener({});

    EXPECT_EQ(ApplicationModel::current(), b);
    EXPECT_EQ(URI::currentDomain(), address("/b"));
    std::vector<QString> infos;
    for (const auto& e : m_log->entries)
        if (e.type == "info")
            infos.push_back(e.message);
    // Two launches give three entries: activate A, close A, activate B. The size is asserted
    // because the checks around it index into the vector.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_TRUE(infos[0].startsWith("Activating Application (A) @ "));
    EXPECT_EQ(infos[1], "Closing Application " + address("/a"));
    EXPECT_TRUE(infos[2].startsWith("Activating Application (B) @ "));
    // The listener hears the same three steps; the middle call carries no domain, since A is
    // closed and B is not yet active.
    ASSERT_EQ(domains.size(), 3u);
    EXPECT_EQ(domains[1], std::nullopt);
    EXPECT_EQ(domains[2], address("/b"));
    // Compares addresses: the session must hand out B's own scope manager, not an equal one or the
    // one left from A.
    EXPECT_EQ(session.currentScopeManager(), &b->scopeManager());
}

TEST_F(ApplicationStoreTest, StashKeepsValuesPerDomain) {
    auto app = ApplicationModel::create(nullptr, address("/app"));
    run(app->initialized());
    // An empty key is accepted but keeps nothing: once "colour" is removed further down, the stash
    // is empty, with no "x" left in it.
    EXPECT_TRUE(run(app->stashValue("", Value("x"))));
    EXPECT_TRUE(run(app->stashValue("colour", Value("red"))));
    auto obs = app->stashScope()->observable(Binding::toKey("colour"));
    ASSERT_TRUE(obs);
    EXPECT_EQ(obs->get(), Value("red"));

    // A second model of the same address restores the stash into its STASH scope.
    auto other = ApplicationModel::create(nullptr, address("/app"));
    run(other->initialized());
    auto restored = other->stashScope()->observable(Binding::toKey("colour"));
    ASSERT_TRUE(restored);
    // The value went from the first model's stash through the domain's stash into a scope the
    // second model built itself; the two models share an address, not a scope.
    EXPECT_EQ(restored->get(), Value("red"));

    // Stashing a none value removes the key rather than storing an empty entry.
    EXPECT_TRUE(run(app->stashValue("colour", Value())));
    EXPECT_TRUE(Stash::get(*app->domain()).values().isEmpty());
    // Puts an entry back first; clearing an already empty stash would pass without doing anything.
    EXPECT_TRUE(run(app->stashValue("a", Value(1))));
    EXPECT_TRUE(run(app->clearStash()));
    EXPECT_TRUE(Stash::get(*app->domain()).values().isEmpty());
}

// The first record has a key but no url and is left out without failing the load. The second has a
// key unlike its address, which shows that the model takes its key from the record.
TEST_F(ApplicationStoreTest, LoadingSkipsRecordsWithoutAnAddress) {
    m_db->insert(Database::kApp, "broken", Value::map({{"key", "broken"}}));
    m_db->insert(Database::kApp, "k", Value::map({{"key", "k"}, {"url", address("/x")}, {"order", 2}}));
    auto loaded = run(ApplicationModel::loadAll(nullptr));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->key(), "k");
    EXPECT_EQ(loaded[0]->order(), 2);
    // The record carries no config text, and loading alone does not supply one.
    EXPECT_FALSE(loaded[0]->config());
}

} // namespace

namespace {

TEST_F(ApplicationStoreTest, TheSessionAnswersForTheCurrentApplication) {
    // With no application launched the session answers with empty values instead of failing.
    EXPECT_EQ(session.domain(), "");
    EXPECT_FALSE(session.currentScopeManager());
    EXPECT_FALSE(session.userConnected());
    serve("/app/config.xml", R"(<VYN><CONFIG><LOGIN_PAGE value="login.xml"/></CONFIG></VYN>)");
    auto app = launch("/app");
    // The session's domain ends in a slash, unlike the model's own, so the relative "data.json"
    // lands under /app and not beside it.
    EXPECT_EQ(session.domain(), address("/app/"));
    EXPECT_EQ(Http::encodeUri("data.json", false)->toString(), address("/app/data.json"));
    EXPECT_EQ(session.origin(), QUrl(address("/app")));
    EXPECT_EQ(session.setting("LOGIN_PAGE"), Value("login.xml"));
    EXPECT_TRUE(session.setting("NONE").isNone());
    EXPECT_FALSE(session.token());

    // A token the application's server sends signs the user in and is kept.
    session.signIn(token(R"({"rights":"7"})"));
    EXPECT_TRUE(session.userConnected());
    EXPECT_EQ(session.userRights(), 7);
    EXPECT_TRUE(session.token());
    // signIn on the session reaches the same record as logon on the model.
    const auto record = m_db->find(Database::kApp, app->key());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->value("jwt").isNone());
}

} // namespace

namespace {

/// The application theme of the System and what the theme notifier is told, on a dark desktop.
class ApplicationThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The notifier is process-wide and captures this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        ApplicationModel::setThemeNotifier(
            [this](const QString& b, const QString& c) { told.emplace_back(b, c); });
        // A fixed answer keeps the results independent of the desktop the tests run on.
        ApplicationModel::setPlatformBrightness([] { return QString("dark"); });
    }
    void TearDown() override {
        ApplicationModel::setThemeNotifier({});
        ApplicationModel::setPlatformBrightness({});
        theme->dispose();
    }
    std::shared_ptr<ThemeModel> theme = ThemeModel::createApplicationTheme(nullptr);
    // Brightness and colour scheme of each call, in the order the notifier was told.
    std::vector<std::pair<QString, QString>> told;
    ApplicationModel app{nullptr, "https://h.test/app", {}};
};

// One model and one theme go through four steps, and the size of told carries over between them: 1
// after the defaults, still 1 when nothing changes, still 1 for a silent change, then 2.
TEST_F(ApplicationThemeTest, TheConfigurationSetsTheThemeAndTellsTheNotifierOfChanges) {
    app.setTheme(theme.get(), true);
    EXPECT_EQ(theme->brightness(), QString("light"));
    EXPECT_EQ(theme->colorscheme(), QString("lightblue"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(QString("light"), QString("lightblue")));

    app.setTheme(theme.get(), true);
    EXPECT_EQ(told.size(), 1u) << "nothing changed, nobody is told";

    // "System" takes the platform's answer, here dark, and "Teal" reaches the theme in lower case.
    app.setConfig(
        ConfigModel::fromText(R"(<VYN><CONFIG><BRIGHTNESS value="System"/>)"
                              R"(<PRIMARY_COLOR value="Teal"/><FONT value="Inconsolata"/></CONFIG></VYN>)"));
    app.setTheme(theme.get(), false);
    EXPECT_EQ(theme->brightness(), QString("dark"));
    EXPECT_EQ(theme->colorscheme(), QString("teal"));
    EXPECT_EQ(theme->font(), "Inconsolata");
    EXPECT_EQ(told.size(), 1u) << "without notify the notifier is not told";

    // COLOR_SCHEME wins over PRIMARY_COLOR when both are given. BRIGHTNESS is gone, so the theme
    // returns to the default light instead of keeping dark from the previous configuration.
    app.setConfig(ConfigModel::fromText(R"(<VYN><CONFIG><PRIMARY_COLOR value="Teal"/>)"
                                        R"(<COLOR_SCHEME value="Indigo"/></CONFIG></VYN>)"));
    app.setTheme(theme.get(), true);
    EXPECT_EQ(theme->colorscheme(), QString("indigo"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::pair(QString("light"), QString("indigo")));
}

// Lower-case "system" works like "System" above, and the primary colour serves as the scheme when
// no COLOR_SCHEME is given.
TEST_F(ApplicationThemeTest, TheNotifierDrawsThePrimaryColourAndTheDesktopsBrightness) {
    app.setConfig(ConfigModel::fromText(
        R"(<VYN><CONFIG><BRIGHTNESS value="system"/><PRIMARY_COLOR value="Teal"/></CONFIG></VYN>)"));
    app.setTheme(theme.get(), true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(QString("dark"), QString("teal")));
}

} // namespace
