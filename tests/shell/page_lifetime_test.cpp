// Pages of a served application opened and left again through the whole program: whatever a page holds,
// leaving it takes its views down while the page's model is still there, and the program goes on.

#include "shell/shell_fixture.h"

#include "navigation/navigation_manager.h"
#include "platform/picker_dialog.h"
#include "platform/picker_dialogs.h"
#include "support/media_clip.h"
#include "support/view_host.h"
#include "widgets/button/button_view.h"
#include "widgets/drawer/drawer_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/input/input_view.h"
#include "widgets/map/map_model.h"
#include "widgets/modal/modal_manager_view.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_view.h"
#include "widgets/video/video_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <coroutine>
#include <functional>
#include <typeinfo>
#include <utility>

namespace vyn {
namespace {

/// A file dialog that stays open until `answer`, then picks `path`.
class HeldFilePicker final : public IPickerDialogs {
public:
    // The three pickers other than the file one finish at once with no value, so a caller never
    // waits on them; only a file pick can be held open.
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest) override { co_return std::nullopt; }
    // The coroutine stops at Held until answer() resumes it, so the caller's own wait lasts as
    // long as the test wants. The list passed in is ignored, and `path` is returned without
    // checking that such a file exists.
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override {
        co_await Held{*this};
        // A copy: the answer is moved out, and the next pick picks the same file.
        std::optional<QString> picked = path;
        co_return picked;
    }
    // True from the moment a pick has suspended until answer() empties the handle. Tests wait for
    // this before they call answer(), because resuming an empty handle is undefined behaviour.
    bool open() const { return bool(m_waiting); }
    /// Picks `path` in the open dialog: the pick goes on before this returns, up to its first wait.
    void answer() { std::exchange(m_waiting, {}).resume(); }

    // Read when the pick is answered, not when it is opened, so a test may set it at any time
    // before answer().
    QString path;

private:
    // Awaiter that hands the suspended coroutine's handle to the picker. It lives in the
    // coroutine's frame during the wait and refers back to the picker, which therefore has to
    // outlive the pick.
    struct Held {
        HeldFilePicker& picker;
        // Suspends in every case, even with `path` already set, so a pick cannot finish before the
        // test answers it.
        bool await_ready() const noexcept { return false; }
        // There is room for one handle, so one pick may wait at a time: a second one started
        // before answer() would replace the first, which then could not be resumed.
        void await_suspend(std::coroutine_handle<> handle) { picker.m_waiting = handle; }
        void await_resume() const noexcept {}
    };
    // A plain handle that owns nothing. answer() empties it before resuming, so that a new pick
    // begun by the resumed code can store its own handle without losing it afterwards.
    std::coroutine_handle<> m_waiting;
};

// The helpers build on one another: openServedApp() records the page count in `home`, and
// leaveWith() takes the return to that count as proof that the page is gone. A test that gets to
// its first page in another way has to set `home` itself.
class PageLifetimeTest : public ShellTest {
protected:
    /// Connects the served application and opens its home page, which has a button per page to open.
    void openServedApp() {
        // The application's pages have to be served before this point, since the home page is
        // loaded further down.
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        // The tile appears some time after the form was sent. Clicking without this wait would
        // hand a null widget to QTest.
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
        // Counted only once the home page shows, so the number includes it and whatever lies below
        // it. One page opened from here makes the count home + 1.
        home = NavigationManager::instance().pages().size();
    }

    /// Presses the home page's button `id` and waits for the page it opens to show `shown`.
    void openFromHome(const QString& id, const QString& shown) {
        // Looked up by id at each call instead of being kept, so a test can call this again after
        // pages have come and gone.
        ButtonView* button = viewWith<ButtonView>(id);
        ASSERT_TRUE(button) << id.toStdString();
        // A button ignores a second press within 300 ms.
        clock.advance(400);
        // The click goes to the middle of the button's drawn shape, in the button's own
        // coordinates; the widget may be larger than that shape. shapeRect() is dereferenced, so
        // the button must have been laid out.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        ASSERT_TRUE(waitFor([&] { return showsText(shown); })) << id.toStdString();
        settle();
        // What a user sees: the page is painted.
        shell->grab();
    }

    /// Leaves the top page with `key` and waits for the home page to show again.
    void leaveWith(Qt::Key key) {
        QTest::keyClick(shell.get(), key);
        // Compared for equality, so a key that closed the home page as well would fail here
        // instead of passing as "at least one page left".
        ASSERT_TRUE(waitFor([this] { return NavigationManager::instance().pages().size() == home; }));
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
        settle();
        // Painting once more after the page has gone makes the remaining views draw themselves,
        // which would bring out a view that still relies on something the page took with it.
        shell->grab();
    }
    /// Serves a home page whose button "picker" opens a page with the file picker "fp", `shown` and a
    /// button "pick" that starts the picker.
    void servePickerPages(const QByteArray& shown) {
        // `shown` is placed between the title and the button, and may bind to the picker through
        // its id, for example {fp.data.name}. The id "fp" and the button's fp.start() have to stay
        // in step.
        serve(QStringLiteral("app/picker.xml"),
              R"X(<VYN><FILEPICKER id="fp"/><COLUMN><TEXT value="Page picker"/>)X" + shown +
                  R"X(<BUTTON id="pick" value="Pick" onclick="fp.start()"/></COLUMN></VYN>)X");
        serve(
            QStringLiteral("app/main.xml"),
            R"X(<VYN><COLUMN><TEXT value="Home"/><BUTTON id="picker" value="Picker" onclick="open('picker.xml')"/>)X"
            R"X(</COLUMN></VYN>)X");
    }
    /// The program's file dialog that shows, or null.
    static QFileDialog* shownFileDialog() {
        // Qt lists hidden top-level widgets too, so a dialog that was closed but not yet deleted
        // would be found without the visibility check.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    /// Presses the page's button `id` and answers the file dialog it opens, or null.
    QFileDialog* fileDialogOpenedBy(const QString& id) {
        ButtonView* button = viewWith<ButtonView>(id);
        if (!button)
            return nullptr;
        clock.advance(400);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        // The result of the wait is not needed: after a timeout the lookup below simply returns
        // null, which the callers assert on.
        waitFor([] { return shownFileDialog() != nullptr; });
        return shownFileDialog();
    }
    /// Picks `path` in `dialog` as a user does, typing it into the dialog's name field and opening it
    /// (choosing a file only fills that field while the field does not have the keyboard).
    void pickIn(QFileDialog* dialog, const QString& path) {
        // This is the object name Qt gives the name field in its own, non-native file dialog. A
        // native platform dialog has no such child widget, and the ASSERT would stop the test
        // here.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        // Confirms that the typed text was understood as exactly this one file before accepting.
        // The dialog reports absolute paths, so `path` has to be absolute as well.
        ASSERT_EQ(dialog->selectedFiles(), QStringList{path});
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs with its checks.
        static_cast<QDialog*>(dialog)->accept();
        // The file dialog may refuse to close, for instance when the name does not exist, so its
        // disappearance is the sign that the pick was taken.
        ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); })) << "the dialog kept the pick";
    }

    // Number of pages open while the home page is on top; 0 until a test has reached that page.
    size_t home = 0;
};

