#include "shell/shell_fixture.h"

#include "datasources/beacon/beacon_reader.h"
#include "datasources/gps/receiver.h"
#include "datasources/nfc/nfc_reader.h"
#include "datasources/zebra/zebra_reader.h"
#include "event/event_services.h"
#include "janitor/janitor.h"
#include "launcher/app_form_widget.h"
#include "launcher/store.h"
#include "launcher/store_view.h"
#include "navigation/navigation_manager.h"
#include "platform/connectivity.h"
#include "platform/desktop_services.h"
#include "platform/device_library.h"
#include "platform/device_fakes.h"
#include "platform/picker_dialogs.h"
#include "support/one_file_picker.h"
#include "platform/platform.h"
#include "platform/platform_fakes.h"
#include "postmaster/post_master.h"
#include "shell/error_view_widget.h"
#include "splash/splash_widget.h"
#include "phrase/phrases.h"
#include "views/view_factory.h"
#include "helper/cryptography.h"
#include "helper/log.h"
#include "log/log_recorder.h"
#include "store/database.h"
#include "support/fake_clock.h"
#include "support/file_watch.h"
#include "support/http_server.h"
#include "support/mapped_libraries.h"
#include "support/media_clip.h"
#include "support/mosquitto_broker.h"
#include "support/ean13_picture.h"
#include "support/outside_picture.h"
#include "support/websocket_server.h"
#include "support/temp_root.h"
#include "views/frame_scheduler.h"
#include "views/view_window.h"
#include "widgets/chart/chart_view.h"
#include "theme/theme_notifier.h"
#include "widgets/animation/animation_child/fade/fade_transition_view.h"
#include "widgets/iframe/inline_frame_view.h"
#include "widgets/button/button_view.h"
#include "widgets/tooltip/v1/label_tooltip_view.h"
#include "widgets/image/image_view.h"
#include "event/event_manager.h"
#include "widgets/drawer/drawer_view.h"
#include "widgets/framework/framework_view.h"
#include "widgets/modal/modal_manager_view.h"
#include "widgets/breadcrumb/breadcrumb_view.h"
#include "widgets/link/link_view.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/text/text_view.h"
#include "views/scroll_view.h"
#include "widgets/theme/theme_model.h"
#include "widgets/map/map_view.h"
#include "widgets/menu/menu_view.h"
#include "widgets/video/video_view.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInformation>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

static void initSplashAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace vyn {
namespace {

TEST_F(ShellTest, AnApplicationServedOverHttpIsAddedOpenedAndRemoved) {
    start();
    const QString missing = server.url(QStringLiteral("/nothing")).toString();
    QPointer<AppFormWidget> form = connectThroughForm(missing, QStringLiteral("Nothing"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->addressError(), QStringLiteral("Site unreachable or is missing config.xml"));
    EXPECT_EQ(shell->launcher()->tileFor(missing), nullptr);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);

    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, QStringLiteral("Served"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));

    QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    // Event functions that call the top page reach the page shown.
    ASSERT_NE(NavigationManager::instance().frameworkOf(), nullptr);
    EXPECT_EQ(EventServices::instance().topPage(), NavigationManager::instance().frameworkOf());

    // Back to the launcher, then remove the application with a long press.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return shell->launcher() && shell->topView() == shell->launcher(); }));
    ASSERT_NO_FATAL_FAILURE(removeFromLauncher(address));
    EXPECT_TRUE(Store::instance().find(address) == nullptr);
}

// A store file that cannot be read (written over on disk) left the launcher empty and every connection
// unkept, without a word. The program starts with a new store, says where the damaged one was kept, and
// keeps the applications connected from then on.
TEST_F(ShellTest, ADamagedStoreIsKeptAsideSaidSoAndApplicationsAreKeptAgain) {
    const QString file = QDir(root.filePath(QStringLiteral("hive"))).filePath(Database::kFileName);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(8192, 'x'));
    out.close();
    start();

    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(waitFor([&] { return snack->isVisible(); })) << "the launcher says what happened";
    const QDir hive(QFileInfo(file).path());
    const QStringList aside = hive.entryList({QStringLiteral("vyn.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the damaged store is kept aside";
    EXPECT_TRUE(snack->text().contains(hive.filePath(aside.first()))) << snack->text().toStdString();
    QFile kept(hive.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(8192, 'x'));

    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, QStringLiteral("Served"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    quit();
    start();
    EXPECT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }))
        << "the application connected after the damage is kept";
    EXPECT_FALSE(shell->findChild<QLabel*>(QStringLiteral("snackBarText"))->isVisible());
}

// The removed application was the one last opened: opening another one afterwards closes it (signing its
// user off), and its settings arrive late from its server. Neither may bring its tile back at the next start.
TEST_F(ShellTest, ARemovedApplicationStaysRemovedAfterAnotherIsOpenedAndTheProgramStartsAgain) {
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return shell->launcher() && shell->topView() == shell->launcher(); }));

    ASSERT_NO_FATAL_FAILURE(removeFromLauncher(address));
    openDemo();
    settle();
    quit();

    start();
    showLauncher();
    EXPECT_EQ(shell->launcher()->tileFor(address), nullptr) << "the removed application came back";
    EXPECT_EQ(Store::instance().getApps().size(), 1u);
}

// A setting written without a value is not set: the application opens at its usual home page.
TEST_F(ShellTest, AnApplicationWhoseHomePageSettingIsEmptyOpensAtItsMainPage) {
    serve(QStringLiteral("app/config.xml"), R"(<VYN><CONFIG><HOME_PAGE value=""/></CONFIG></VYN>)");
    serve(QStringLiteral("bare/config.xml"), R"(<VYN><CONFIG><HOME_PAGE/></CONFIG></VYN>)");
    serve(QStringLiteral("bare/main.xml"), R"(<VYN><TEXT value="Hello from the bare app"/></VYN>)");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return shell->launcher() && shell->topView() == shell->launcher(); }));
    launchFromTile(server.url(QStringLiteral("/bare")).toString());
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the bare app")); }));
}

