// The program as a new user and an application author meet it: an application written in a folder
// opens from its address given at start, straight into its first page, reads its files beside its pages,
// shows the program's own picture on its missing pages, and views draw the application's own colours.

#include "shell/shell_fixture.h"

#include "event/event.h"
#include "helper/uri.h"
#include "navigation/navigation_manager.h"
#include "observable/color.h"
#include "splash/splash_widget.h"
#include "platform/picker_dialogs.h"
#include "support/one_file_picker.h"
#include "widgets/box/box_view.h"
#include "widgets/button/button_view.h"
#include "widgets/image/image_view.h"
#include "widgets/theme/theme_model.h"

#include <QImage>
#include <QTest>
#include <QUrl>

namespace vyn {
namespace {

class ApplicationAddressTest : public ShellTest {
protected:
    /// Writes `text` to `name` in the application's folder.
    void write(const QString& name, const QByteArray& text) {
        QDir().mkpath(folder);
        QFile out(QDir(folder).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    /// Starts the program as `vyn ADDRESS` does: the address is asked for before the shell is up. Until
    /// the application's page is on top, the launcher beneath is never what the window shows.
    void startWith(const QString& address) {
        shell = std::make_unique<ApplicationShell>(ApplicationShell::Options{false, {}});
        shell->resize(1000, 700);
        shell->show();
        shell->openAddress(address);
        QCoreApplication::processEvents();
        clock.advance(1000);
        ASSERT_TRUE(waitFor([this] {
            if (SplashWidget* splash = shell->splash()) {
                // Stacked above the page stack (later among the window's children).
                const QObjectList stacked = shell->children();
                QWidget* navigator =
                    shell->findChild<QWidget*>(QStringLiteral("navigator"), Qt::FindDirectChildrenOnly);
                EXPECT_TRUE(splash->isVisible());
                EXPECT_TRUE(!navigator || stacked.indexOf(splash) > stacked.indexOf(navigator))
                    << "the splash covers the launcher";
                return false;
            }
            const auto& pages = NavigationManager::instance().pages();
            EXPECT_TRUE(!pages.empty() && pages.back()->kind != NavigationPage::Kind::Store)
                << "the first thing shown after the splash is the application";
            return true;
        }));
    }

    test::TempRoot home;
    const QString folder = home.filePath(QStringLiteral("my app"));
};

TEST_F(ApplicationAddressTest, AFolderOpensFromItsAddressReadsItsFilesAndShowsTheMissingPagePicture) {
    write(QStringLiteral("config.xml"), R"(<VYN><CONFIG><APPLICATION_NAME value="Mine"/></CONFIG></VYN>)");
    write(QStringLiteral("people.json"), R"([{"name":"Ada"},{"name":"Bo"}])");
    write(QStringLiteral("main.xml"), R"x(<VYN title="People">
        <GET id="people" url="people.json" autoexecute="true"/>
        <TEXT id="first" value="Person {people.data.name}, of {people.rowcount}"/>
        <TIMER frequency="1000" enabled="true" action="set('this.enabled', 'false'); open('nowhere.xml')"/>
    </VYN>)x");
    const QString address = QUrl::fromLocalFile(folder).toString();
    ASSERT_TRUE(address.startsWith(QStringLiteral("file:///")));
    FakeProgramControl control;
    PlatformServices::setProgramControl(&control);
    const std::shared_ptr<void> uninstall(nullptr, [](void*) { PlatformServices::setProgramControl(nullptr); });
    startWith(address);

    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Person Ada, of 2")); }))
        << "rows of a file beside the page";
    EXPECT_EQ(shell->windowTitle(), QStringLiteral("People")) << "the page's title is the window's";
    // The launcher waits beneath the application.
    const auto& pages = NavigationManager::instance().pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.front()->kind, NavigationPage::Kind::Store);

    // A page the application does not have: the error page with the program's own picture.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Page Not Found")); }));
    const QImage shipped(QStringLiteral(":/assets/assets/images/404.png"));
    ASSERT_FALSE(shipped.isNull()) << "the picture is one of the program's resources";
    ImageView* picture = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const auto images = test::findViews<ImageView>(shell->topView());
        picture = images.empty() ? nullptr : images.front();
        return picture && picture->picture() && !picture->isLoading();
    }));
    EXPECT_EQ(picture->picture()->bitmap.size(), shipped.size());
    EXPECT_EQ(picture->choice().kind, ImageChoice::Kind::picture);
    // Drawn: the picture's ink shows where the view lies.
    settle();
    const QImage drawn = picture->grab().toImage();
    int ink = 0;
    for (int y = 0; y < drawn.height(); y += 2)
        for (int x = 0; x < drawn.width(); x += 2)
            if (const QColor c = drawn.pixelColor(x, y); std::abs(c.red() - 0x2B) < 12 &&
                                                         std::abs(c.green() - 0x67) < 12 &&
                                                         std::abs(c.blue() - 0x77) < 12)
                ++ink;
    EXPECT_GT(ink, 100);

    // Going back to the launcher gives the window the program's title again.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return NavigationManager::instance().pages().size() == 1; }));
    EXPECT_EQ(shell->windowTitle(), QStringLiteral("Vyn Markup Language 2.0.0"));
    ASSERT_FALSE(control.labels.isEmpty());
    EXPECT_EQ(control.labels.last(), QStringLiteral("Vyn Markup Language 2.0.0")) << "the task switcher's too";
    settle();
}