// Each element gets a page of its own and is opened twice, left once with Escape and once with
// Back. The second opening shows whether the first departure left something behind that disturbs a
// new page.
TEST_F(PageLifetimeTest, PagesWithViewsThatListenToThePageAreLeftAndOpenedAgain) {
    // `name` does four jobs: id and label of the home page's button, file name of the page, and
    // the text waited for. It must therefore be unique among the cases and fit in an id and an
    // address.
    struct Case {
        const char* name;
        const char* markup;
    };
    const Case cases[] = {
        {"table", R"X(<TABLE id="t" data="rows" height="200">
            <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"},
        {"list", R"X(<LIST id="l" data="rows" height="200"><ITEM id="i" height="30">
            <TEXT value="{i.data.name}"/></ITEM></LIST>)X"},
        {"grid", R"X(<GRID id="g" data="rows" height="200"><ITEM id="i" width="90" height="40">
            <TEXT value="{i.data.name}"/></ITEM></GRID>)X"},
        {"menu", R"X(<MENU id="m" height="200"><ITEM title="Tile"/></MENU>)X"},
        {"scroller", R"X(<SCROLLER id="s" height="200"><TEXT value="Scrolled"/></SCROLLER>)X"},
        {"tree", R"X(<TREEVIEW id="tr" height="120"><NODE id="n" label="Node"/></TREEVIEW>)X"},
        {"tabs", R"X(<TABVIEW id="tv" height="200"/>)X"},
        {"tooltip",
         R"X(<BOX><TEXT value="a"/><TOOLTIP openMethod="tap"><TEXT value="tip"/></TOOLTIP></BOX>)X"},
    };
    // Every page declares the source "rows" on this file, including pages whose element takes no
    // data, so that the page template stays the same for all cases.
    serve(QStringLiteral("app/rows.json"), R"X([{"name":"Ada"},{"name":"Bo"}])X");
    QByteArray buttons;
    for (const Case& c : cases) {
        // arg() replaces every %1 at once: for "table" this gives a button with id and label
        // "table" whose click runs open('table.xml').
        buttons +=
            QStringLiteral(R"X(<BUTTON id="%1" value="%1" onclick="open('%1.xml')"/>)X").arg(c.name).toUtf8();
        // The first literal is wrapped in a QByteArray because two plain C strings cannot be
        // joined with +. For "list" the page's text becomes "Page list", which the loop below
        // waits for.
        serve(QStringLiteral("app/%1.xml").arg(c.name),
              QByteArray(R"X(<VYN><GET id="rows" url="rows.json" autoexecute="true"/><COLUMN>
                  <TEXT value="Page )X") +
                  c.name + "\"/>" + c.markup + "</COLUMN></VYN>");
    }
    serve(QStringLiteral("app/main.xml"),
          "<VYN><TEXT value=\"Home\"/><COLUMN>" + buttons + "</COLUMN></VYN>");
    openServedApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = QStringLiteral("Page ") + QString::fromLatin1(c.name);
        openFromHome(QString::fromLatin1(c.name), shown);
        leaveWith(Qt::Key_Escape);
        openFromHome(QString::fromLatin1(c.name), shown);
        leaveWith(Qt::Key_Back);
    }
}