// The button's look is a style sheet, which fixes a widget's font when it is applied: the button must
// still write in the launcher's family, which the theme sets once the launcher exists and may change.
TEST_F(ShellTest, TheAddAppButtonWritesInTheLaunchersFontAlsoWhenTheThemeChangesIt) {
    start();
    showLauncher();
    QPushButton* add = shell->launcher()->floatingButton();
    EXPECT_EQ(add->font().family(), shell->launcher()->font().family());
    EXPECT_EQ(add->font().pixelSize(), 15);

    const QFont before = QApplication::font();
    QFont serif = before;
    serif.setFamily(QStringLiteral("DejaVu Serif"));
    QApplication::setFont(serif);
    settle();
    EXPECT_EQ(add->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(add->font().pixelSize(), 15);
    // The button is placed again for its new width.
    EXPECT_EQ(add->geometry().right(), shell->launcher()->width() - 24 - 1);
    EXPECT_EQ(add->width(), add->sizeHint().width());
    QApplication::setFont(before);
}

// With no application open the launcher is drawn in the program's theme (not the built-in scheme the
// views otherwise fall back to), and takes a new theme's colours although it was built before.
TEST_F(ShellTest, TheLauncherIsDrawnInTheThemesColoursAndFollowsAThemeChange) {
    start();
    showLauncher();
    ASSERT_TRUE(waitFor([] { return ThemeNotifier::fontServiceLoaded(); }));
    settle();
    const auto expectDrawnIn = [this](const ColorScheme& scheme) {
        StoreView* launcher = shell->launcher();
        const QImage button = launcher->floatingButton()->grab().toImage();
        EXPECT_EQ(button.pixelColor(button.width() / 2, 4), *scheme.role(QStringLiteral("primarycontainer")));
        // Below the tiles, beside the button: the gradient where it starts.
        const QImage whole = launcher->grab().toImage();
        EXPECT_EQ(whole.pixelColor(whole.width() - 3, whole.height() - 3),
                  *scheme.role(QStringLiteral("surfacevariant")));
        // The tiles' background, above the strip the button stands in.
        EXPECT_EQ(whole.pixelColor(whole.width() - 3, whole.height() - 80),
                  *scheme.role(QStringLiteral("background")));
    };
    const ColorScheme start = shell->themeNotifier()->theme().scheme;
    EXPECT_NE(*start.role(QStringLiteral("primarycontainer")), QColor(0xEA, 0xDD, 0xFF));
    expectDrawnIn(start);

    Event::Parameters colour;
    colour.insert(QStringLiteral("color"), QStringLiteral("#ff0000"));
    System::instance().broadcastEvent(std::make_shared<Event>(EventTypes::theme, colour));
    ASSERT_TRUE(waitFor([this] { return shell->themeNotifier()->theme().seed == QColor(255, 0, 0); }));
    settle();
    expectDrawnIn(shell->themeNotifier()->theme().scheme);
}

TEST_F(ShellTest, AServedPagesStreamingSourcesDeliverThroughTheProgram) {
    test::WebSocketServer sockets;
    test::MosquittoBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.output().toStdString();
    serve(QStringLiteral("live/config.xml"),
          R"x(<VYN><CONFIG><APPLICATION_NAME value="Live"/></CONFIG></VYN>)x");
    serve(QStringLiteral("live/main.xml"),
          QStringLiteral(R"x(<VYN>
              <SOCKET id="ws" url="%1" autoexecute="true"/>
              <MQTT id="mq" url="%2" subscriptions="live/#" autoexecute="true"
                    onconnected="mq.publish('live/a', 'mqtt says hi')"/>
              <SSE id="ev" url="events" events="update" autoexecute="true"/>
              <COLUMN>
                <TEXT id="t1" value="{ws.message}"/>
                <TEXT id="t2" value="{mq.message}"/>
                <TEXT id="t3" value="{ev.data.a}"/>
              </COLUMN>
            </VYN>)x")
              .arg(sockets.url(QStringLiteral("/feed")).toString(), broker.url())
              .toUtf8());
    server.script(QStringLiteral("/live/events"), test::HttpResponse::eventStream());
    start();
    const QString address = server.url(QStringLiteral("/live")).toString();
    connectThroughForm(address, QStringLiteral("Live"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return sockets.openCount() == 1 && server.openStreamCount() == 1; }));
    sockets.sendText(QStringLiteral("socket says hi"));
    server.push(QStringLiteral("/live/events"), "event: update\ndata: [{\"a\":\"sse says hi\",\"b\":1}]\n\n");
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("socket says hi")); }));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("mqtt says hi")); }));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("sse says hi")); }));

    // Back to the launcher: the page's connections close, the MQTT client's as well (the page goes once
    // the event loop gets to it; the client's disconnect finishes on a later turn).
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] {
        return sockets.openCount() == 0 && server.openStreamCount() == 0 &&
               broker.output().contains(QStringLiteral(" disconnected."));
    }));
    settle();
}

// A feed that gathers its messages keeps them across its server going away and coming back.
TEST_F(ShellTest, AGatheringSocketFeedKeepsItsRowsWhenItsServerDrops) {
    test::WebSocketServer sockets;
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"x(<VYN>
              <SOCKET id="ws" url="%1" autoexecute="true" queuetype="append"/>
              <TEXT value="{ws.rowcount} held, {ws.status}"/>
            </VYN>)x")
                                              .arg(sockets.url(QStringLiteral("/feed")).toString())
                                              .toUtf8());
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([&] { return sockets.openCount() == 1; }));
    for (int n = 1; n <= 3; ++n) {
        sockets.sendText(QStringLiteral(R"({"n":%1})").arg(n));
        ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("%1 held, success").arg(n)); }));
    }

    const quint16 port = sockets.port();
    sockets.stop();
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("3 held, error")); }))
        << "the connection went, the messages it brought stay";

    ASSERT_TRUE(sockets.listen(port));
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return sockets.openCount() == 1; }));
    sockets.sendText(QStringLiteral(R"({"n":4})"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("4 held, success")); }));
}

TEST_F(ShellTest, TheLauncherOffersTheDemoAndAsksBeforeClosing) {
    start();
    ASSERT_TRUE(
        waitFor([this] { return shell->launcher()->tileFor(QStringLiteral("file://applications/demo")); }));
    EXPECT_EQ(System::instance().screenWidth(), 1000);
    shell->resize(800, 600);
    EXPECT_EQ(System::instance().screenHeight(), 600);
    // Toasts show as a snack bar once the shell is up.
    System::toast(QStringLiteral("Saved to /tmp/a.csv"), 2);
    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Saved to /tmp/a.csv"));
    EXPECT_TRUE(snack->isVisible());
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    auto* yes = shell->launcher()->findChild<QPushButton*>(QStringLiteral("quitYes"));
    ASSERT_NE(yes, nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(fakes.programControl.quitCount, 1);
}

TEST_F(ShellTest, TheLauncherIsShownWithoutMappingEveryPictureFormat) {
    // Alone in its process this test starts with none mapped; after other tests, with what they mapped.
    const QSet<QString> before = test::mappedLibraries(QStringLiteral("/imageformats/"));
    start();
    ASSERT_TRUE(
        waitFor([this] { return shell->launcher()->tileFor(QStringLiteral("file://applications/demo")); }));
    shell->launcher()->grab();
    settle();
    // The background logo is a PNG, which needs no format library; the tiles' logo is a vector picture.
    QSet<QString> mapped = test::mappedLibraries(QStringLiteral("/imageformats/")) - before;
    mapped.remove(QStringLiteral("libqsvg.so"));
    EXPECT_TRUE(mapped.isEmpty()) << mapped.values().join(u' ').toStdString();
}

// The start theme names its family before the font service has loaded, and views built then are
// measured in it: each must also draw in it on its first frame, not in the toolkit's default family
// that a new widget takes from a parent the theme's font has not reached yet.
TEST_F(ShellTest, TheLaunchersFirstFrameIsDrawnInTheThemesFamily) {
    struct AtFirstPaint final : QObject {
        QString application;
        std::optional<QString> launcher;
        std::optional<QString> button;
        std::optional<QString> tile;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint)
                return false;
            if (auto* store = dynamic_cast<StoreView*>(watched); store && !launcher) {
                application = QApplication::font().family();
                launcher = store->font().family();
                button = store->floatingButton()->font().family();
            }
            if (auto* item = dynamic_cast<MenuItemView*>(watched); item && !tile)
                tile = item->font().family();
            return false;
        }
    } atFirstPaint;
    QCoreApplication::instance()->installEventFilter(&atFirstPaint);
    start();
    ASSERT_TRUE(waitFor([&] { return atFirstPaint.launcher && atFirstPaint.tile; }));
    QCoreApplication::instance()->removeEventFilter(&atFirstPaint);
    EXPECT_EQ(atFirstPaint.application, QStringLiteral("Roboto"));
    EXPECT_EQ(*atFirstPaint.launcher, QStringLiteral("Roboto"));
    EXPECT_EQ(*atFirstPaint.button, QStringLiteral("Roboto"));
    EXPECT_EQ(*atFirstPaint.tile, QStringLiteral("Roboto"));
}