// A served page reaches no file of this machine: neither the folder of an open local application nor
// one under the applications folder, however its GET names them.
TEST_F(ApplicationAddressTest, AServedPageShowsNoLocalPictureButOneTheUserPicked) {
    const auto picture = [this](const QString& name, QColor color) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        const QString path = root.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString named = picture(QStringLiteral("named.png"), Qt::red);
    const QString picked = picture(QStringLiteral("picked.png"), Qt::blue);
    // A link to the named picture is the named picture.
    const QString link = root.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(named, link));
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"x(<VYN><COLUMN>
        <FILEPICKER id="fp"/>
        <BUTTON id="pick" value="Pick" onclick="fp.start()"/>
        <IMAGE id="named" url="file://%1" width="40" height="40"/>
        <IMAGE id="link" url="%2" width="40" height="40"/>
        <IMAGE id="picked" url="{fp.data.file}" width="40" height="40"/>
        </COLUMN></VYN>)x")
                                              .arg(named, QUrl::fromLocalFile(link).toString())
                                              .toUtf8());
    start();
    test::OneFilePicker pickers(picked);
    PickerDialogs::setInstance(&pickers);
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return viewWith<ButtonView>(QStringLiteral("pick")) != nullptr; }));
    settle();
    for (const char* id : {"named", "link"}) {
        const ImageView* image = viewWith<ImageView>(QString::fromLatin1(id));
        ASSERT_TRUE(image) << id;
        EXPECT_EQ(image->choice().kind, ImageChoice::Kind::placeholder) << id;
        EXPECT_FALSE(image->picture()) << id;
    }

    // Picked by the user, the file is the page's to show.
    ButtonView* pick = viewWith<ButtonView>(QStringLiteral("pick"));
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->shapeRect()->center().toPoint());
    ImageView* shown = nullptr;
    ASSERT_TRUE(waitFor([&] {
        shown = viewWith<ImageView>(QStringLiteral("picked"));
        return shown && shown->picture() && !shown->isLoading();
    }));
    EXPECT_EQ(shown->choice().kind, ImageChoice::Kind::picture);
    EXPECT_EQ(shown->picture()->bitmap.pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(viewWith<ImageView>(QStringLiteral("named"))->choice().kind, ImageChoice::Kind::placeholder)
        << "picking one file hands over no other";
    PickerDialogs::setInstance(nullptr);
}

TEST_F(ApplicationAddressTest, AServedApplicationsSourcesReadNoLocalFile) {
    write(QStringLiteral("people.json"), R"([{"name":"Ada"}])");
    QDir().mkpath(root.filePath(QStringLiteral("applications/mine")));
    QFile named(root.filePath(QStringLiteral("applications/mine/people.json")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write(R"([{"name":"Bo"}])");
    named.close();
    URI::addLocalFolder(folder);
    const QString local = QUrl::fromLocalFile(folder + QStringLiteral("/people.json")).toString();
    serve(QStringLiteral("app/main.xml"),
          QStringLiteral(R"x(<VYN><COLUMN>
        <GET id="a" url="%1" autoexecute="true" onfail="set('fa.value', 'a failed')"/>
        <GET id="b" url="file://mine/people.json" autoexecute="true"
             onfail="set('fb.value', 'b failed')"/>
        <TEXT id="fa" value=""/><TEXT id="fb" value=""/>
        <TEXT id="rows" value="Rows {a.rowcount}{b.rowcount} {a.data.name}{b.data.name}."/>
        </COLUMN></VYN>)x")
              .arg(local)
              .toUtf8());
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    EXPECT_TRUE(waitFor([this] {
        return showsText(QStringLiteral("a failed")) && showsText(QStringLiteral("b failed"));
    }));
    const TextView* rows = viewWith<TextView>(QStringLiteral("rows"));
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->visibleText().contains(QStringLiteral("Ada"))) << rows->visibleText().toStdString();
    EXPECT_FALSE(rows->visibleText().contains(QStringLiteral("Bo"))) << rows->visibleText().toStdString();
    URI::removeLocalFolder(folder);
}

TEST_F(ApplicationAddressTest, ViewsDrawTheApplicationsOwnColours) {
    serve(QStringLiteral("app/config.xml"),
          R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/><COLOR_SCHEME value="#B3261E"/></CONFIG></VYN>)");
    serve(QStringLiteral("app/main.xml"), R"(<VYN><COLUMN>
        <BOX id="framed" width="80" height="80" border="all" borderwidth="8" color="#FFFFFF"/>
        <TEXT id="role" value="{THEME.oninversesurface}"/></COLUMN></VYN>)");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    BoxView* framed = nullptr;
    ASSERT_TRUE(waitFor([&] { return (framed = viewWith<BoxView>(QStringLiteral("framed"))) != nullptr; }));
    settle();
    const std::optional<QString> role = System::instance().theme()->role(QStringLiteral("oninversesurface"));
    ASSERT_TRUE(role);
    const std::optional<quint32> own = ColorHelper::toColor(*role);
    ASSERT_TRUE(own) << role->toStdString();
    // A border without a colour of its own takes the application's role, not a built-in scheme's.
    const QColor drawn = framed->grab().toImage().pixelColor(3, 40);
    EXPECT_EQ(drawn, QColor::fromRgba(*own)) << drawn.name().toStdString() << " " << role->toStdString();
    EXPECT_NE(drawn, QColor(0xF4, 0xEF, 0xF4));
}

} // namespace
} // namespace vyn