// Order matters in each round: open the page, see its request arrive, leave, and only then release
// the answer. Released any earlier, the answer would reach a page that is still there and the test
// would prove nothing.
TEST_F(PageLifetimeTest, PagesLeftWhileTheirAnswersAreOnTheWayTakeThemAndGoOn) {
    // Each page asks the server for what it shows, and the server holds the answer until the page was
    // left: the answer then reaches a source, a view or a cache whose page is gone.
    struct Case {
        const char* name;
        const char* markup;
        // The path whose requests are counted to know that the page has really asked. It has to
        // match a scripted path exactly.
        const char* asked;
        /// Answered once, it is taken from a cache the next time.
        bool cached = false;
    };
    // Some paths follow from the data: order 1 fills {id} in the subquery and gives lines/1.json,
    // and the map at zoom 1 asks for 1/0/0.png among its tiles.
    const Case cases[] = {
        {"table", R"X(<GET id="rows" url="held/rows.json" autoexecute="true"/>
            <TABLE id="t" data="rows" height="200"><TH><TD><TEXT value="Name"/></TD></TH>
            <TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X",
         "/app/held/rows.json"},
        {"subquery", R"X(<GET id="orders" url="orders.json" autoexecute="true">
            <SUBQUERY target="lines"><GET id="lines" url="held/lines/{id}.json"/></SUBQUERY></GET>
            <LIST id="l" data="orders" height="120"><ITEM id="o" height="30">
            <TEXT value="Order {o.data.id}"/></ITEM></LIST>)X",
         "/app/held/lines/1.json"},
        {"select", R"X(<GET id="sizes" url="held/sizes.json" autoexecute="true"/>
            <SELECT id="size" data="sizes"><OPTION value="{data.code}" label="{data.name}"/></SELECT>)X",
         "/app/held/sizes.json"},
        {"chart", R"X(<GET id="sales" url="held/sales.json" autoexecute="true"/>
            <CHART id="chart" height="240"><SERIES id="s" type="bar" data="sales" x="{data.m}" y="{data.n}"/>
            </CHART>)X",
         "/app/held/sales.json"},
        {"image", R"X(<IMAGE id="picture" url="held/picture.png" width="40" height="40"/>)X",
         "/app/held/picture.png", true},
        {"map", R"X(<MAP id="map" zoom="1" latitude="0" longitude="0" width="300" height="200">
            <LAYER url="TILES"/></MAP>)X",
         "/app/held/tiles/1/0/0.png", true},
    };
    // Takes the response by value and returns it marked, so the shared `image` below can be held
    // for several addresses without being changed.
    const auto held = [](test::HttpResponse response) {
        response.hold = true;
        return response;
    };
    const auto image = test::HttpResponse::text(pngOf(Qt::darkCyan), 200, "image/png");
    // A single row of one field would be narrowed to that field's value: these rows have two.
    server.script(QStringLiteral("/app/held/rows.json"),
                  held(test::HttpResponse::json(R"([{"name":"Ada","age":36}])")));
    server.script(QStringLiteral("/app/held/lines/1.json"),
                  held(test::HttpResponse::json(R"([{"n":"1a","q":2}])")));
    server.script(QStringLiteral("/app/held/sizes.json"),
                  held(test::HttpResponse::json(R"([{"code":"s","name":"Small"}])")));
    server.script(QStringLiteral("/app/held/sales.json"),
                  held(test::HttpResponse::json(R"([{"m":"Jan","n":3}])")));
    server.script(QStringLiteral("/app/held/picture.png"), held(image));
    // At zoom 1 the world is 2 by 2 tiles, so x and y run over 0 and 1 and four addresses are
    // scripted. Whichever of them the map asks for is held like the others.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            server.script(QStringLiteral("/app/held/tiles/1/%1/%2.png").arg(x).arg(y), held(image));
    // Served without a hold: the subquery needs the order's id before it can ask for the lines,
    // and it is the request for the lines that should be on its way.
    serve(QStringLiteral("app/orders.json"), R"X([{"id":1,"name":"First"}])X");
    // The layer's address keeps its braces: the map fills them in for each tile.
    const QByteArray tiles =
        QStringLiteral("http://127.0.0.1:%1/app/held/tiles/{z}/{x}/{y}.png").arg(server.port()).toUtf8();
    QByteArray buttons;
    for (const Case& c : cases) {
        buttons +=
            QStringLiteral(R"X(<BUTTON id="%1" value="%1" onclick="open('%1.xml')"/>)X").arg(c.name).toUtf8();
        // The page's id is the name plus "page", such as "mappage", so it does not collide with
        // the MAP whose id is "map". Markup without the TILES placeholder passes through replace()
        // unchanged.
        serve(QStringLiteral("app/%1.xml").arg(c.name),
              QByteArray("<VYN id=\"") + c.name + "page\">" + QByteArray(c.markup).replace("TILES", tiles) +
                  R"X(<TEXT value="Page )X" + c.name + "\"/></VYN>");
    }
    serve(QStringLiteral("app/main.xml"),
          "<VYN><TEXT value=\"Home\"/><COLUMN>" + buttons + "</COLUMN></VYN>");
    openServedApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString asked = QString::fromLatin1(c.asked);
        // Escape comes first on purpose: the wait below counts on the first round being the one
        // that asks the server for the cached cases.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
            SCOPED_TRACE(key == Qt::Key_Escape ? "escape" : "back");
            // Requests add up over the rounds, so the wait compares with the count before opening:
            // for an uncached case the first round may go from 0 to 1 and the second from 1 to 2.
            const qsizetype before = server.requestsTo(asked).size();
            openFromHome(QString::fromLatin1(c.name), QStringLiteral("Page ") + QString::fromLatin1(c.name));
            // A cached case opened for the second time sends no request, and waiting for one would
            // only time out. In the other rounds the wait makes sure that an answer is outstanding
            // when the page is left.
            if (key == Qt::Key_Escape || !c.cached)
                ASSERT_TRUE(waitFor([&] { return server.requestsTo(asked).size() > before; }));
            leaveWith(key);
            // The page is gone by now, so the held answers arrive with nobody left to show them.
            // The settle and the paint that follow give them the chance to do harm before the
            // checks.
            server.release();
            settle();
            shell->grab();
            // A late answer must neither bring the page back nor close the home page.
            ASSERT_EQ(NavigationManager::instance().pages().size(), home);
            ASSERT_TRUE(showsText(QStringLiteral("Home")));
        }
    }
}