TEST_F(ShellTest, TheNetworkLibraryAndItsStatusBackendLoadAfterTheLauncherIsShown) {
    // The platform's own monitor rather than the fixture's fake.
    Connectivity::setFactory({});
    // Alone in its process this test starts with no backend and no network library mapped; after other
    // tests, with what they mapped.
    const QString backends = QStringLiteral("/networkinformation/");
    const QString library = QStringLiteral("/libvyn_network");
    const QSet<QString> before = test::mappedLibraries(backends) + test::mappedLibraries(library);
    const bool loadedBefore = NetworkLibrary::isLoaded();
    struct AtFirstPaint final : QObject {
        std::optional<bool> following;
        QSet<QString> mapped;
        bool loaded = false;
        QString folder;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!following && event->type() == QEvent::Paint && dynamic_cast<StoreView*>(watched)) {
                const auto* platform =
                    System::existing()
                        ? dynamic_cast<NetworkConnectivity*>(System::existing()->connectivity())
                        : nullptr;
                following = platform && platform->isFollowing();
                mapped =
                    test::mappedLibraries(folder) + test::mappedLibraries(QStringLiteral("/libvyn_network"));
                loaded = NetworkLibrary::isLoaded();
            }
            return false;
        }
    } atFirstPaint;
    atFirstPaint.folder = backends;
    QCoreApplication::instance()->installEventFilter(&atFirstPaint);
    start();
    ASSERT_TRUE(waitFor([&] { return atFirstPaint.following.has_value(); }));
    QCoreApplication::instance()->removeEventFilter(&atFirstPaint);
    EXPECT_FALSE(*atFirstPaint.following);
    EXPECT_TRUE((atFirstPaint.mapped - before).isEmpty())
        << (atFirstPaint.mapped - before).values().join(u' ').toStdString();
    EXPECT_EQ(atFirstPaint.loaded, loadedBefore);

    // Then the monitor follows the backend, and its reports reach the applications through SYSTEM connected.
    auto* platform = dynamic_cast<NetworkConnectivity*>(System::instance().connectivity());
    ASSERT_NE(platform, nullptr);
    ASSERT_TRUE(waitFor([platform] { return platform->isFollowing(); }));
    EXPECT_NE(QNetworkInformation::instance(), nullptr);
    EXPECT_TRUE(NetworkLibrary::isLoaded());
    EXPECT_FALSE(test::mappedLibraries(library).isEmpty());
    if (before.isEmpty())
        EXPECT_FALSE(test::mappedLibraries(backends).isEmpty());
    EXPECT_EQ(System::instance().connected(), platform->isConnected());
    EXPECT_TRUE(System::instance().connected());
}

TEST_F(ShellTest, TheCryptographyLibraryLoadsWhenAPageFirstHashesAfterTheLauncherIsShown) {
    // Alone in its process this test starts with the library unmapped; after other tests, maybe mapped.
    const QString library = QStringLiteral("/libcrypto.so");
    const QSet<QString> before = test::mappedLibraries(library);
    serve(QStringLiteral("app/config.xml"),
          R"x(<VYN><CONFIG><APPLICATION_NAME value="Served"/><HASHKEY value="k"/></CONFIG></VYN>)x");
    serve(QStringLiteral("app/main.xml"), R"x(<VYN><TEXT id="digest" value="=hash('abc')"/></VYN>)x");
    start();
    showLauncher();
    EXPECT_EQ(test::mappedLibraries(library), before) << "mapped before anything was hashed";

    launchFromTile(server.url(QStringLiteral("/app")).toString());
    // HMAC-SHA256 of "abc" under the application's key "k", in standard Base64.
    const QString digest = QStringLiteral("NC5RnOCtbAOja5jus/HRMNtIE7nfTRFg7aSI1xLceO4=");
    EXPECT_TRUE(waitFor([this, &digest] { return showsText(digest); }));
    if (before.isEmpty())
        EXPECT_FALSE(test::mappedLibraries(library).isEmpty());
}

TEST_F(ShellTest, SystemEventsOpenScriptPagesAndChangeTheTheme) {
    start();
    // The demo shipped with the program opens from its tile.
    ASSERT_NO_FATAL_FAILURE(openDemo());
    // SYSTEM values reach the application's pages.
    EXPECT_TRUE(showsText(QStringLiteral("VYN 2.0.0 on desktop")));

    // A script page without its text still opens a page (the parsing-error one) over the current one.
    System::instance().broadcastEvent(std::make_shared<Event>(EventTypes::openjstemplate));
    const auto& pages = NavigationManager::instance().pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back()->kind, NavigationPage::Kind::Script);

    ThemeModel* theme = System::instance().theme();
    theme->setBrightness(Value(QStringLiteral("dark")));
    Event::Parameters colour;
    colour.insert(QStringLiteral("color"), QStringLiteral("#ff0000"));
    System::instance().broadcastEvent(std::make_shared<Event>(EventTypes::theme, colour));
    ASSERT_TRUE(waitFor([this] { return shell->themeNotifier()->theme().seed == QColor(255, 0, 0); }));
    EXPECT_TRUE(shell->themeNotifier()->theme().dark);
    EXPECT_EQ(theme->brightness(), QStringLiteral("dark"));
    // The widgets' palette and THEME's roles follow the new theme.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              shell->themeNotifier()->theme().scheme.primary());
    EXPECT_EQ(theme->role(QStringLiteral("primary")),
              ColorScheme::toText(shell->themeNotifier()->theme().scheme.primary()));
}

// A page's event string hands the script page its text: a well-formed one is shown, a broken one gives
// the parsing-error page, neither an address to look up on the server.
TEST_F(ShellTest, AScriptPageOpenedFromAPageShowsItsTextOrTheParsingError) {
    serve(QStringLiteral("app/main.xml"),
          R"x(<VYN><TEXT value="Hello from the served app"/><ROW height="40">)x"
          R"x(<BUTTON id="good" value="Good" onclick="openjstemplate('&lt;VYN&gt;&lt;TEXT )x"
          R"x(value=&quot;Written by a script&quot;/&gt;&lt;/VYN&gt;')"/>)x"
          R"x(<BUTTON id="broken" value="Broken" onclick="openjstemplate('&lt;VYN&gt;&lt;TEXT')"/>)x"
          R"x(</ROW></VYN>)x");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));

    for (const auto& [button, shown] :
         {std::pair{"good", "Written by a script"}, std::pair{"broken", "Template Parsing Error"}}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(waitFor([&] { return viewWith<ButtonView>(QLatin1String(button)) != nullptr; }));
        auto* view = viewWith<ButtonView>(QLatin1String(button));
        clock.advance(400);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
        EXPECT_TRUE(waitFor([&] { return showsText(QLatin1String(shown)); }));
        EXPECT_FALSE(showsText(QStringLiteral("Error on Page")));
        EXPECT_FALSE(showsText(QStringLiteral("Page Not Found")));
        // The script page took the home page's place: back leads to the launcher.
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([this] { return shell->topView() == shell->launcher(); }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    }
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/.js")).isEmpty());
}

