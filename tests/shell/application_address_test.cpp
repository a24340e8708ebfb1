// The program as a new user and an application author meet it: an application written in a folder
// opens from its address given at start, straight into its first page, reads its files beside its pages,
// shows the program's own picture on its missing pages, and views draw the application's own colours.

#include "shell/shell_fixture.h"

#include "datasources/http/http_model.h"
#include "event/event.h"
#include "helper/input_limits.h"
#include "helper/uri.h"
#include "log/log_recorder.h"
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
#include <QLabel>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

    /// Starts the program as `vyn ADDRESS` does: the address is asked for before the shell is up.
    void openAtStart(const QString& address) {
        shell = std::make_unique<ApplicationShell>(ApplicationShell::Options{false, {}});
        shell->resize(1000, 700);
        shell->show();
        shell->openAddress(address);
        QCoreApplication::processEvents();
        clock.advance(1000);
    }

    /// Starts the program with `address` (see `openAtStart`). Until the application's page is on top,
    /// the launcher beneath is never what the window shows.
    void startWith(const QString& address) {
        openAtStart(address);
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

    /// The HTTP source `id` of the top page, or null.
    static std::shared_ptr<HttpModel> sourceOnTop(const QString& id) {
        const auto& pages = NavigationManager::instance().pages();
        if (pages.empty() || !pages.back()->model)
            return nullptr;
        std::function<std::shared_ptr<HttpModel>(const WidgetModel&)> find =
            [&](const WidgetModel& model) -> std::shared_ptr<HttpModel> {
            for (const WidgetModel::Ptr& source : model.datasources())
                if (source->id() == id)
                    return std::dynamic_pointer_cast<HttpModel>(source);
            for (const WidgetModel::Ptr& child : model.children())
                if (auto found = find(*child))
                    return found;
            return nullptr;
        };
        return find(*pages.back()->model);
    }

    /// Clicks the button `id` of the top page once it is there.
    void click(const QString& id) {
        ButtonView* button = nullptr;
        ASSERT_TRUE(waitFor([&] { return (button = viewWith<ButtonView>(id)) != nullptr; }))
            << id.toStdString();
        settle();
        clock.advance(400);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
    }

    /// A JSON list of `count` rows of about a kilobyte each.
    static QByteArray rowsOf(int count) {
        QByteArray rows = "[";
        for (int i = 0; i < count; ++i)
            rows += (i ? "," : "") + QByteArray(R"({"n":)") + QByteArray::number(i) + R"(,"t":")" +
                    QByteArray(1000, 'x') + "\"}";
        return rows + "]";
    }

    static bool logged(const QString& text) {
        for (const LogEntry& entry : LogRecorder::instance()->entries())
            if (entry.message().contains(text))
                return true;
        return false;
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
    const std::shared_ptr<void> uninstall(nullptr,
                                          [](void*) { PlatformServices::setProgramControl(nullptr); });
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
    EXPECT_EQ(control.labels.last(), QStringLiteral("Vyn Markup Language 2.0.0"))
        << "the task switcher's too";
    settle();
}

// An address given at start that does not parse names no application: it showed its missing page, with no
// way back drawn on it. The launcher is shown instead, with a message that names the address.
TEST_F(ApplicationAddressTest, AnAddressThatDoesNotParseLeavesTheLauncherShownAndSaysWhy) {
    const QString address = QStringLiteral("http://[oops/app");
    openAtStart(address);
    ASSERT_TRUE(waitFor([this] { return shell->isMounted() && !shell->splash(); }));
    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(waitFor([&] { return snack->isVisible(); }));
    EXPECT_TRUE(snack->text().contains(address)) << snack->text().toStdString();
    settle();
    const auto& pages = NavigationManager::instance().pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.back()->kind, NavigationPage::Kind::Store);
    EXPECT_EQ(shell->topView(), shell->launcher());
    EXPECT_TRUE(logged(address));
}