// The picture is judged by the colours on the painted page, so the test covers the whole way from
// the served clip to the screen and not just the player's state.
TEST_F(PageLifetimeTest, AVideoPageLeftAndOpenedAgainShowsItsPictureAndPlays) {
    // Written into the folder the server serves, which makes the same file available as
    // /app/bars.avi.
    const QString clip = QDir(site.path()).filePath(QStringLiteral("app/bars.avi"));
    QDir().mkpath(QFileInfo(clip).path());
    // A problem in making the clip comes back as text, so comparing the result prints the reason
    // when it fails.
    ASSERT_EQ(test::makeBarsClip(clip, 2), QString());
    serve(QStringLiteral("app/video.xml"), QStringLiteral(R"X(<VYN><COLUMN><TEXT value="Page video"/>
              <VIDEO id="clip" url="%1" width="160" height="120"/>
              <BUTTON id="play" value="Play" onclick="clip.play()"/></COLUMN></VYN>)X")
                                               .arg(server.url(QStringLiteral("/app/bars.avi")).toString())
                                               .toUtf8());
    serve(
        QStringLiteral("app/main.xml"),
        R"X(<VYN><COLUMN><TEXT value="Home"/><BUTTON id="video" value="Video" onclick="open('video.xml')"/>)X"
        R"X(</COLUMN></VYN>)X");
    openServedApp();
    // Looked up at each use, because the second opening has a view of its own and a pointer kept
    // from the first would dangle.
    const auto video = [this] { return viewWith<VideoView>(QStringLiteral("clip")); };
    // The colour the page shows at `fraction` of the picture's width, 20 pixels down.
    const auto shownAt = [&](double fraction) {
        // Until there is a view with a picture the colour is invalid. near() rejects that, so the
        // waits below keep polling instead of failing or reading through a null pointer.
        VideoView* view = video();
        if (!view || !view->pictureRect())
            return QColor();
        // The sample is taken relative to the picture, not the view, so bands beside the picture
        // do not shift it. If the picture fills the 160 pixels, fraction 0.03 lies 4.8 pixels in
        // and 0.2 lies 32 pixels in.
        const QRectF picture = *view->pictureRect();
        const QImage image = shell->topView()->grab().toImage();
        return image.pixelColor(view->mapTo(
            shell->topView(), (picture.topLeft() + QPointF(picture.width() * fraction, 20)).toPoint()));
    };
    const auto near = [](const QColor& a, const QColor& b) {
        // The differences of the three channels are added and may reach 60, which leaves room for
        // what video coding does to colours. White and yellow differ by 255 in blue alone, so they
        // cannot be mistaken for each other.
        return a.isValid() && std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                      std::abs(a.blue() - b.blue()) <=
                                  60;
    };
    const QColor white(255, 255, 255), yellow(255, 255, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        openFromHome(QStringLiteral("video"), QStringLiteral("Page video"));
        // The first frame: its white bar at the picture's left edge, its yellow one next to it.
        ASSERT_TRUE(waitFor([&] { return near(shownAt(0.03), white) && near(shownAt(0.2), yellow); }))
            << shownAt(0.03).name().toStdString() << ' ' << shownAt(0.2).name().toStdString();
        // Opening the page shows the first frame without starting the clip. The player can be
        // dereferenced here because its picture has just been seen.
        EXPECT_FALSE(video()->player()->isPlaying());
        // Played from an event, the bars move left: the yellow one reaches the left edge.
        ButtonView* play = viewWith<ButtonView>(QStringLiteral("play"));
        ASSERT_TRUE(play);
        clock.advance(400);
        QTest::mouseClick(play, Qt::LeftButton, {}, play->shapeRect()->center().toPoint());
        // The same spot was white before the click, so yellow there can only come from later
        // frames.
        EXPECT_TRUE(waitFor([&] { return near(shownAt(0.03), yellow); }))
            << shownAt(0.03).name().toStdString();
        // Left without stopping the clip first, so taking the page down has to cope with a player
        // that was started.
        leaveWith(Qt::Key_Escape);
    }
}

// In contrast to the calendar in the next test, the file dialog stays open when its page goes, and
// its answer then has no page to go to.
TEST_F(PageLifetimeTest, AFilePickedAfterItsPageWasLeftIsDroppedAndTheProgramGoesOn) {
    // The program's own file dialog, as the desktop program installs it.
    SystemPickerDialogs pickers;
    // Only a pointer is installed, so it must be withdrawn before `pickers` is destroyed. The
    // guard is declared after it and therefore runs first, also when an ASSERT ends the test
    // early.
    PickerDialogs::setInstance(&pickers);
    const auto restore = qScopeGuard([] { PickerDialogs::setInstance(nullptr); });
    serve(QStringLiteral("notes.txt"), "some notes");
    const QString notes = QDir(site.path()).filePath(QStringLiteral("notes.txt"));
    servePickerPages(R"X(<TEXT value="Picked {fp.data.name}"/>)X");
    openServedApp();
    openFromHome(QStringLiteral("picker"), QStringLiteral("Page picker"));
    QFileDialog* dialog = fileDialogOpenedBy(QStringLiteral("pick"));
    ASSERT_TRUE(dialog);
    // The user leaves the page while the picker is still open, then picks a file in it.
    leaveWith(Qt::Key_Escape);
    // Lets whatever the departure scheduled within five seconds of the test's clock come due; the
    // same dialog must still be open after that.
    clock.advance(5000);
    settle();
    ASSERT_EQ(shownFileDialog(), dialog);
    pickIn(dialog, notes);
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("Home")));
    // The page opens again and picks as before.
    openFromHome(QStringLiteral("picker"), QStringLiteral("Page picker"));
    // A new dialog, opened by the new page; the pointer to the first one is not used again.
    dialog = fileDialogOpenedBy(QStringLiteral("pick"));
    ASSERT_TRUE(dialog);
    pickIn(dialog, notes);
    // The page's text is bound to the picker's data, so the file name appearing proves that the
    // pick reached the reopened page.
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Picked notes.txt")); }));
}