// A window's frame shows its title followed by the task switcher's label (the program's display name)
// unless the title already ends with it, as the label stood when the title was set.
TEST_F(ShellTest, BackOnTheLauncherTheWindowIsTitledAsTheProgramAlone) {
    DesktopProgramControl control;
    PlatformServices::setProgramControl(&control);
    const QString nameBefore = QGuiApplication::applicationDisplayName();
    const std::shared_ptr<void> restore(nullptr, [nameBefore](void*) {
        PlatformServices::setProgramControl(nullptr);
        QGuiApplication::setApplicationDisplayName(nameBefore);
    });
    struct FrameTitle : QObject {
        QString shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange) {
                const QString title = static_cast<QWidget*>(watched)->windowTitle();
                const QString label = QGuiApplication::applicationDisplayName();
                shown = label.isEmpty() || title.endsWith(label)
                            ? title
                            : title + QStringLiteral(u" \u2014 ") + label;
            }
            return false;
        }
    } frame;
    serve(QStringLiteral("app/main.xml"),
          R"x(<VYN title="Served page"><TEXT value="Hello from the served app"/></VYN>)x");
    start();
    shell->installEventFilter(&frame);
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    EXPECT_TRUE(waitFor([&] { return frame.shown == QStringLiteral("Served page"); }))
        << frame.shown.toStdString();

    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return shell->topView() == shell->launcher(); }));
    settle();
    EXPECT_EQ(frame.shown, QStringLiteral("Vyn Markup Language 2.0.0"));
    shell->removeEventFilter(&frame);
}

TEST_F(ShellTest, TheDemosLabelTooltipShowsWhereThePointerRests) {
    start();
    ASSERT_NO_FATAL_FAILURE(openDemo());
    auto* panels = viewWith<ButtonView>(QStringLiteral("panels"));
    ASSERT_TRUE(panels);
    clock.advance(400);
    QTest::mouseClick(panels, Qt::LeftButton, {}, panels->shapeRect()->center().toPoint());
    const QString line = QStringLiteral("Rest the mouse on this line");
    ASSERT_TRUE(waitFor([&] { return showsText(line); }));
    settle();
    TextView* text = nullptr;
    for (QWidget* widget : shell->topView()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<TextView*>(widget); found && found->visibleText() == line)
            text = found;
    ASSERT_TRUE(text);
    // The pointer rests on the line: the toolkit asks the widget beneath it for its tooltip.
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), text->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(text, &rest);
    settle();
    const LabelBubbleView* bubble = nullptr;
    for (QWidget* widget : shell->topView()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<LabelBubbleView*>(widget); found && found->isVisible())
            bubble = found;
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->text(), QStringLiteral("A label tooltip"));
}

TEST_F(ShellTest, PagesShowTheirWindowsAndDrawers) {
    serve(QStringLiteral("app/main.xml"), R"(<VYN>
        <DRAWER side="left" id="menu" size="200"><TEXT value="In the drawer"/></DRAWER>
        <COLUMN id="col"><TEXT id="hello" value="Hello from the served app"/></COLUMN>
        <MODAL id="win" width="300" height="200"><TEXT value="In the window"/></MODAL>
    </VYN>)");
    serve(QStringLiteral("app/second.xml"), R"(<VYN><TEXT value="The second page"/></VYN>)");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    FrameworkModel* page = NavigationManager::instance().frameworkOf();
    ASSERT_NE(page, nullptr);
    // Every page is shown inside a window manager of its own.
    const auto find = [this](auto* typed) {
        for (QWidget* widget : shell->topView()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<decltype(typed)>(widget))
                return found;
        return decltype(typed)(nullptr);
    };
    auto* manager = find(static_cast<ModalManagerView*>(nullptr));
    ASSERT_NE(manager, nullptr);
    const auto runOn = [](WidgetModel* model, const QString& text) {
        [](WidgetModel::Ptr held, QString call) -> QCoro::Task<> {
            co_await EventManager::execute(held.get(), call);
        }(model->shared_from_this(), text);
    };

    runOn(page, QStringLiteral("win.open()"));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("In the window")); }));
    EXPECT_EQ(manager->manager()->windows().size(), 1u);
    // A page opened with modal from an element of the page shows in a window of it.
    const size_t pages = NavigationManager::instance().pages().size();
    runOn(page->findDescendantOfExactType(nullptr, QStringLiteral("col")),
          QStringLiteral("open('second.xml', true)"));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("The second page")); }));
    EXPECT_EQ(NavigationManager::instance().pages().size(), pages);
    EXPECT_EQ(manager->manager()->windows().size(), 2u);

    // The back button closes what lies on top and leaves the page where it is: the windows, the last
    // opened first, then an open drawer under them.
    runOn(page, QStringLiteral("open('menu')"));
    DrawerView* drawers = find(static_cast<DrawerView*>(nullptr));
    ASSERT_NE(drawers, nullptr);
    // The drawer settles on the test's clock after its slide.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50);
        return drawers->state().openSide && !drawers->state().animating;
    }));
    for (const size_t left : {size_t(1), size_t(0)}) {
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return manager->manager()->windows().size() == left; }));
        EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("In the window")) == (left == 1); }));
        EXPECT_TRUE(drawers->state().openSide);
    }
    EXPECT_EQ(NavigationManager::instance().pages().size(), pages);
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50);
        return !drawers->state().openSide;
    }));
    EXPECT_EQ(NavigationManager::instance().pages().size(), pages);
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return shell->topView() == shell->launcher(); }));
}