// Files beside the pages answer a page's GET as a server would: their rows, or a failure with its status.
// Small ones at once, large ones from a worker; either way the source's events follow its answer.
TEST_F(ApplicationAddressTest, ALocalApplicationsFilesAnswerItsSourcesWithTheirStatus) {
    struct Case {
        const char* id;
        const char* file;
        QByteArray content;
        QString shown;
        QString message;
    };
    const QString missing =
        QUrl::fromLocalFile(folder + QStringLiteral("/missing.json")).toString(QUrl::FullyEncoded);
    const std::vector<Case> cases = {
        {"small", "small.json", rowsOf(3), QStringLiteral("200 3 success"), QStringLiteral("ok")},
        {"large", "large.json", rowsOf(600), QStringLiteral("200 600 success"), QStringLiteral("ok")},
        {"missing",
         "missing.json",
         {},
         QStringLiteral("404 0 fail"),
         QStringLiteral("Not Found: ") + missing},
        {"huge", "huge.json", rowsOf(1), QStringLiteral("413 0 fail"),
         QStringLiteral("The file is larger than the data limit")},
    };
    QString markup = QStringLiteral("<VYN><COLUMN>");
    for (const Case& c : cases) {
        if (!c.content.isEmpty())
            write(QString::fromLatin1(c.file), c.content);
        // Each event shows what its source held when it ran.
        markup += QStringLiteral(R"x(<GET id="%1" url="%2" autoexecute="true"
            onsuccess="set('%1_shown.value', '{%1.statuscode} {%1.rowcount} success')"
            onfail="set('%1_shown.value', '{%1.statuscode} {%1.rowcount} fail')"/>
            <TEXT id="%1_shown" value="waiting"/>)x")
                      .arg(QString::fromLatin1(c.id), QString::fromLatin1(c.file));
    }
    // Past the data limit, in a file that takes no room on the disk.
    ASSERT_TRUE(QFile::resize(QDir(folder).filePath(QStringLiteral("huge.json")),
                              InputLimits::kDefaultDataBytes + 1));
    write(QStringLiteral("main.xml"), (markup + QStringLiteral("</COLUMN></VYN>")).toUtf8());
    startWith(QUrl::fromLocalFile(folder).toString());

    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_TRUE(waitFor([&] { return showsText(c.shown); })) << c.id;
        const std::shared_ptr<HttpModel> source = sourceOnTop(id);
        ASSERT_TRUE(source) << c.id;
        EXPECT_EQ(source->statusmessage().value_or(QString()).toStdString(), c.message.toStdString()) << c.id;
    }
}

// A file of megabytes beside the pages is read behind the page, which goes on painting meanwhile; a page
// left while its file is read drops the answer, and the program goes on.
TEST_F(ApplicationAddressTest, ALargeFileIsReadBehindItsPageAndALeftPageDropsIt) {
    write(QStringLiteral("big.json"), rowsOf(4000));
    write(QStringLiteral("late.json"), rowsOf(400));
    write(QStringLiteral("main.xml"), R"x(<VYN><COLUMN><TEXT value="Home"/>
        <BUTTON id="reader" value="Reader" onclick="open('reader.xml')"/></COLUMN></VYN>)x");
    write(QStringLiteral("reader.xml"),
          R"x(<VYN><GET id="big" url="big.json"/><GET id="late" url="late.json"/>
        <COLUMN><TEXT id="rows" value="Rows {big.rowcount}"/>
        <BUTTON id="read" value="Read" onclick="big.start()"/>
        <BUTTON id="wait" value="Wait" onclick="late.start()"/></COLUMN></VYN>)x");
    startWith(QUrl::fromLocalFile(folder).toString());
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
    const auto openReader = [this] {
        click(QStringLiteral("reader"));
        ASSERT_TRUE(waitFor([this] { return viewWith<ButtonView>(QStringLiteral("read")) != nullptr; }));
    };

    openReader();
    const std::shared_ptr<HttpModel> big = sourceOnTop(QStringLiteral("big"));
    ASSERT_TRUE(big);
    click(QStringLiteral("read"));
    // Before the worker's answer is taken in, nothing of the file has reached the page.
    ASSERT_FALSE(big->response()) << "the file was read before the page could paint again";
    shell->grab();
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Rows 4000")); }));

    // The page is left while its file waits for the worker, held by the test until then.
    QSemaphore release;
    QSemaphore held;
    QtConcurrent::run(&Data::readerPool(), [&] {
        held.release();
        release.acquire();
    });
    held.acquire();
    auto freeWorker = qScopeGuard([&] { release.release(); });
    const std::shared_ptr<HttpModel> waiting = sourceOnTop(QStringLiteral("late"));
    ASSERT_TRUE(waiting);
    click(QStringLiteral("wait"));
    ASSERT_TRUE(waitFor([&] { return waiting->busy(); }));
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("Home")) && waiting->isDisposed(); }));
    release.release();
    freeWorker.dismiss();

    // The same worker reads the next file only once the left page's is answered.
    openReader();
    click(QStringLiteral("read"));
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Rows 4000")); }));
    EXPECT_FALSE(waiting->response()) << "the left page took the answer";
    EXPECT_FALSE(waiting->statuscode());
    EXPECT_EQ(waiting->rowcount(), 0);
}