TEST_F(PageLifetimeTest, ADateDialogClosesWithThePageThatOpenedIt) {
    SystemPickerDialogs pickers;
    PickerDialogs::setInstance(&pickers);
    const auto restore = qScopeGuard([] { PickerDialogs::setInstance(nullptr); });
    // The date dialog is recognised by the calendar widget inside it, as other dialogs could be
    // open too. The explicit return type is needed because the lambda returns both a dialog and
    // nullptr.
    const auto shownCalendar = []() -> QDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->isVisible() && dialog->findChild<QCalendarWidget*>())
                return dialog;
        return nullptr;
    };
    serve(QStringLiteral("app/day.xml"),
          R"X(<VYN><COLUMN><TEXT value="Page day"/><DATEPICKER id="dp"/><TEXT value="Day {dp.value}"/>)X"
          R"X(<BUTTON id="pick" value="Pick" onclick="dp.start()"/></COLUMN></VYN>)X");
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN><COLUMN><TEXT value="Home"/><BUTTON id="day" value="Day" onclick="open('day.xml')"/>)X"
          R"X(</COLUMN></VYN>)X");
    openServedApp();
    // Returns null both when the page has no button "pick" and when no calendar appears in time;
    // the callers assert on the result.
    const auto openCalendar = [&]() -> QDialog* {
        ButtonView* button = viewWith<ButtonView>(QStringLiteral("pick"));
        if (!button)
            return nullptr;
        clock.advance(400);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        waitFor([&] { return shownCalendar() != nullptr; });
        return shownCalendar();
    };
    openFromHome(QStringLiteral("day"), QStringLiteral("Page day"));
    ASSERT_TRUE(openCalendar());
    // The page is left (a timer's back, say) while its calendar is open: the calendar goes with it.
    leaveWith(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return shownCalendar() == nullptr; }))
        << "the calendar stood over the home page";
    // The page opens again and picks as before.
    openFromHome(QStringLiteral("day"), QStringLiteral("Page day"));
    QDialog* dialog = openCalendar();
    ASSERT_TRUE(dialog);
    // The date is set on the calendar and then accepted, as with the dialog's own button. 7 March
    // 2024 shows as 3/7/2024: month first, without leading zeros.
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 3, 7));
    dialog->accept();
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("Day 3/7/2024")); }));
}

// Uses the held picker in place of a real dialog, because the test has to look at the page at the
// very moment the pick has been answered and the file is not yet read.
TEST_F(PageLifetimeTest, APickedFileIsReadWhileThePageGoesOnAndDroppedWhenThePageWasLeft) {
    HeldFilePicker pickers;
    PickerDialogs::setInstance(&pickers);
    const auto restore = qScopeGuard([] { PickerDialogs::setInstance(nullptr); });
    // Large enough that reading it whole, as the page shows its text, takes a noticeable while.
    const QByteArray content = "first line\n" + QByteArray(2 * 1024 * 1024, 'a');
    serve(QStringLiteral("big.txt"), content);
    // The picker hands over a path on disk, not an address, so it points into the folder that
    // serve() writes to.
    pickers.path = QDir(site.path()).filePath(QStringLiteral("big.txt"));
    servePickerPages(R"X(<TEXT id="body" value="{fp.data.text}"/>)X");
    openServedApp();
    // Opens the page and presses the button, then returns once the picker is waiting. It returns a
    // bool instead of asserting, since a fatal assertion is only allowed in a function returning
    // void.
    const auto pick = [&] {
        openFromHome(QStringLiteral("picker"), QStringLiteral("Page picker"));
        ButtonView* button = viewWith<ButtonView>(QStringLiteral("pick"));
        clock.advance(400);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        return waitFor([&] { return pickers.open(); });
    };
    // Gives an empty string while the view, its model or its value is not there, so "nothing shown
    // yet" needs no separate check. The cast relies on "body" being a TEXT element.
    const auto shownText = [&] {
        TextView* body = viewWith<TextView>(QStringLiteral("body"));
        const auto* model = body ? static_cast<TextModel*>(body->model()) : nullptr;
        return model ? model->value().value_or(QString()) : QString();
    };

    // The file is read behind the page: the pick hands it over and the page goes on painting.
    ASSERT_TRUE(pick());
    // answer() runs the program's code up to its next wait and then returns. If the file were read
    // in that stretch, the text would already be set at the check below.
    pickers.answer();
    EXPECT_TRUE(shownText().isEmpty()) << "the file was read before the page could paint again";
    shell->grab();
    // Now the event loop runs and the finished text can reach the page.
    ASSERT_TRUE(waitFor([&] { return !shownText().isEmpty(); }));
    // Compared as a flag: a failure must not print megabytes.
    EXPECT_TRUE(shownText() == QString::fromLatin1(content));

    // The page is left while its file is read: the text is dropped with the page, and the program goes on.
    leaveWith(Qt::Key_Escape);
    ASSERT_TRUE(pick());
    pickers.answer();
    // Left directly after the answer, without waiting for the text, so that the reading is still
    // under way when the page goes.
    leaveWith(Qt::Key_Escape);
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("Home")));
    // A third pick on a new page shows that the dropped reading neither blocks later ones nor
    // delivers its text in their place.
    ASSERT_TRUE(pick());
    pickers.answer();
    EXPECT_TRUE(waitFor([&] { return shownText() == QString::fromLatin1(content); }));
}

// Two videos point to the same clip on disk: "named" gives its address in the markup, "picked"
// takes it from the file picker. Only the second may get a player.
TEST_F(PageLifetimeTest, AServedPagePlaysOnlyTheLocalVideoItsUserPicked) {
    SystemPickerDialogs pickers;
    PickerDialogs::setInstance(&pickers);
    const auto restore = qScopeGuard([] { PickerDialogs::setInstance(nullptr); });
    // A clip on this machine, outside what the server serves.
    const QString clip = root.filePath(QStringLiteral("private/bars.avi"));
    QDir().mkpath(QFileInfo(clip).path());
    ASSERT_EQ(test::makeBarsClip(clip, 2), QString());
    // {fp.data.file} has no file behind it until a pick was made, so "picked" has nothing to play
    // when the page opens.
    serve(QStringLiteral("app/video.xml"),
          QStringLiteral(R"X(<VYN><FILEPICKER id="fp"/><COLUMN><TEXT value="Page video"/>
              <BUTTON id="pick" value="Pick" onclick="fp.start()"/>
              <VIDEO id="named" url="%1" width="160" height="120"/>
              <VIDEO id="picked" url="{fp.data.file}" width="160" height="120"/></COLUMN></VYN>)X")
              .arg(QUrl::fromLocalFile(clip).toString())
              .toUtf8());
    serve(
        QStringLiteral("app/main.xml"),
        R"X(<VYN><COLUMN><TEXT value="Home"/><BUTTON id="video" value="Video" onclick="open('video.xml')"/>)X"
        R"X(</COLUMN></VYN>)X");
    openServedApp();
    openFromHome(QStringLiteral("video"), QStringLiteral("Page video"));
    // The pointer can be kept to the end of the test because the page is not left.
    VideoView* named = viewWith<VideoView>(QStringLiteral("named"));
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->player()) << "the page named a file the user never handed over";

    QFileDialog* dialog = fileDialogOpenedBy(QStringLiteral("pick"));
    ASSERT_TRUE(dialog);
    pickIn(dialog, clip);
    const auto picked = [this] { return viewWith<VideoView>(QStringLiteral("picked")); };
    // Waits for an initialized player, not just for one that exists, which means the clip could
    // actually be opened.
    EXPECT_TRUE(waitFor([&] {
        return picked() && picked()->player() && picked()->player()->isInitialized();
    })) << "the file the user picked plays";
    // Checked again after the pick: handing the file over through the picker does not give a
    // player to the element that merely named it, although it is the same file.
    EXPECT_FALSE(named->player());
}