TEST_F(ShellTest, APageOfPanelsScrollsToAnElementOpensALinkAndGoesBackThroughItsBreadcrumb) {
    QString rows;
    for (int i = 0; i < 30; ++i)
        rows += i == 25 ? QStringLiteral(R"(<TEXT id="deep" value="The deep row"/>)")
                        : QStringLiteral(R"(<BOX height="40"/>)");
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"x(<VYN><COLUMN><BREADCRUMB/>
              <LINK id="go" onclick="open('orders.xml?id=3')"><TEXT value="Open the orders"/></LINK>
              <LINK id="jump" onclick="scrollto('deep')"><TEXT value="Jump down"/></LINK>
              <SCROLLER id="list" maxheight="300">%1</SCROLLER></COLUMN></VYN>)x")
                                              .arg(rows)
                                              .toUtf8());
    serve(QStringLiteral("app/orders.xml"),
          R"(<VYN><COLUMN><BREADCRUMB/><TEXT value="The orders page"/></COLUMN></VYN>)");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, QStringLiteral("Served"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Open the orders")); }));

    // Views carry no meta-object of their own: look them up among every widget.
    const auto viewsOf = [this]<class View>(View*) {
        std::vector<View*> views;
        for (QWidget* widget : shell->topView()->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<View*>(widget))
                views.push_back(view);
        return views;
    };
    const auto link = [&](const QString& id) -> LinkView* {
        for (LinkView* view : viewsOf(static_cast<LinkView*>(nullptr)))
            if (view->model() && view->model()->id() == id)
                return view;
        return nullptr;
    };
    const auto first = [&]<class View>(View* type) -> View* {
        const std::vector<View*> views = viewsOf(type);
        return views.empty() ? nullptr : views.front();
    };
    // A link's tap is known once the double-tap interval has passed.
    const auto tap = [this](QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        clock.advance(300);
    };

    // scrollto brings the deep row into the scroller's window.
    LinkView* jump = link(QStringLiteral("jump"));
    ASSERT_TRUE(jump);
    tap(jump, jump->rect().center());
    ScrollerView* list = first(static_cast<ScrollerView*>(nullptr));
    ASSERT_TRUE(list);
    ASSERT_TRUE(
        waitFor([&] { return list->controller().offset() > 0 && !list->controller().isAnimating(); }));
    const QWidget* deep = nullptr;
    for (const QWidget* widget : list->findChildren<QWidget*>())
        if (const auto* text = dynamic_cast<const TextView*>(widget);
            text && text->visibleText() == "The deep row")
            deep = widget;
    ASSERT_TRUE(deep);
    const QRect window = list->scrollView()->rect();
    EXPECT_TRUE(window.contains(QRect(deep->mapTo(list->scrollView(), QPoint()), deep->size())));

    // The link opens the next page; its breadcrumb goes back to the first.
    LinkView* go = link(QStringLiteral("go"));
    ASSERT_TRUE(go);
    tap(go, go->rect().center());
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("The orders page")); }));
    BreadcrumbView* crumbs = first(static_cast<BreadcrumbView*>(nullptr));
    ASSERT_TRUE(crumbs && crumbs->trail());
    ASSERT_TRUE(waitFor([&] { return crumbs->trail()->names().size() >= 2; }));
    const QStringList names = crumbs->trail()->names();
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{QStringLiteral("main"), QStringLiteral("orders")}));
    const int pages = int(NavigationManager::instance().pages().size());
    QTest::mouseClick(crumbs->trail(), Qt::LeftButton, Qt::NoModifier,
                      crumbs->trail()->crumbRect(int(names.size()) - 2).center().toPoint());
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Open the orders")); }));
    EXPECT_EQ(int(NavigationManager::instance().pages().size()), pages - 1);
}

TEST_F(ShellTest, ABreadcrumbTooNarrowForItsTrailShowsItsNamesAndTheWheelMovesThem) {
    serve(QStringLiteral("app/main.xml"), R"(<VYN title="The main page of the app"><COLUMN>
              <BREADCRUMB width="120"/><TEXT value="A narrow trail"/></COLUMN></VYN>)");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, QStringLiteral("Served"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("A narrow trail")); }));
    BreadcrumbView* crumbs = nullptr;
    for (QWidget* widget : shell->topView()->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<BreadcrumbView*>(widget))
            crumbs = view;
    ASSERT_TRUE(crumbs && crumbs->trail());
    ASSERT_TRUE(waitFor([&] { return crumbs->trail()->names().size() >= 2; }));
    BreadcrumbTrailView* trail = crumbs->trail();
    ASSERT_GT(trail->crumbRect(int(trail->names().size()) - 1).right(), 120)
        << "the trail is longer than the bar";

    // Nothing lies over the names (a scroll bar would cover most of so low a bar).
    const QPoint name = trail->crumbRect(0).center().toPoint();
    EXPECT_EQ(crumbs->childAt(trail->mapTo(crumbs, name)), trail);
    // An ordinary turn of the wheel moves the trail on towards its last names.
    test::turnWheel(trail, trail->mapToGlobal(QPointF(name)), QPoint(0, -120));
    EXPECT_GT(crumbs->controller().offset(), 0);
}

TEST_F(ShellTest, ThePagesDeviceSourcesReachTheInstalledDeviceServices) {
    auto devices = std::make_unique<DeviceFakes>();
    serve(QStringLiteral("devices/config.xml"),
          R"(<VYN><CONFIG><APPLICATION_NAME value="Devices"/></CONFIG></VYN>)");
    serve(QStringLiteral("devices/main.xml"), R"(<VYN>
        <GPS id="gps" autoexecute="true"/>
        <ZEBRA id="wedge"/>
        <BEACON id="near" autoexecute="true"/>
        <NFC id="tag" autoexecute="true"/>
        <COLUMN>
          <TEXT id="title" value="Devices"/>
          <TEXT id="where" value="at {gps.data.latitude}"/>
          <TEXT id="scanned" value="scanned {wedge.data.barcode}"/>
          <TEXT id="beacons" value="{near.rowcount} beacon"/>
        </COLUMN>
      </VYN>)");
    start();
    const QString address = server.url(QStringLiteral("/devices")).toString();
    connectThroughForm(address, QStringLiteral("Devices"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Devices")); }));

    // NFC needs a mobile device: the desktop says so in a toast.
    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("NFC is only available on mobile devices"));

    devices->position.move(GeoPosition::at(52.5, 13.25));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("at 52.5")); }));

    devices->channels.broadcast(QStringLiteral("co.tarnwick.vyn/scan"),
                                QStringLiteral(R"({"barcode":"4006381333931","format":"LABEL-TYPE-EAN13"})"));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("scanned 4006381333931")); }));

    BleAdvertisement advertisement;
    advertisement.address = QStringLiteral("AA:BB:CC:DD:EE:FF");
    advertisement.rssi = -60;
    QByteArray record("\x02\x15", 2);
    record.append(QByteArray(16, '\x11')).append(QByteArray("\x00\x01\x00\x02\xC5", 5));
    advertisement.manufacturerData.insert(0x004C, record);
    devices->bleScanner.deliver({advertisement});
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("1 beacon")); }));

    // The readers let go of the fakes before these go.
    shell.reset();
    Receiver::reset();
    BeaconReader::reset();
    ZebraReader::reset();
    nfc::Reader::reset();
}

