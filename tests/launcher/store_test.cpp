/*
 * Tests the launcher's list of applications and the checks behind its connect form. The store
 * tests create applications, add them, and release the store to see what a newly loaded one brings
 * back; launching is observed through an opener that notes the page instead of showing it. The
 * form checks are called directly, without a widget or a network request.
 */
#include "launcher/store.h"

#include "application/app_fixture.h"
#include "phrase/phrases.h"

#include <gtest/gtest.h>

namespace vyn::test {
namespace {

class StoreModelTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        serve(QStringLiteral("/app/config.xml"),
              R"(<VYN><CONFIG><HOME_PAGE value="start.xml"/></CONFIG></VYN>)");
        Store::setOpener([this](const ApplicationModel::Ptr& app, const QString& page) {
            opened.append(app->url() + QStringLiteral(" ") + page);
        });
    }
    void TearDown() override {
        Store::release();
        // The opener captures this fixture and is set on the class, not on one store, so releasing
        // the store is not enough: it must be replaced before the fixture is destroyed.
        Store::setOpener({});
        AppTest::TearDown();
    }
    ApplicationModel::Ptr connect(const QString& url, const QString& title) {
        ApplicationModel::Options options;
        options.title = title;
        auto app = ApplicationModel::create(nullptr, url, options);
        // Runs until initialization has ended, so callers get a model that is ready to add or
        // launch.
        run(app->initialized());
        return app;
    }
    QStringList opened;
};

TEST_F(StoreModelTest, AddedApplicationsAreKeptAndLoadAgainInOrder) {
    Store& store = Store::instance();
    run(store.loaded());
    EXPECT_TRUE(store.getApps().empty());
    run(store.add(connect(address(QStringLiteral("/app")), QStringLiteral("One"))));
    run(store.add(connect(address(QStringLiteral("/other")), QStringLiteral("Two"))));
    ASSERT_EQ(store.getApps().size(), 2u);
    EXPECT_FALSE(store.busy());
    EXPECT_EQ(store.find(address(QStringLiteral("/app")))->title(), QStringLiteral("One"));
    // The lookup takes the address as written: a trailing slash makes it another address.
    EXPECT_EQ(store.find(address(QStringLiteral("/app/"))), nullptr);

    Store::release();
    // The new store is busy until loaded() completes, so its list comes from what was kept, not
    // from memory. The earlier reference belongs to the released store and must not be used from
    // here on.
    Store& again = Store::instance();
    EXPECT_TRUE(again.busy());
    run(again.loaded());
    ASSERT_EQ(again.getApps().size(), 2u);
    EXPECT_EQ(again.getApps()[0]->title(), QStringLiteral("One"));
    EXPECT_EQ(again.getApps()[1]->title(), QStringLiteral("Two"));

    run(again.remove(again.getApps()[0]));
    ASSERT_EQ(again.getApps().size(), 1u);
    Store::release();
    run(Store::instance().loaded());
    EXPECT_EQ(Store::instance().getApps().size(), 1u);
}

TEST_F(StoreModelTest, LaunchMakesTheApplicationCurrentAndOpensItsHomePage) {
    Store& store = Store::instance();
    run(store.loaded());
    auto app = connect(address(QStringLiteral("/app")), QStringLiteral("One"));
    run(store.add(app));
    // Set beforehand so that the false expected below can only come from launch().
    app->setStartPageOpened(true);
    run(store.launch(app));
    EXPECT_EQ(ApplicationModel::current(), app);
    EXPECT_FALSE(app->startPageOpened());
    EXPECT_EQ(opened, QStringList{address(QStringLiteral("/app")) + QStringLiteral(" start.xml")});
}

TEST(AppFormChecksTest, AddressMessagesInTheirOrder) {
    const struct {
        QString text;
        bool unreachable;
        std::optional<QString> message;
        std::optional<QString> accepted;
    } cases[] = {
        {QStringLiteral("https://a.example/app"),
         true,
         QStringLiteral("Site unreachable or is missing config.xml"),
         {}},
        {QString(), false, Phrases::instance().missingURL(), {}},
        {QStringLiteral("http://exa mple.com"),
         false,
         QStringLiteral("The address in not a valid web address"),
         {}},
        {QStringLiteral("file:///tmp/app"), false, QStringLiteral("Missing host in address"), {}},
        {QStringLiteral("a.example/app"), false, {}, QStringLiteral("https://a.example/app")},
        {QStringLiteral("http://127.0.0.1:8080/app"), false, {}, QStringLiteral("http://127.0.0.1:8080/app")},
    };
    for (const auto& c : cases) {
        // With no store given there is no list in which to find an address already connected.
        const auto check = AppFormChecks::validateUrl(c.text, c.unreachable, nullptr);
        EXPECT_EQ(check.message, c.message) << c.text.toStdString();
        EXPECT_EQ(check.accepted, c.accepted) << c.text.toStdString();
    }
    EXPECT_EQ(AppFormChecks::validateUrl(QStringLiteral("a.example/app"), false, nullptr).rewritten,
              QStringLiteral("https://a.example/app"));
    EXPECT_EQ(AppFormChecks::validateTitle(QString()), QStringLiteral("Title must be supplied"));
    EXPECT_EQ(AppFormChecks::validateTitle(QStringLiteral("Orders")), std::nullopt);
}

TEST_F(StoreModelTest, AnAddressAlreadyConnectedIsRefusedInItsSchemeForm) {
    Store& store = Store::instance();
    run(store.loaded());
    run(store.add(connect(QStringLiteral("https://a.example/app"), QStringLiteral("A"))));
    EXPECT_EQ(AppFormChecks::validateUrl(QStringLiteral("a.example/app"), false, &store).message,
              QStringLiteral("You are already connected to this application"));
}

} // namespace
} // namespace vyn::test