/// A page holding every kind of element of the framework, the forms, the collections, the panels, the
/// media, the charts and the map.
const char* const kEveryElement = R"X(<VYN id="every" key="every" title="Every element">
  <GET id="rows" url="rows.json" autoexecute="true"/>
  <DRAWER side="left" id="side" size="220">
    <COLUMN><TEXT value="In the drawer"/><BUTTON id="drawerback" value="Back" onclick="back()"/></COLUMN>
  </DRAWER>
  <HEADER height="40"><TEXT value="Every element"/></HEADER>
  <MODAL id="win" width="240" height="140"><TEXT value="In the window"/></MODAL>
  <BUSY visible="false"/>
  <SCROLLER id="page">
    <COLUMN>
      <ROW>
        <BUTTON id="leave" value="Leave" onclick="back()"/>
        <BUTTON id="openwindow" value="Window" onclick="win.open()"/>
        <BUTTON id="opendrawer" value="Drawer" onclick="side.open()"/>
        <BUTTON id="play" value="Play" onclick="banner.animate()"/>
        <POPOVER id="more" label="More"><ITEM label="One"/></POPOVER>
      </ROW>
      <BOX id="tipped"><TEXT id="tiptext" value="Tap for a tip"/><TOOLTIP openMethod="tap"><TEXT value="The tip"/></TOOLTIP></BOX>
      <TEXT value="Labelled"><TOOLTIP label="A labelled tip"/></TEXT>
      <SCROLLER id="formscroll" height="160">
        <FORM id="survey">
          <INPUT id="answer" hint="Answer"/>
          <SELECT id="size" value="m"><OPTION value="s"/><OPTION value="m"/></SELECT>
          <TYPEAHEAD id="fruit"><OPTION value="a">Apple</OPTION></TYPEAHEAD>
          <CHECKBOX id="colours"><OPTION value="red"/></CHECKBOX>
          <RADIO id="speed"><OPTION value="slow"/></RADIO>
          <SWITCH id="on"/>
          <SLIDER id="volume" value="3" maximum="10"/>
          <DATEPICKER id="day"/>
          <FILEPICKER id="file"/>
          <EDITOR id="code" value="text" height="40"/>
          <SCRIBBLE id="sketch" width="120" height="40"/>
        </FORM>
      </SCROLLER>
      <TABLE id="table" data="rows" height="120">
        <TH><TD sort="name"><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR>
      </TABLE>
      <LIST id="list" data="rows" height="80"><ITEM id="li" height="30"><TEXT value="{li.data.name}"/></ITEM></LIST>
      <GRID id="grid" data="rows" height="80"><ITEM id="gi" width="90" height="30"><TEXT value="{gi.data.name}"/></ITEM></GRID>
      <PAGER id="pager" data="rows" height="40"><PAGE><TEXT value="{data.name}"/></PAGE></PAGER>
      <ROW height="120">
        <TREEVIEW id="tree" width="120"><NODE id="top" label="Top" expanded="true"><NODE id="leaf" label="Leaf" onclick="open('inner.xml')"/></NODE></TREEVIEW>
        <TABVIEW id="tabs" expand="true"><TAB id="first"><TEXT value="A tab"/></TAB></TABVIEW>
      </ROW>
      <MENU id="menu" height="100"><ITEM title="Tile" url="inner.xml"/></MENU>
      <SPLITVIEW id="split" height="40"><VIEW><TEXT value="Left"/></VIEW><VIEW><TEXT value="Right"/></VIEW></SPLITVIEW>
      <BREADCRUMB/>
      <GESTURE id="pad" onclick="toast('tap')"><BOX width="80" height="30" color="#bbdefb"/></GESTURE>
      <ROW>
        <DRAG id="square"><BOX width="30" height="30" color="#e53935"/></DRAG>
        <DROP id="target" accept="square"><BOX width="60" height="30" color="#a5d6a7"/></DROP>
      </ROW>
      <LINK id="link" onclick="open('inner.xml')"><TEXT value="A link"/></LINK>
      <SPAN><TEXT>Plain </TEXT><TEXT bold="true">bold</TEXT><ICON icon="star"/></SPAN>
      <BOX id="banner" width="120" height="30" color="#7e57c2"><ANIMATE id="fading" duration="200"><FADE/></ANIMATE></BOX>
      <BOX width="60" height="30" color="#ffb300"><SLIDE id="slide" duration="200"/></BOX>
      <IMAGE id="picture" url="picture.png" width="60" height="40"/>
      <HTML width="200"><![CDATA[<p>Some <b>HTML</b></p>]]></HTML>
      <CHART id="chart" height="120">
        <SERIES data="rows" type="bar" x="{data.name}" y="{data.score}"/>
      </CHART>
      <MAP id="map" zoom="3" latitude="48" longitude="8" height="120">
        <LAYER url="%TILES%"/>
        <MARKER latitude="51.5" longitude="-0.1"><ICON icon="place"/></MARKER>
      </MAP>
      <VIDEO id="clip" url="%CLIP%" width="160" height="120"/>
      <CAMERA id="camera" height="120"/>
    </COLUMN>
  </SCROLLER>
</VYN>)X";