TEST_F(ShellTest, TheProgramRecordsItsLogReadsTheHashKeyAndFetchesTheApplicationIcon) {
    serve(QStringLiteral("app/config.xml"),
          R"x(<VYN><CONFIG><APPLICATION_NAME value="Served"/><HASHKEY value="s3cret"/>)x"
          R"x(<APP_ICON value="icon.png"/></CONFIG></VYN>)x");
    serve(QStringLiteral("app/main.xml"), R"x(<VYN><TEXT id="digest" value="=hash('abc')"/></VYN>)x");
    const QByteArray png = pngOf(Qt::red);
    serve(QStringLiteral("app/icon.png"), png);
    start();

    // The icon the configuration names is fetched and drawn on the tile in place of the logo.
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    QWidget* tile = shell->launcher()->tileFor(address);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(test::middleColumnHolds(tile->grab().toImage(), Qt::red)) << "the icon drawn on the tile";

    // A hash without a key of its own takes the application's HASHKEY.
    EXPECT_TRUE(waitFor([this] { return showsText(Cryptography::hash(QStringLiteral("s3cret"), "abc")); }));

    // What the program logs is kept in memory and written to LOG.
    const auto recorder = std::dynamic_pointer_cast<LogRecorder>(Log::sink());
    ASSERT_NE(recorder, nullptr);
    const auto activated = [](const LogEntry& entry) {
        return entry.message().startsWith(QStringLiteral("Activating Application (Served)"));
    };
    EXPECT_TRUE(std::any_of(recorder->entries().begin(), recorder->entries().end(), activated));
    EXPECT_TRUE(waitFor([&] {
        const std::vector<LogEntry> stored = LogRecorder::findAll(db);
        return std::any_of(stored.begin(), stored.end(), activated);
    }));
}

TEST_F(ShellTest, AnApplicationIconIsDrawnWithoutTheFilesItNames) {
    // The icon comes from the application's server: a vector picture served as a bitmap shows what it
    // holds itself on the tile, never a file of this machine that its elements name.
    test::TempRoot folder;
    const QString secret = folder.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(test::writeRedPicture(secret));
    test::FileOpenWatch watch(secret);
    ASSERT_TRUE(watch.isWatching());
    serve(QStringLiteral("app/config.xml"),
          R"x(<VYN><CONFIG><APPLICATION_NAME value="Served"/><APP_ICON value="icon.png"/></CONFIG></VYN>)x");
    serve(QStringLiteral("app/main.xml"), R"x(<VYN><TEXT value="Hello from the served app"/></VYN>)x");
    serve(QStringLiteral("app/icon.png"), test::vectorPictureNaming(secret, 48));
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    QWidget* tile = shell->launcher()->tileFor(address);
    ASSERT_NE(tile, nullptr);
    const QImage drawn = tile->grab().toImage();
    EXPECT_TRUE(test::middleColumnHolds(drawn, Qt::blue)) << "what the icon holds itself";
    EXPECT_FALSE(test::middleColumnHolds(drawn, Qt::red)) << "the file it names";
    EXPECT_FALSE(watch.opened());
}

// An icon of thousands of pixels a side was decoded at its full size at every paint of its tile, which
// the picture reader refuses past its memory limit: the tile stayed blank. It is read at the tile's size,
// by a worker, so the window goes on meanwhile.
TEST_F(ShellTest, AVeryLargeApplicationIconIsDrawnOnItsTile) {
    // The reader's limit is lowered so that a picture of a moderate size stands for a huge one.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);
    const std::shared_ptr<void> restore(nullptr, [limit](void*) { QImageReader::setAllocationLimit(limit); });
    QImage large(1600, 1600, QImage::Format_RGB32);
    large.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "PNG"));
    serve(QStringLiteral("app/config.xml"),
          R"x(<VYN><CONFIG><APPLICATION_NAME value="Served"/><APP_ICON value="icon.png"/></CONFIG></VYN>)x");
    serve(QStringLiteral("app/icon.png"), png);
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, QStringLiteral("Served"));
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return Store::instance().find(address)->icon().has_value(); }));
    // Read by a worker, as a picture of millions of pixels is: the tile shows it once it is read.
    EXPECT_TRUE(waitFor([&] {
        QWidget* tile = shell->launcher()->tileFor(address);
        return tile && test::middleColumnHolds(tile->grab().toImage(), Qt::red);
    })) << "the icon drawn on the tile";
}

TEST_F(ShellTest, AnAddressFromTheCommandLineOpensWithoutJoiningTheLaunchersList) {
    serve(
        QStringLiteral("app/main.xml"),
        R"x(<VYN><TEXT value="Hello from the served app"/>)x"
        R"x(<TIMER frequency="1000" enabled="true" action="set('this.enabled', 'false'); open('alone.xml', null, null, null, 'true')"/></VYN>)x");
    serve(QStringLiteral("app/alone.xml"), R"x(<VYN><TEXT value="Alone on the stack"/></VYN>)x");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    shell->openAddress(address);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    EXPECT_FALSE(db.find(Database::kApp, address));
    EXPECT_EQ(shell->launcher()->tileFor(address), nullptr);

    // A page opened with replaceall is alone on the stack: Escape asks whether to leave the program.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Alone on the stack")); }));
    ASSERT_EQ(NavigationManager::instance().pages().size(), 1u);
    fakes.dialogs.answers = {0, 1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return fakes.dialogs.requests.size() == 1; }));
    EXPECT_EQ(fakes.dialogs.requests.first().title, QStringLiteral("Exit App"));
    EXPECT_EQ(fakes.programControl.quitCount, 0) << "Cancel keeps the program";
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return fakes.programControl.quitCount == 1; }));
}

TEST_F(ShellTest, AChartOnAServedPageIsBuiltAndDrawnFromItsRows) {
    serve(
        QStringLiteral("app/main.xml"),
        R"x(<VYN><DATA id="sales" value='[{"m":"Jan","n":3},{"m":"Feb","n":7}]'/>)x"
        R"x(<CHART id="chart" height="240"><SERIES id="s" type="bar" data="sales" x="{data.m}" y="{data.n}"/>)x"
        R"x(</CHART></VYN>)x");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ChartView* chart = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QWidget* top = shell->topView();
        chart = nullptr;
        if (top)
            for (QWidget* widget : top->findChildren<QWidget*>())
                if (auto* view = dynamic_cast<ChartView*>(widget))
                    chart = view;
        return chart && chart->plan() && chart->isVisible();
    }));
    EXPECT_EQ(chart->plan()->type, ChartType::barChart);
    ASSERT_EQ(chart->plan()->series.size(), 1u);
    EXPECT_EQ(chart->plan()->series[0].points.size(), 2u);
    EXPECT_GT(chart->height(), 100);
}

TEST_F(ShellTest, APageBuiltAtRunTimeOpensInAFileApplication) {
    const QString folder = root.path() + QStringLiteral("/applications/built");
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile out(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    write(QStringLiteral("config.xml"), R"x(<VYN><CONFIG><APPLICATION_NAME value="Built"/></CONFIG></VYN>)x");
    write(
        QStringLiteral("main.xml"),
        R"x(<VYN><TEXT value="The file application"/><TIMER frequency="1000" enabled="true" )x"
        R"x(action="set('this.enabled', 'false'); build('&lt;VYN&gt;&lt;TEXT value=&quot;Built at run time&quot;/&gt;&lt;/VYN&gt;')"/></VYN>)x");
    start();
    const QString address = QStringLiteral("file://applications/built");
    launchFromTile(address);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("The file application")); }));
    clock.advance(1000);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Built at run time")); }));
}

TEST_F(ShellTest, APageThatCannotLoadShowsWhyInsteadOfWaiting) {
    serve(
        QStringLiteral("app/main.xml"),
        R"x(<VYN><TEXT value="Hello from the served app"/>)x"
        R"x(<TIMER frequency="1000" enabled="true" action="set('this.enabled', 'false'); open('secret.xml')"/></VYN>)x");
    // Signed-in users only, and the application names no login page.
    serve(QStringLiteral("app/secret.xml"), R"x(<VYN rights="1"><TEXT value="The secret"/></VYN>)x");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Hello from the served app")); }));
    clock.advance(1000);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Error on Page")); }));
    EXPECT_TRUE(showsText(QStringLiteral("access refused and no page is configured for it")));
    EXPECT_FALSE(showsText(QStringLiteral("The secret")));
}

