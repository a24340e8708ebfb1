#pragma once

// The whole program in an offscreen window, for the tests that drive it as a user would.

#include "http/http_client.h"
#include "launcher/app_form_widget.h"
#include "launcher/store.h"
#include "launcher/store_view.h"
#include "janitor/janitor.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/platform_fakes.h"
#include "postmaster/post_master.h"
#include "shell/application_shell_widget.h"
#include "store/database.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_root.h"
#include "support/view_host.h"
#include "system/system.h"
#include "template/template_manager.h"
#include "views/frame_scheduler.h"
#include "widgets/text/text_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {

/// The whole program in an offscreen window: its own root folder and store, fake platform services,
/// a fake clock for start-up's pause, and an HTTP server on 127.0.0.1 serving one application.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setRoot(root.path());
        Database::setInstance(&db);
        Connectivity::setFactory([this] {
            auto made = std::make_unique<FakeConnectivity>(true);
            monitor = made.get();
            return made;
        });
        serve(QStringLiteral("app/config.xml"),
              R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/></CONFIG></VYN>)");
        serve(QStringLiteral("app/main.xml"),
              R"(<VYN><COLUMN><TEXT id="hello" value="Hello from the served app"/></COLUMN></VYN>)");
        server.serveFolder(site.path());
    }

    void TearDown() override {
        quit();
        System::setStartup({});
        Connectivity::setFactory({});
        Database::setInstance(nullptr);
        Platform::setRoot(QString());
    }

    /// Ends the program as a user quits it; the root folder and its store stay for a next `start`.
    void quit() {
        shell.reset();
        // Exchanges still waiting hold what they work for: they end with the program.
        Http::cancelPending();
        Store::release();
        System::destroy();
        PostMaster::instance().stop();
        Janitor::instance().stop();
        // A new program remembers no template it did not write down.
        TemplateManager::instance().clearMemory();
    }

    /// A small PNG picture of one colour, as a server sends it.
    static QByteArray pngOf(const QColor& color) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }

    void serve(const QString& path, const QByteArray& text) {
        const QString file = QDir(site.path()).filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    /// Runs the event loop (and frames) until `done` or about fifteen seconds of work.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            QTest::qWait(10);
            FrameScheduler::instance().pumpFrame();
        }
        return done();
    }

    void start() {
        shell = std::make_unique<ApplicationShell>(ApplicationShell::Options{false, {}});
        shell->resize(1000, 700);
        shell->show();
        ASSERT_NE(shell->splash(), nullptr);
        QCoreApplication::processEvents();
        clock.advance(1000);
        ASSERT_TRUE(waitFor([this] { return shell->isMounted(); }));
        ASSERT_TRUE(waitFor([] { return Store::existing() && Store::existing()->isLoaded(); }));
    }

    /// Waits for the launcher to offer the shipped applications, then has it drawn and lets it settle.
    void showLauncher() {
        ASSERT_TRUE(waitFor(
            [this] { return shell->launcher()->tileFor(QStringLiteral("file://applications/demo")); }));
        shell->launcher()->grab();
        settle();
    }

    /// The shown view of class V whose model has `id` on the top page, or null.
    template <class V> V* viewWith(const QString& id) const {
        QWidget* top = shell->topView();
        if (!top)
            return nullptr;
        for (V* view : test::findViews<V>(top))
            if (view->model() && view->model()->id() == id && WidgetView::isPresentTo(*view, nullptr))
                return view;
        return nullptr;
    }

    /// Lets the program run its frames for a while, as it does while the user looks.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(10);
            FrameScheduler::instance().pumpFrame();
        }
    }

    /// Whether the top page shows `wanted` in one of its text views, as a user sees it: shown, with room.
    /// (Text views declare no meta-object of their own, so they are told apart by their type.)
    bool showsText(const QString& wanted) const {
        QWidget* window = shell->topView();
        if (!window || window == shell->launcher() || !window->isVisible())
            return false;
        for (const QWidget* widget : window->findChildren<QWidget*>())
            if (const auto* text = dynamic_cast<const TextView*>(widget))
                if (text->visibleText() == wanted && WidgetView::isPresentTo(*text, window) &&
                    !text->size().isEmpty())
                    return true;
        return false;
    }

    /// Whether the top page draws anything but its background colour (text shows as dark pixels).
    bool drawsText() const {
        QWidget* window = shell->topView();
        if (!window)
            return false;
        const QImage image = window->grab().toImage();
        const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }

    /// Opens the demo shipped with the program from its tile and waits for its home page.
    void openDemo() {
        const QString demo = QStringLiteral("file://applications/demo");
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(demo) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(demo), Qt::LeftButton);
        ASSERT_TRUE(
            waitFor([this] { return showsText(QStringLiteral("Welcome to the VYN demo application.")); }));
    }

    /// Launches the application at `address` from its tile once it is connected.
    void launchFromTile(const QString& address) {
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
    }

    /// Removes the application at `address` as a user does: a long press on its tile, then Remove.
    void removeFromLauncher(const QString& address) {
        QWidget* tile = shell->launcher()->tileFor(address);
        ASSERT_NE(tile, nullptr);
        QTest::mousePress(tile, Qt::LeftButton);
        QTest::qWait(600);
        QTest::mouseRelease(tile, Qt::LeftButton);
        auto* remove = shell->launcher()->findChild<QPushButton*>(QStringLiteral("removeConfirm"));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) == nullptr; }));
    }

    /// Connects the application at `address` through the launcher's form. Answers the form while it stays
    /// open (a failure); the launcher deletes it once the application is connected.
    QPointer<AppFormWidget> connectThroughForm(const QString& address, const QString& name) {
        QPushButton* add = shell->launcher()->floatingButton();
        EXPECT_EQ(add->text().trimmed(), QStringLiteral("+  Add App"));
        QTest::mouseClick(add, Qt::LeftButton);
        AppFormWidget* form = shell->launcher()->connectForm();
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        form->addressField()->setText(address);
        form->nameField()->setText(name);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("connectButton")), Qt::LeftButton);
        const QPointer<AppFormWidget> open(form);
        waitFor([open] { return !open || !open->isBusy(); });
        return open;
    }

    test::TempRoot root;
    test::TempRoot site;
    test::FakeClock clock;
    PlatformFakes fakes;
    Database db;
    test::HttpServer server;
    std::unique_ptr<ApplicationShell> shell;
    /// The connection the System watches (made at start-up).
    FakeConnectivity* monitor = nullptr;
};

} // namespace vyn
