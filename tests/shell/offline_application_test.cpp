// A mirrored application used without its server, driven through the whole program: what the program
// kept while the server answered serves the next start once the server is gone.

#include "shell/shell_fixture.h"

#include "helper/uri.h"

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

} // namespace
} // namespace vyn