// Adds one page holding all elements to the helpers above. openEverything() leaves it with its
// window open, and each way of leaving starts from that state.
class EveryElementTest : public PageLifetimeTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the lines below use its site folder and its server.
        PageLifetimeTest::SetUp();
        const QString clip = QDir(site.path()).filePath(QStringLiteral("app/clip.avi"));
        QDir().mkpath(QFileInfo(clip).path());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // page whose clip is missing.
        ASSERT_EQ(test::makeBarsClip(clip, 1), QString());
        serve(QStringLiteral("app/rows.json"), R"X([{"name":"Ada","score":3},{"name":"Bo","score":5}])X");
        QFile picture(QStringLiteral(":/assets/images/vyn-logo.png"));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        serve(QStringLiteral("app/picture.png"), picture.readAll());
        serve(QStringLiteral("app/inner.xml"), R"X(<VYN><TEXT value="The inner page"/></VYN>)X");
        // A copy, because the markup is a constant and its placeholders are filled with this run's
        // server address. An unreplaced %TILES% or %CLIP% would leave the map or the video with a
        // useless address.
        QByteArray every(kEveryElement);
        // Tiles and the clip come from the test's own server: there is no other network.
        every.replace("%TILES%", server.url(QStringLiteral("/tiles/{z}/{x}/{y}.png")).toEncoded());
        every.replace("%CLIP%", server.url(QStringLiteral("/app/clip.avi")).toEncoded());
        serve(QStringLiteral("app/every.xml"), every);
        serve(QStringLiteral("app/main.xml"), R"X(<VYN><COLUMN><TEXT value="Home"/>
            <BUTTON id="every" value="Every element" onclick="open('every.xml')"/></COLUMN></VYN>)X");
    }

    // Finds an element by id whatever its kind, for callers that need only its size and a place to
    // click.
    WidgetView* view(const QString& id) const { return viewWith<WidgetView>(id); }

    /// Clicks the middle of the view of `id` on the top page.
    void tap(const QString& id) {
        WidgetView* target = view(id);
        ASSERT_TRUE(target) << id.toStdString();
        clock.advance(400);
        // QTest delivers the click to the target widget itself, so it arrives even if the element
        // is scrolled out of sight or lies beneath the open window.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        settle();
    }

    // Null if the top page has no drawer view. The waits below check for that, because they poll
    // while pages and views may be changing.
    DrawerView* drawers() const {
        const auto views = test::findViews<DrawerView>(shell->topView());
        return views.empty() ? nullptr : views.front();
    }

    void openDrawer() {
        tap(QStringLiteral("opendrawer"));
        ASSERT_TRUE(waitFor([this] {
            // The drawer slides by the test's clock, which stands still unless moved. Each poll
            // takes it 50 ms further; without this the slide would not end and the wait would time
            // out.
            clock.advance(50);
            return drawers() && drawers()->state().openSide && !drawers()->state().animating;
        }));
    }

    /// The back key closes the window over the page first; the page stays.
    void closeTheWindowWith(Qt::Key key) {
        QTest::keyClick(shell.get(), key);
        ASSERT_TRUE(waitFor([this] { return !showsText(QStringLiteral("In the window")); }));
        // home + 1 means the page itself is still open: the key was used up by the window and did
        // not reach the page.
        EXPECT_EQ(NavigationManager::instance().pages().size(), home + 1);
    }

    /// Opens the page and puts its windows, its tooltip and its animation to work, as a user would
    /// before leaving.
    void openEverything() {
        // Works only from the home page, which has the button "every". It ends with the window
        // open, so a key pressed next goes to the window first.
        openFromHome(QStringLiteral("every"), QStringLiteral("Every element"));
        tap(QStringLiteral("openwindow"));
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("In the window")); }));
        tap(QStringLiteral("tipped"));
        tap(QStringLiteral("play"));
        shell->grab();
    }
};

