// A mirrored application used without its server, driven through the whole program: what the program
// kept while the server answered serves the next start once the server is gone.

#include "shell/shell_fixture.h"

#include "helper/uri.h"

#include <QFileInfo>

#include <memory>

namespace vyn {
namespace {

class OfflineApplicationTest : public ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    /// Opens the application from its launcher tile and waits for the top page to show `text`.
    bool openFromTile(const QString& address, const QString& text) {
        if (!waitFor([&] { return shell->launcher() && shell->launcher()->tileFor(address); }))
            return false;
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        return waitFor([&] { return showsText(text); });
    }
};

// Opened online, or only connected while its inventory copied the home page: either way its
// configuration (which names the home page) and its global values come back without the server.
TEST_P(OfflineApplicationTest, AMirroredApplicationStartsWithItsGlobalsAndConfigurationOnceTheServerIsGone) {
    const bool openedOnline = GetParam();
    serve(QStringLiteral("app/config.xml"), R"(<VYN><CONFIG><MIRROR_API value="inventory.xml"/>
        <HOME_PAGE value="home.xml"/></CONFIG></VYN>)");
    serve(QStringLiteral("app/inventory.xml"), R"(<ASSETS><Asset uri="home.xml" type="file"/></ASSETS>)");
    serve(QStringLiteral("app/global.xml"), R"(<VYN><VARIABLE id="greeting" value="kept globally"/></VYN>)");
    serve(QStringLiteral("app/home.xml"), R"(<VYN><TEXT value="Home says {GLOBAL.greeting}"/></VYN>)");
    // A server of its own, which goes away as a real one does.
    auto appServer = std::make_unique<test::HttpServer>();
    appServer->serveFolder(site.path());
    const QString address = appServer->url(QStringLiteral("/app")).toString();
    const QString shown = QStringLiteral("Home says kept globally");

    start();
    if (openedOnline) {
        launchFromTile(address);
        ASSERT_TRUE(waitFor([&] { return showsText(shown); }));
    } else {
        connectThroughForm(address, QStringLiteral("Served"));
        const QString home = *URI::parse(address + QStringLiteral("/home.xml"))->asFilePath();
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home); }));
    }
    quit();

    appServer.reset();
    start();
    EXPECT_TRUE(openFromTile(address, shown))
        << "the home page the configuration names shows the global value";
}

INSTANTIATE_TEST_SUITE_P(OpenedOrConnected, OfflineApplicationTest, ::testing::Bool());

// A mirrored application that opened a page of another application on the same server wrote that page
// to disk as if it were its own. The other application, which keeps no copies, then read that copy
// before asking its server, and showed the page as it was then, whatever its server said later.
TEST_F(ShellTest, AMirroredApplicationKeepsNoCopyOfAnotherApplicationsPage) {
    const QString otherPage = server.url(QStringLiteral("/other/page.xml")).toString();
    serve(QStringLiteral("app/config.xml"),
          R"(<VYN><CONFIG><MIRROR_API value="inventory.xml"/></CONFIG></VYN>)");
    serve(QStringLiteral("app/inventory.xml"), R"(<ASSETS><Asset uri="main.xml" type="file"/></ASSETS>)");
    serve(QStringLiteral("app/main.xml"),
          (R"x(<VYN><TEXT value="Mirrored home"/><TIMER frequency="1000" enabled="true" )x"
           R"x(action="set('this.enabled', 'false'); open(')x" +
           otherPage + R"x(')"/></VYN>)x")
              .toUtf8());
    serve(QStringLiteral("other/config.xml"), R"(<VYN><CONFIG><HOME_PAGE value="page.xml"/></CONFIG></VYN>)");
    serve(QStringLiteral("other/page.xml"), R"(<VYN><TEXT value="Other page as first served"/></VYN>)");
    const QString mirrored = server.url(QStringLiteral("/app")).toString();
    const QString other = server.url(QStringLiteral("/other")).toString();

    start();
    launchFromTile(mirrored);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Mirrored home")); }));
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Other page as first served")); }));
    settle();
    EXPECT_FALSE(QFileInfo::exists(*URI::parse(otherPage)->asFilePath()))
        << "the other application's page is not the mirror's to keep";
    EXPECT_TRUE(QFileInfo::exists(*URI::parse(mirrored + QStringLiteral("/main.xml"))->asFilePath()))
        << "the mirrored application's own page is kept";
    quit();

    serve(QStringLiteral("other/page.xml"), R"(<VYN><TEXT value="Other page as served now"/></VYN>)");
    start();
    launchFromTile(other);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Other page as served now")); }));
}

} // namespace
} // namespace vyn