// What a local application names as a page, a data file, a picture or its icon may be a pipe or a device
// rather than a file: a read of it would wait for a writer that never comes, or never end. Each is
// refused at once with the error a missing file gives, and the window goes on.
TEST_F(ApplicationAddressTest, ALocalApplicationsPipesAndDevicesAreRefusedAndTheWindowGoesOn) {
    const auto pipe = [this](const QString& name) {
        ASSERT_EQ(mkfifo(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0600), 0);
    };
    const auto device = [this](const QString& name) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QDir(folder).filePath(name)));
    };
    write(QStringLiteral("config.xml"),
          R"(<VYN><CONFIG><APPLICATION_NAME value="Odd"/><APP_ICON value="icon.png"/></CONFIG></VYN>)");
    pipe(QStringLiteral("icon.png"));
    QString markup = QStringLiteral(R"x(<VYN><COLUMN><TEXT value="Home"/>
        <BUTTON id="zeropage" value="Zero page" onclick="open('zero.xml')"/>
        <BUTTON id="pipepage" value="Pipe page" onclick="open('pipe.xml')"/>)x");
    for (const char* kind : {"zero", "pipe"}) {
        const QString id = QString::fromLatin1(kind);
        markup += QStringLiteral(R"x(<GET id="%1" url="%1.json" autoexecute="true"
            onfail="set('%1_shown.value', '{%1.statuscode} {%1.rowcount} fail')"/>
            <TEXT id="%1_shown" value="waiting"/>
            <IMAGE id="%1_image" url="%1.png" width="40" height="40"/>)x")
                      .arg(id);
        const std::function<void(const QString&)> make =
            id == QLatin1String("zero") ? std::function<void(const QString&)>(device) : pipe;
        for (const char* extension : {".json", ".png", ".xml"})
            make(id + QString::fromLatin1(extension));
    }
    write(QStringLiteral("main.xml"), (markup + QStringLiteral("</COLUMN></VYN>")).toUtf8());
    startWith(QUrl::fromLocalFile(folder).toString());

    for (const char* kind : {"zero", "pipe"}) {
        const QString id = QString::fromLatin1(kind);
        EXPECT_TRUE(waitFor([&] {
            const TextView* shown = viewWith<TextView>(id + QStringLiteral("_shown"));
            return shown && shown->visibleText() == QStringLiteral("404 0 fail");
        })) << kind;
        ImageView* image = nullptr;
        EXPECT_TRUE(waitFor([&] {
            image = viewWith<ImageView>(id + QStringLiteral("_image"));
            return image && !image->isLoading();
        })) << kind;
        EXPECT_FALSE(image && image->picture()) << kind;
    }
    EXPECT_TRUE(logged(QStringLiteral("zero.json is not a plain file")));
    EXPECT_TRUE(logged(QStringLiteral("pipe.json is not a plain file")));

    // A page that is no plain file is a missing page.
    for (const char* kind : {"zero", "pipe"}) {
        click(QString::fromLatin1(kind) + QStringLiteral("page"));
        EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Page Not Found")); })) << kind;
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); })) << kind;
    }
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
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"x(<VYN><COLUMN>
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
    EXPECT_TRUE(waitFor(
        [this] { return showsText(QStringLiteral("a failed")) && showsText(QStringLiteral("b failed")); }));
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