TEST_F(EveryElementTest, APageOfEveryElementIsLeftInEveryWayAndOpenedAgain) {
    openServedApp();
    using Leave = std::function<void()>;
    // Each entry only performs the departure; the loop below checks that the page has gone. An
    // ASSERT inside an entry ends that entry alone, and the loop's own waits then decide.
    const std::vector<std::pair<const char*, Leave>> ways = {
        {"the back key",
         [this] {
             closeTheWindowWith(Qt::Key_Back);
             QTest::keyClick(shell.get(), Qt::Key_Back);
         }},
        {"escape",
         [this] {
             closeTheWindowWith(Qt::Key_Escape);
             QTest::keyClick(shell.get(), Qt::Key_Escape);
         }},
        {"back() from a button", [this] { tap(QStringLiteral("leave")); }},
        {"back() from the open drawer",
         [this] {
             // The drawer opens while the window is still up, and its button calls back() without
             // either of them having been closed.
             openDrawer();
             tap(QStringLiteral("drawerback"));
         }},
        {"escape closing the window, the drawer, then the page",
         [this] {
             // Three presses of Escape are expected to do three things in this order: close the
             // window, close the drawer, leave the page. The page count is checked after each of
             // the first two, so a press that does two things at once is noticed.
             openDrawer();
             closeTheWindowWith(Qt::Key_Escape);
             QTest::keyClick(shell.get(), Qt::Key_Escape);
             // The clock is moved on within the wait, as in openDrawer(), so that the drawer can
             // finish closing.
             ASSERT_TRUE(waitFor([this] {
                 clock.advance(50);
                 return drawers() && !drawers()->state().openSide;
             }));
             EXPECT_EQ(NavigationManager::instance().pages().size(), home + 1);
             QTest::keyClick(shell.get(), Qt::Key_Escape);
         }},
        {"no to saving the answers",
         [this] {
             auto* input = viewWith<InputView>(QStringLiteral("answer"));
             ASSERT_TRUE(input);
             // The editor needs the keyboard for the typed letters to arrive. Without a changed
             // answer the form has nothing to save and the question below would not come up.
             QTest::mouseClick(input->editor(), Qt::LeftButton);
             input->editor()->setFocus();
             QTest::keyClicks(input->editor(), QStringLiteral("yes"));
             // Requests of the previous round are dropped, or the checks below would see them. The
             // answer is put in place before the key is pressed, as the question is answered as
             // soon as it is asked.
             fakes.dialogs.requests.clear();
             fakes.dialogs.answers = {1};
             closeTheWindowWith(Qt::Key_Escape);
             // Closing the window must not raise the question; it belongs to the next Escape,
             // which leaves the page.
             EXPECT_TRUE(fakes.dialogs.requests.isEmpty());
             QTest::keyClick(shell.get(), Qt::Key_Escape);
             ASSERT_TRUE(waitFor([this] { return !fakes.dialogs.requests.isEmpty(); }));
             EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
         }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        // Six ways with two rounds each make twelve openings, so every way is also followed by a
        // fresh opening of the same page.
        for (int round = 0; round < 2; ++round) {
            openEverything();
            leave();
            ASSERT_TRUE(waitFor([this] { return NavigationManager::instance().pages().size() == home; }));
            ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
            settle();
            shell->grab();
        }
    }
}

// A page left goes whole: no model of it outlives it, neither one its tree holds nor one a view of it
// showed (rows, cells, measuring and filler rows, items built for records).
TEST_F(EveryElementTest, NothingOfAPageOfEveryElementOutlivesItOnceLeft) {
    openServedApp();
    // Repeated, because a later opening may take another path than the first one, for example
    // where something is already cached.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        openEverything();
        // Weak pointers watch the models without keeping them alive; shared ones would make the
        // test fail by itself. The name is stored as text beside each, since a model that is gone
        // can no longer be asked for it.
        std::vector<std::pair<std::string, std::weak_ptr<WidgetModel>>> held;
        const auto keep = [&held](WidgetModel* model) {
            // typeid on the dereferenced model gives its actual class, not WidgetModel. The
            // spelling depends on the compiler and serves only to read the failure message.
            held.emplace_back(typeid(*model).name() + (" " + model->id().toStdString()),
                              model->weak_from_this());
        };
        // A std::function, because the lambda calls itself and a lambda held in `auto` cannot name
        // itself.
        std::function<void(WidgetModel*)> walk = [&](WidgetModel* model) {
            keep(model);
            for (const auto& child : model->children())
                walk(child.get());
            // Sources are listed apart from the children, so walking the children alone would miss
            // them. One that is not a WidgetModel is passed over, as there is no such model to
            // watch.
            for (const auto& source : model->datasources())
                if (auto* sourceModel = dynamic_cast<WidgetModel*>(source.get()))
                    walk(sourceModel);
        };
        FrameworkModel* page = NavigationManager::instance().frameworkOf();
        ASSERT_TRUE(page);
        walk(page);
        // Adds models that views show but the tree does not list. A model found both ways is
        // recorded twice, which does no harm to the check.
        for (WidgetView* view : test::findViews<WidgetView>(shell->topView()))
            if (view->model())
                keep(view->model());
        // Guards against an empty success: if the walk found next to nothing, the check at the end
        // would pass without having tested anything.
        ASSERT_GT(held.size(), 100u);

        tap(QStringLiteral("leave"));
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
        // The pointers are read only after the program has come to rest, so that deletions put off
        // to the event loop are not taken for survivors.
        settle();
        QStringList left;
        // Survivors are gathered first and reported together, so one failure shows the whole list
        // instead of stopping at the first name.
        for (const auto& [name, model] : held)
            if (!model.expired())
                left.append(QString::fromStdString(name));
        // Rows of the same class and id give equal names; one line for them is enough.
        left.removeDuplicates();
        EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
    }
}

TEST_F(PageLifetimeTest, EveryPageOfTheDemoOpensLeavesAndOpensAgain) {
    // The demo's map asks the test's server for its tiles: there is no other network.
    const QString tiles = MapModel::defaultLayer();
    // The default layer is a static setting that would carry over into later tests, so the struct
    // below puts the old value back when the test ends, also after a failed ASSERT.
    MapModel::setDefaultLayer(server.url(QStringLiteral("/tiles/{z}/{x}/{y}.png")).toString());
    struct Restore {
        QString tiles;
        ~Restore() { MapModel::setDefaultLayer(tiles); }
    } restore{tiles};

    start();
    const QString demo = QStringLiteral("file://applications/demo");
    // No address is typed into the form here: the demo's tile is expected on the launcher after
    // the start.
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(demo) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(demo), Qt::LeftButton);
    const QString welcome = QStringLiteral("Welcome to the VYN demo application.");
    ASSERT_TRUE(waitFor([&] { return showsText(welcome); }));
    // openServedApp() is not used for the demo, so the count is taken here for the checks below.
    home = NavigationManager::instance().pages().size();
    // The demo's pages share no text to wait for, so an opened page is recognised by the count and
    // by its model having finished initializing. The null check covers polls made before the new
    // page has a model.
    const auto pageShown = [this] {
        FrameworkModel* top = NavigationManager::instance().frameworkOf();
        return NavigationManager::instance().pages().size() == home + 1 && top && top->initialized();
    };
    // These are the ids of buttons on the demo's first page; renaming one there fails the lookup
    // here. Ten pages with two keys each make twenty openings.
    for (const char* id :
         {"layouts", "texts", "form", "list", "tabs", "inputs", "collections", "panels", "media", "charts"}) {
        SCOPED_TRACE(id);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
            ButtonView* button = viewWith<ButtonView>(QString::fromLatin1(id));
            ASSERT_TRUE(button);
            clock.advance(400);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
            ASSERT_TRUE(waitFor(pageShown));
            settle();
            shell->grab();
            // leaveWith() does not fit here because it waits for the text "Home"; the demo's first
            // page is recognised by its welcome line instead.
            QTest::keyClick(shell.get(), key);
            ASSERT_TRUE(waitFor([this] { return NavigationManager::instance().pages().size() == home; }));
            ASSERT_TRUE(waitFor([&] { return showsText(welcome); }));
        }
    }
}

} // namespace
} // namespace vyn