/// The libraries of the device library (by the beginnings of their file names) this process maps: what
/// it had mapped when the watch began (alone in its process a test starts with none; after other tests,
/// with what they mapped) and whether the device library was loaded then.
class DeviceLibraryWatch {
public:
    explicit DeviceLibraryWatch(QStringList names)
        : m_names(std::move(names))
        , m_before(mapped())
        , m_loadedBefore(DeviceLibrary::isLoaded()) {}

    QSet<QString> mapped() const {
        QSet<QString> files;
        for (const QString& name : m_names)
            files += test::mappedLibraries(name);
        return files;
    }
    const QSet<QString>& before() const { return m_before; }
    bool loadedBefore() const { return m_loadedBefore; }

    /// Nothing has been loaded since the watch began.
    void expectNothingLoaded() const {
        EXPECT_EQ(DeviceLibrary::isLoaded(), m_loadedBefore);
        const QSet<QString> added = mapped() - m_before;
        EXPECT_TRUE(added.isEmpty()) << added.values().join(u' ').toStdString();
    }
    /// The device library is loaded and has mapped the library whose file name begins with `name`.
    void expectLoaded(const QString& name) const {
        EXPECT_TRUE(DeviceLibrary::isLoaded());
        const QSet<QString> files = mapped();
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [&](const QString& file) { return file.startsWith(name); }))
            << name.toStdString() << " in " << files.values().join(u' ').toStdString();
    }

private:
    QStringList m_names;
    QSet<QString> m_before;
    bool m_loadedBefore = false;
};

TEST_F(ShellTest, AVideoOnAPageLoadsTheDeviceLibraryShowsItsFirstFrameAndPlaysFromAnEvent) {
    // The media, Bluetooth and positioning libraries, and the library of the services over them.
    const DeviceLibraryWatch watch({QStringLiteral("libQt6Multimedia"), QStringLiteral("libQt6Bluetooth"),
                                    QStringLiteral("libQt6Positioning"), QStringLiteral("libvyn_devices")});
    const QString clip = QDir(site.path()).filePath(QStringLiteral("app/bars.avi"));
    QDir().mkpath(QFileInfo(clip).path());
    // A missing tool is a missing step of scripts/install-deps: it fails, it never skips.
    const QString why = test::makeBarsClip(clip, 1);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    serve(
        QStringLiteral("app/main.xml"),
        (QStringLiteral(
             R"x(<VYN><VIDEO id="clip" url="%1"/>)x"
             R"x(<TIMER frequency="1000" enabled="true" action="set('this.enabled', 'false'); clip.play()"/></VYN>)x")
             .arg(server.url(QStringLiteral("/app/bars.avi")).toString()))
            .toUtf8());
    start();
    // The launcher is shown without them.
    showLauncher();
    watch.expectNothingLoaded();

    launchFromTile(server.url(QStringLiteral("/app")).toString());
    VideoView* video = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QWidget* window = shell->topView();
        // Views carry no meta-object of their own, so the search goes by their C++ type.
        video = nullptr;
        for (QWidget* child : window ? window->findChildren<QWidget*>() : QList<QWidget*>())
            if ((video = dynamic_cast<VideoView*>(child)))
                break;
        return video && video->player() && !video->player()->frame().isNull() && video->pictureRect();
    }));
    // The video loaded them.
    watch.expectLoaded(QStringLiteral("libQt6Multimedia"));
    // The first frame's white bar shows at the picture's left edge and its yellow one next to it.
    const QImage image = shell->topView()->grab().toImage();
    const auto shownAt = [&](double fraction) {
        const QRectF picture = *video->pictureRect();
        return image.pixelColor(video->mapTo(
            shell->topView(), (picture.topLeft() + QPointF(picture.width() * fraction, 20)).toPoint()));
    };
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LE(distance(shownAt(0.03), QColor(255, 255, 255)), 60) << shownAt(0.03).name().toStdString();
    EXPECT_LE(distance(shownAt(0.2), QColor(255, 255, 0)), 60) << shownAt(0.2).name().toStdString();
    EXPECT_FALSE(video->player()->isPlaying());
    clock.advance(1000);
    EXPECT_TRUE(waitFor([&] { return video->player()->isPlaying(); }));
}

TEST_F(ShellTest, APagesBarcodeDetectorAndMqttSourceWorkThroughTheDeviceLibraryLoadedOnFirstUse) {
    // The barcode reading and MQTT client libraries, and the library that links them.
    const DeviceLibraryWatch watch(
        {QStringLiteral("libZXing"), QStringLiteral("libpaho-mqtt"), QStringLiteral("libvyn_devices")});
    // Like the program, the test program does not link them: only the device library maps them.
    if (!watch.loadedBefore())
        EXPECT_TRUE(watch.before().isEmpty()) << watch.before().values().join(u' ').toStdString();
    test::MosquittoBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.output().toStdString();
    const QString code = root.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(test::ean13Picture(QStringLiteral("4006381333931")).save(code));
    test::OneFilePicker pickers(code);
    PickerDialogs::setInstance(&pickers);
    const auto restore = qScopeGuard([] { PickerDialogs::setInstance(nullptr); });
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"x(<VYN>
              <MQTT id="mq" url="%1" subscriptions="codes/#" autoexecute="false"
                    onconnected="mq.publish('codes/a', 'the broker answers')"/>
              <FILEPICKER id="fp"><BARCODE id="codes"/></FILEPICKER>
              <TIMER frequency="1000" enabled="true"
                     action="set('this.enabled', 'false'); fp.start(); mq.connect()"/>
              <COLUMN>
                <TEXT id="read" value="{codes.data.format} {codes.data.barcode}"/>
                <TEXT id="heard" value="{mq.message}"/>
              </COLUMN>
            </VYN>)x")
                                              .arg(broker.url())
                                              .toUtf8());
    start();
    // The launcher is shown without them.
    showLauncher();
    watch.expectNothingLoaded();

    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return viewWith<TextView>(QStringLiteral("read")) != nullptr; }));
    settle();
    // The page is shown; nothing has been scanned or connected yet.
    watch.expectNothingLoaded();
    clock.advance(1000);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("ean13 4006381333931")); }));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("the broker answers")); }));
    // They loaded them.
    watch.expectLoaded(QStringLiteral("libZXing"));
    watch.expectLoaded(QStringLiteral("libpaho-mqtt"));
}

TEST_F(ShellTest, ACameraOnAPageWithoutADeviceCameraSaysSo) {
    serve(QStringLiteral("app/main.xml"), R"(<VYN>
        <COLUMN>
          <CAMERA id="cam" height="200"/>
          <TEXT id="state" value="{cam.status}: {cam.statusmessage}"/>
        </COLUMN>
      </VYN>)");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("error: No camera available")); }));
}

TEST_F(ShellTest, AMapOnAPageShowsItsMarkers) {
    serve(QStringLiteral("app/main.xml"), R"(<VYN>
        <MAP id="map" zoom="4" latitude="10" longitude="20" width="300" height="200">
          <LAYER url="http://127.0.0.1:1/{z}/{x}/{y}.png"/>
          <MARKER latitude="10" longitude="20" width="30" height="30"/>
        </MAP>
      </VYN>)");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    MapView* map = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QWidget* window = shell->topView();
        map = nullptr;
        for (QWidget* child : window ? window->findChildren<QWidget*>() : QList<QWidget*>())
            if ((map = dynamic_cast<MapView*>(child)))
                break;
        return map && map->mapRect() && map->markerRects().size() == 1;
    }));
    EXPECT_EQ(map->mapRect()->size(), QSizeF(300, 200));
    EXPECT_EQ(map->markerRects().front(), QRectF(135, 85, 30, 30));
}

/// A main page whose timer changes its text at 2.5 s, after its start (at 1 s) opened `covering`.
class CoveredPageTest : public ShellTest {
protected:
    void serveApp(const QString& covering) {
        serve(QStringLiteral("app/main.xml"),
              (QStringLiteral(R"x(<VYN layout="column" onstart="wait(1); open('%1')">)x"
                              R"x(<VARIABLE id="hn" value="0"/><TIMER id="later" frequency="2500" )x"
                              R"x(enabled="true" action="set('this.enabled', 'false'); set('hn', 1)"/>)x"
                              R"x(<TEXT raw="true" value="M1 main page hn=[{hn}]"/></VYN>)x")
                   .arg(covering))
                  .toUtf8());
        serve(QStringLiteral("app/p2.xml"),
              R"x(<VYN layout="column"><TEXT raw="true" value="P2 second page"/></VYN>)x");
        // Opens a page over itself at once, which goes back two pages at 6 s.
        serve(
            QStringLiteral("app/p2deep.xml"),
            R"x(<VYN layout="column" onstart="open('p3.xml')"><TEXT raw="true" value="P2 second page"/></VYN>)x");
        serve(QStringLiteral("app/p3.xml"),
              R"x(<VYN layout="column"><TIMER frequency="5000" enabled="true" action="back(2)"/>)x"
              R"x(<TEXT raw="true" value="P3 third page"/></VYN>)x");
        start();
        launchFromTile(server.url(QStringLiteral("/app")).toString());
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("M1 main page hn=[0]")); }));
    }
};

TEST_F(CoveredPageTest, ChangedUnderOnePageItShowsTheNewValueWhenItComesBack) {
    serveApp(QStringLiteral("p2.xml"));
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("P2 second page")); }));
    clock.advance(1500);
    settle();
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("M1 main page hn=[1]")); }));
    EXPECT_TRUE(drawsText());
}

TEST_F(CoveredPageTest, ChangedUnderTwoPagesItShowsTheNewValueAfterBackTwo) {
    serveApp(QStringLiteral("p2deep.xml"));
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("P3 third page")); }));
    clock.advance(1500);
    settle();
    ASSERT_TRUE(showsText(QStringLiteral("P3 third page")));
    clock.advance(5000);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("M1 main page hn=[1]")); }));
    EXPECT_EQ(NavigationManager::instance().pages().size(), 2u);
    EXPECT_TRUE(drawsText());
}

TEST(OpenParametersTest, TheAddressQueryWinsAndDataNeverStays) {
    Event::Parameters given;
    given.insert(QStringLiteral("url"), QStringLiteral("page.xml?a=1"));
    given.insert(QStringLiteral("a"), QStringLiteral("2"));
    given.insert(QStringLiteral("data"), QStringLiteral("nosuchsource"));
    const Event event(EventTypes::open, given);
    const Event::Parameters parameters = ApplicationShell::openParameters(event);
    EXPECT_EQ(parameters.value(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(parameters.contains(QStringLiteral("data")));
    EXPECT_EQ(parameters.value(QStringLiteral("url")), QStringLiteral("page.xml?a=1"));
}

TEST(ErrorViewTest, AViewThatFailsToBuildIsReplacedByTheWarningAndLogged) {
    struct Broken final : WidgetModel {
        Broken()
            : WidgetModel(nullptr, QStringLiteral("broken")) {}
    };
    struct Sink final : ILogSink {
        QStringList entries;
        void record(const QString& type, const QString& message, const QString& caller) override {
            entries.append(type + QLatin1Char(' ') + caller + QLatin1Char(' ') + message);
        }
    };
    auto sink = std::make_shared<Sink>();
    const auto previous = Log::setSink(sink);
    ViewFactory::registerBuilder(typeid(Broken),
                                 [](const std::shared_ptr<WidgetModel>&, QWidget*) -> WidgetView* {
                                     throw std::runtime_error("no paint today");
                                 });
    ErrorViewWidget::install();
    QWidget parent;
    auto model = std::make_shared<Broken>();
    WidgetView* view = ViewFactory::create(model, &parent);
    ViewFactory::setFailureBuilder({});
    Log::setSink(previous);
    ASSERT_NE(dynamic_cast<ErrorViewWidget*>(view), nullptr);
    EXPECT_EQ(ErrorViewWidget::message(),
              QStringLiteral("\u26A0\uFE0F\n") + Phrases::instance().somethingWentWrong());
    EXPECT_EQ(sink->entries, QStringList{QStringLiteral("error main.ErrorView no paint today")});
    QImage image(200, 100, QImage::Format_ARGB32);
    view->resize(200, 100);
    view->render(&image);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    model->dispose();
}

TEST(SplashTest, PicturesTakeAThirdOfALandscapeWindowAndTwoThirdsOfAPortraitOne) {
    EXPECT_DOUBLE_EQ(SplashWidget::pictureWidth(1200, 800), 400);
    EXPECT_DOUBLE_EQ(SplashWidget::pictureWidth(600, 1000), 400);
    EXPECT_DOUBLE_EQ(SplashWidget::pictureWidth(3000, 1000), 500);
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The splash is drawn while the program starts, on a busy core: its picture is plain strokes, so it
// needs neither the font system nor the toolkit's fill threads, which a gradient or a text wakes.
TEST(SplashTest, ThePictureDrawsItsRingAndWordmarkWithoutStartingFillThreads) {
    initSplashAssets();
    SplashWidget splash;
    splash.resize(1200, 800);
    // The format of a window's backing store.
    QImage image(splash.size(), QImage::Format_ARGB32_Premultiplied);
    const int threads = threadCount();
    splash.render(&image);
    EXPECT_EQ(threadCount(), threads);
    // The picture is 400 wide, centred: (400, 200) to (800, 600), its ring centred at (600, 370).
    const QRectF area = splash.pictureRect();
    EXPECT_EQ(area, QRectF(400, 200, 400, 400));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    const QColor ring = image.pixelColor(600, 370 - 120);
    EXPECT_GT(ring.blue(), 200);
    EXPECT_LT(ring.red(), 100);
    // The wordmark's strokes: the foot of the V, the stem of the Y and the first upright of the N.
    for (const QPoint at : {QPoint(531, 558), QPoint(600, 555), QPoint(646, 540)})
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
}

} // namespace
} // namespace vyn
