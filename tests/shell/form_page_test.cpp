// Forms on pages of a served application, driven through the whole program: typing into inputs,
// pressing the button, the answers in the store and the document the server receives, the post queue
// sending a form completed offline, the question before leaving unsaved answers (after an open drawer
// or window has closed), and the keyboard moving through the fields in reading order, bringing each
// into view, and pressing the button.

#include "shell/shell_fixture.h"

#include "support/view_host.h"
#include "datasources/gps/receiver.h"
#include "navigation/navigation_manager.h"
#include "platform/device_fakes.h"
#include "store/records.h"
#include "views/scroll_view.h"
#include "widgets/button/button_model.h"
#include "widgets/button/button_view.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/checkbox/checkbox_view.h"
#include "widgets/drawer/drawer_view.h"
#include "widgets/editor/editor_view.h"
#include "widgets/form/form_model.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"
#include "widgets/radio/radio_model.h"
#include "widgets/radio/radio_view.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/select/select_view.h"
#include "widgets/typeahead/typeahead_view.h"

#include <QDateTime>
#include <QComboBox>
#include <QLineEdit>

#include "support/text_printer.h"

namespace vyn {
namespace {

// Drives a served application through the real shell: a test scripts its pages and the server's
// answers, opens the application, types and presses as a user would, then checks the form, the
// store, the dialogs and the requests the server recorded. Work runs on in the event loop, so
// steps are joined by waitFor() on a visible result, while timed behaviour moves only when `clock`
// is advanced. Pages and answers have to be scripted before the step that asks for them. The
// number of open pages, taken on the home page, tells whether a page was left.
class FormPageTest : public ShellTest {
protected:
    // A form with `geocode` follows the static position receiver, which outlives the fixture. It
    // is reset after the base class has torn the shell down, so that the next test starts with a
    // receiver of its own.
    void TearDown() override {
        ShellTest::TearDown();
        Receiver::reset();
    }

    /// Connects the served application and opens its home page.
    void openServedApp() {
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        // The input `name` is the sign that the home page has loaded, so a home page served to
        // this helper must hold one, even where the test has no other use for it. A failed
        // assertion here ends the helper, not the test that called it.
        ASSERT_TRUE(waitFor([this] { return input(QStringLiteral("name")) != nullptr; }));
    }

    InputView* input(const QString& id) const { return viewWith<InputView>(id); }
    ButtonView* button(const QString& id) const { return viewWith<ButtonView>(id); }
    // Gives the first form found on the top page, or null while that page has none. Tests that
    // wait across the opening or closing of a page therefore write `form() && ...`. On a page with
    // two forms, the second one cannot be reached this way.
    FormModel* form() const {
        const auto views = test::findViews<FormView>(shell->topView());
        return views.empty() ? nullptr : views.front()->form();
    }

    // The text is added to what the field holds: " one" typed after a restored "alpha" leaves
    // "alpha one". Callers wait for the input first, because the result of input() is used without
    // a null check.
    void typeInto(const QString& id, const QString& text) {
        QWidget* editor = input(id)->editor();
        QTest::mouseClick(editor, Qt::LeftButton);
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    /// Types `text` over the whole text of the input `id`.
    void retype(const QString& id, const QString& text) {
        // Ctrl+A selects the old text, so the first key typed replaces it. With typeInto()
        // instead, "Second" would be added to "First".
        QWidget* editor = input(id)->editor();
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }
    // Clicks the middle of the shape the button draws, not of its widget, which may be larger. The
    // event is handed to the view directly, so something lying over the button does not take it;
    // pressOnScreen() is the one to use when that matters.
    void press(const QString& id) {
        // Presses closer together than a double click would be one press.
        clock.advance(400);
        ButtonView* view = button(id);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
    /// A click where the user sees `id`'s button: whatever lies on top there takes it.
    void pressOnScreen(const QString& id) {
        // The point is translated into the shell window and the click is sent to the native
        // window, which leaves it to Qt to find the widget on top. Unlike press(), this does not
        // move the clock: a test that presses twice advances it by 400 ms itself.
        ButtonView* view = button(id);
        QWidget* top = shell->window();
        const QPoint at = view->mapTo(top, view->shapeRect()->center().toPoint());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    }
    /// Every file of the store's folder, read whole (the database, its write-ahead file, its key).
    QByteArray storeFiles() const {
        // Tests search these bytes for a typed text to show that it was not written in plain form.
        // The files are read while the program is still running, so the write-ahead file counts as
        // well as the database; a file that cannot be opened adds nothing.
        QByteArray all;
        const QDir hive(root.filePath(QStringLiteral("hive")));
        for (const QString& name : hive.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(hive.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    // Builds the attributes that follow `type` on an answer in the posted document: the position,
    // if one was known, then the epoch in milliseconds, then the same moment as local time. The
    // text starts with a space in both cases, so it can be put straight behind the closing quote
    // of `type`.
    QString stamp(qint64 epoch, const QString& position = {}) const {
        return position + QStringLiteral(" epoch=\"%1\" time=\"%2\"")
                              .arg(epoch)
                              .arg(QDateTime::fromMSecsSinceEpoch(epoch).toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }

    DeviceFakes devices;

    /// A home page whose button "open" opens `page` and "again" the form saved under `key`.
    void serveHomeOpening(const QString& page, const QString& key) {
        // The two-argument arg() fills both places in one pass, so a percent sign in the page's
        // name could not be taken for the place of the key.
        serve(QStringLiteral("app/main.xml"),
              QStringLiteral(R"X(<VYN id="home"><BUTTON id="open" value="Form" onclick="open('%1')"/>
        <BUTTON id="again" value="Saved" onclick="open('%2')"/><INPUT id="name"/></VYN>)X")
                  .arg(page, key)
                  .toUtf8());
    }

    /// Leaves the top page, answering "Yes" to saving, and waits until `home` pages are left.
    bool leaveSavingTo(size_t home) {
        // The answers are indexes into the dialog's buttons: 0 is "Yes", 1 is "No", and -1 stands
        // for a question closed without a choice. `home` is the count taken before the page was
        // opened, so reaching it means that just that page has gone.
        fakes.dialogs.answers = {0};
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        return waitFor([&] { return NavigationManager::instance().pages().size() == home; });
    }
    /// Presses the home page's "again" and waits for the saved page's input `shown`.
    bool reopenSaved(const QString& shown) {
        press(QStringLiteral("again"));
        return waitFor([&] { return input(shown) != nullptr; });
    }

    /// Opens the served application with its server holding the answers to "submit", then the page its
    /// home page's "open" opens, until the input `shown` is there; the number of pages before it.
    size_t openHoldingSubmit(const QString& shown) {
        // A held answer lets the request arrive and be recorded while the program goes on waiting,
        // until the test calls release(). That opens the gap in which a test types or presses
        // while a send is under way. The script is set before the application opens, so the first
        // submit already meets it.
        test::HttpResponse held = test::HttpResponse::text("ok");
        held.hold = true;
        server.script(QStringLiteral("/app/submit"), held);
        openServedApp();
        const size_t home = NavigationManager::instance().pages().size();
        press(QStringLiteral("open"));
        // The result of the wait is dropped here because the helper returns a count. Callers
        // assert right afterwards that the input is there.
        waitFor([&] { return input(shown) != nullptr; });
        return home;
    }

    /// A home page whose button "open" opens the order page, keyed "order": its form posts `item` in
    /// the background to `url`; "go" sends it, "keep" saves it, `extra` adds to it and `after` to the
    /// page after it.
    void serveOrderApp(const QString& url, const QString& extra = {}, const QString& after = {}) {
        serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <BUTTON id="open" value="Order" onclick="open('order.xml')"/><INPUT id="name"/></VYN>)X");
        // `extra` lands inside the form and `after` behind it, so an input passed as `extra` would
        // become one of the form's answers, while a second form has to go into `after`. The page's
        // key and the form's id are both "order", and the tests look up records and posts under
        // that word.
        serve(QStringLiteral("app/order.xml"), QStringLiteral(R"X(<VYN id="orderpage" key="order">
        <POST id="send" url="%1" background="true"/>
        <FORM id="order" post="send"><INPUT id="item"/>%2
          <BUTTON id="go" value="Send" onclick="order.complete()"/>
          <BUTTON id="keep" value="Keep" onclick="order.save()"/></FORM>%3</VYN>)X")
                                                   .arg(url, extra, after)
                                                   .toUtf8());
        // The page names its address relative to its own folder, so "submit" in the markup reaches
        // the server as "/app/submit".
        server.script(QStringLiteral("/app/") + url, test::HttpResponse::text("ok"));
    }
    /// Presses the home page's "open" and waits for the order page.
    bool openOrder() {
        press(QStringLiteral("open"));
        return waitFor([&] { return input(QStringLiteral("item")) != nullptr; });
    }

    // The caller supplies the POST source, whose id must be `send` because the form names it. With
    // `background="true"` the answers go through the post queue; without it they are sent while
    // the form waits. `name` is the one mandatory field, which the validation tests leave empty,
    // and `note` has two lines, so that Return adds a line break there.
    void serveFormApp(const QByteArray& post) {
        serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home" key="order">)X" + post + R"X(
            <FORM id="order" post="send" oncomplete="toast('Thank you')" geocode="true">
              <INPUT id="name" mandatory="true" hint="Name"/>
              <INPUT id="city" hint="City"/>
              <INPUT id="note" lines="2"/>
              <BUTTON id="go" value="Send" onclick="order.complete()"/>
            </FORM></VYN>)X");
    }
};

TEST_F(FormPageTest, TypedAnswersAreSavedAndPostedAsTheDocument) {
    serveFormApp(R"X(<POST id="send" url="submit"/>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    openServedApp();
    // The form's view follows the position service while the form has `geocode`.
    ASSERT_TRUE(waitFor([&] { return devices.position.openStreams() == 1; }));
    // 51.5 and -0.125 have exact binary forms, so they appear in the document digit for digit, and
    // the altitude of 11.0 keeps its decimal place.
    GeoPosition here = GeoPosition::at(51.5, -0.125);
    here.altitude = 11.0;
    devices.position.move(here);
    // The position has to be known before the first key: the expected document carries it on the
    // answers, and one typed earlier would have had none to take.
    ASSERT_TRUE(waitFor([] { return System::instance().lastLocation().has_value(); }));

    typeInto(QStringLiteral("name"), QStringLiteral("Ada"));
    EXPECT_TRUE(System::instance().hasCommit()) << "the focused field lends its commit";
    typeInto(QStringLiteral("city"), QStringLiteral("London <central>"));
    typeInto(QStringLiteral("note"), QStringLiteral("first"));
    QTest::keyClick(input(QStringLiteral("note"))->editor(), Qt::Key_Return);
    QTest::keyClicks(input(QStringLiteral("note"))->editor(), QStringLiteral("second"));
    // The test clock stands still while the three fields are typed into, so they share one time.
    // It has to be read before press(), which moves the clock on by 400 ms.
    const qint64 typedAt = clock.nowMillis();
    ASSERT_TRUE(form()->dirty());
    press(QStringLiteral("go"));

    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QString body = QString::fromUtf8(server.requestsTo(QStringLiteral("/app/submit")).front().body);
    const QString position = QStringLiteral(" latitude=\"51.5\" longitude=\"-0.125\" altitude=\"11.0\"");
    // The whole body is compared, so order, indentation and the final line break count too. A
    // plain answer stays on the line of its element, while one with angle brackets or a line break
    // is put into a CDATA block on lines of its own.
    EXPECT_EQ(body, QStringLiteral("<FORM>\n") +                                                //
                        "  <name type=\"INPUT\"" + stamp(typedAt, position) + ">Ada</name>\n" + //
                        "  <city type=\"INPUT\"" + stamp(typedAt, position) + ">\n" +           //
                        "    <![CDATA[London <central>]]>\n" +                                  //
                        "  </city>\n" +                                                         //
                        "  <note type=\"INPUT\"" + stamp(typedAt, position) + ">\n" +           //
                        "    <![CDATA[first\nsecond]]>\n" +                                     //
                        "  </note>\n" +                                                         //
                        "</FORM>\n");
    // The request reaching the server is not yet the end of the completion: the answer still has
    // to come back and be worked in. Hence the second wait, before the commit hook, the stored
    // record and the form's dirty state are looked at.
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
    EXPECT_FALSE(System::instance().hasCommit());
    const std::optional<Form> record = Form::find(QStringLiteral("order"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->complete());
    EXPECT_EQ(record->data().asMap().value(QStringLiteral("name")), Value(QStringLiteral("Ada")));
    EXPECT_EQ(record->data().asMap().value(QStringLiteral("note")), Value(QStringLiteral("first\nsecond")));
    EXPECT_TRUE(record->templateText()->contains(QStringLiteral("<ANSWER id=\"name\" type=\"INPUT\"")));
    EXPECT_FALSE(form()->dirty());
}

TEST_F(FormPageTest, AMissingAnswerStopsTheButtonAtValidation) {
    serveFormApp(R"X(<POST id="send" url="submit"/>)X");
    openServedApp();
    typeInto(QStringLiteral("city"), QStringLiteral("Paris"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("name"))->errorText().has_value(); }));
    EXPECT_EQ(input(QStringLiteral("name"))->errorText(), QStringLiteral("This Field is Mandatory"));
    // Validation comes before both saving and sending, so a refused press leaves neither a request
    // nor a record in the store. The city typed before it stays on the page alone.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).isEmpty());
    EXPECT_FALSE(Form::find(QStringLiteral("order")));
    // Typing into the field clears the form's error a second later.
    typeInto(QStringLiteral("name"), QStringLiteral("A"));
    clock.advance(1000);
    EXPECT_EQ(input(QStringLiteral("name"))->errorText(), std::nullopt);
}

TEST_F(FormPageTest, AMissingAnswerTypedRightBeforeThePressIsSent) {
    serveFormApp(R"X(<POST id="send" url="submit"/>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    openServedApp();
    // The first press finds `name` empty and puts the error on it. That is the state the second
    // press must get past: the field has to be judged by its new text and not by the error still
    // standing.
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("name"))->errorText().has_value(); }));
    // The press comes within the second after the last key, before the field's own validation.
    typeInto(QStringLiteral("name"), QStringLiteral("Ada"));
    // press() moves the clock by 400 ms, which stays short of the second after which the field
    // would validate itself. The completion therefore has to bring the field up to date on its
    // own.
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }))
        << "the field just answered was counted as alarming";
    EXPECT_EQ(input(QStringLiteral("name"))->errorText(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
}

TEST_F(FormPageTest, AFormCompletedOfflineIsSentByThePostQueueWhenTheConnectionReturns) {
    serveFormApp(R"X(<POST id="send" url="submit" background="true"/>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    openServedApp();
    ASSERT_TRUE(monitor);
    monitor->setConnected(false);
    typeInto(QStringLiteral("name"), QStringLiteral("Offline Ada"));
    press(QStringLiteral("go"));
    // With a background source, completion means that the answers are in the queue, not that the
    // server has them. So the form completes offline, with one post stored under its record and no
    // request made.
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
    EXPECT_EQ(Post::ofForm(QStringLiteral("order")).size(), 1u);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).isEmpty());

    // The clock is not advanced to the next pass of the queue here: the return of the connection
    // is what sets the sending off.
    monitor->setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains("Offline Ada"));
}

// A page with a key of its own keeps one record across openings: the next order begun on it and kept
// as a draft must not hold back the order sent before it.
TEST_F(FormPageTest, ADraftKeptAfterASendOfflineHoldsNoPostThatSendQueued) {
    serveOrderApp(QStringLiteral("submit"));
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    ASSERT_TRUE(openOrder());
    monitor->setConnected(false);
    typeInto(QStringLiteral("item"), QStringLiteral("First order"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
    // The first order is now a waiting post tied to the record "order", and that record is
    // complete. What follows turns the same record back into an unfinished draft while the post
    // still waits.
    ASSERT_EQ(Post::ofForm(QStringLiteral("order")).size(), 1u);
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));

    // The page has a key of its own, so this opening works on the same record as the one before.
    // Keeping the draft clears the dirty state but not the completion's absence, which is why the
    // record is checked in the store as well.
    ASSERT_TRUE(openOrder());
    typeInto(QStringLiteral("item"), QStringLiteral("Second order"));
    press(QStringLiteral("keep"));
    ASSERT_TRUE(waitFor([&] { return form() && !form()->dirty(); }));
    ASSERT_FALSE(Form::find(QStringLiteral("order"))->complete()) << "the draft is no completion";

    monitor->setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }))
        << "the order sent waited for the draft";
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains("First order"));
    // Once the queue is idle, a few more turns are given for a second request that should not
    // come. Counting straight after the first request could pass before the draft had been sent by
    // mistake.
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    settle();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 1) << "the draft is not sent";
    EXPECT_EQ(PostMaster::instance().pending(), 0);
}

// A line sent from a page that the order opens waits for the order; once the order is sent the line
// goes too, before it, also when the order's page is opened again and kept as a draft before the
// connection returns.
struct LineCase {
    const char* name;
    bool offline;
    bool draftAfterSend;
    /// The order page holds a second form, so that each keeps a record of its own.
    bool twoForms;
};
// Runs the same story once per LineCase, each time with a fresh shell, server and store. The cases
// differ in whether the line is sent offline, whether a new draft follows the order, and how the
// order's record is keyed.
class OrderLineTest : public FormPageTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OrderLineTest, ALineSentWhileItsOrderIsADraftGoesWithTheOrder) {
    const LineCase c = GetParam();
    serveOrderApp(QStringLiteral("orders"),
                  QStringLiteral(R"X(<BUTTON id="line" value="Line" onclick="open('line.xml')"/>)X"),
                  c.twoForms ? QStringLiteral(R"X(<FORM id="remark"><INPUT id="note"/></FORM>)X")
                             : QString());
    // A page with one form stores it under the page's key alone, while a second form on the page
    // gives each record a key made from the page and the form. The case with two forms checks that
    // the line's dependency, which names just "order", still finds the right record.
    const QString orderRecord =
        c.twoForms ? Form::keyOf(QStringLiteral("order"), QStringLiteral("order")) : QStringLiteral("order");
    // `dependency="order"` ties what this page sends to the order: its posts are held while the
    // order is a draft. The address and the source differ from the order's, so that the two kinds
    // of request can be told apart at the server.
    serve(QStringLiteral("app/line.xml"), R"X(<VYN id="linepage" key="line" dependency="order">
        <POST id="sendline" url="lines" background="true"/>
        <FORM id="lineform" post="sendline"><INPUT id="qty"/>
          <BUTTON id="add" value="Add" onclick="lineform.complete()"/></FORM></VYN>)X");
    server.script(QStringLiteral("/app/lines"), test::HttpResponse::text("ok"));
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    const auto leave = [&](size_t pages) {
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        return waitFor([&] { return NavigationManager::instance().pages().size() == pages; });
    };
    // Succeeds when the form has nothing unsaved and the store holds a record that is not
    // complete. The record is looked up by `orderRecord`, so with two forms this also shows that
    // the draft went to the key of the right form.
    const auto keepDraft = [&](const QString& item) {
        typeInto(QStringLiteral("item"), item);
        press(QStringLiteral("keep"));
        return waitFor([&] { return form() && !form()->dirty(); }) && Form::find(orderRecord) &&
               !Form::find(orderRecord)->complete();
    };
    ASSERT_TRUE(openOrder());
    ASSERT_TRUE(keepDraft(QStringLiteral("Chairs")));

    press(QStringLiteral("line"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("qty")) != nullptr; }));
    // In the Online case the connection stays up, so the line can be held back for no other reason
    // than the order being a draft. In the offline cases both reasons apply.
    monitor->setConnected(!c.offline);
    typeInto(QStringLiteral("qty"), QStringLiteral("Four"));
    press(QStringLiteral("add"));
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
    ASSERT_EQ(Post::ofForm(QStringLiteral("line")).size(), 1u);
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    settle();
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/lines")).isEmpty()) << "the order is a draft";
    // Three pages are open at this point: home, the order and the line. Leaving for `home + 1`
    // closes the line and shows the order again, whose `go` button is pressed next.
    ASSERT_TRUE(leave(home + 1));

    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed(); }));
    // The new draft "Tables" takes over the record that the sending of "Chairs" had completed. The
    // line must be released by the order that was sent, and must not start waiting again for the
    // draft that replaced it.
    if (c.draftAfterSend) {
        ASSERT_TRUE(leave(home));
        ASSERT_TRUE(openOrder());
        ASSERT_TRUE(keepDraft(QStringLiteral("Tables")));
    }
    monitor->setConnected(true);

    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/orders")).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/lines")).isEmpty(); }))
        << "the line waited for the order for ever";
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    // One more pass of the queue is run after both posts have arrived. Anything sent twice, or the
    // draft going out by mistake, would then show as a third request.
    clock.advance(PostMaster::kIntervalMs);
    settle();
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    QStringList sent;
    // The list keeps the order in which the requests arrived, across both addresses. Expected are
    // the line with "Four" and then the order with "Chairs"; "Tables" was kept and not sent, so it
    // must not make a third entry.
    for (const test::HttpRequest& request : server.requests())
        if (request.target.contains("/app/orders") || request.target.contains("/app/lines"))
            sent << QString::fromUtf8(request.body).simplified();
    ASSERT_EQ(sent.size(), 2) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sent.at(0).contains(QStringLiteral("Four"))) << "the line goes first, as it was sent first";
    EXPECT_TRUE(sent.at(1).contains(QStringLiteral("Chairs")));
    EXPECT_EQ(PostMaster::instance().pending(), 0);
}

// The case's `name` becomes the end of the test's name. GoogleTest accepts letters, digits and
// underscores there and wants the names to differ, so a new case needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Orders, OrderLineTest,
                         ::testing::Values(LineCase{"Online", false, false, false},
                                           LineCase{"OfflineThenADraft", true, true, false},
                                           LineCase{"OfflineThenADraftOfOneOfTwoForms", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormPageTest, AFormSentAgainWhileItsFirstPostWaitsReachesTheServerAfterIt) {
    serveFormApp(R"X(<POST id="send" url="submit" background="true"/>)X");
    // The 503 makes the first attempt fail, so the post stays in the queue with one attempt
    // counted and is left for a later pass. It must still be there when the form is sent again.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::error(503));
    openServedApp();
    typeInto(QStringLiteral("name"), QStringLiteral("First"));
    press(QStringLiteral("go"));
    // An empty list satisfies all_of(), so this could be true before there is a post at all. That
    // is why the wait for the first request at the server comes before the wait for this.
    const auto answered = [] {
        const std::vector<Post> posts = Post::query();
        return !PostMaster::instance().busy() &&
               std::all_of(posts.begin(), posts.end(), [](const Post& p) { return p.attempts() == 1; });
    };
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/submit")).size() == 1; }));
    ASSERT_TRUE(waitFor(answered));

    // The server is back; the user changes the answer and sends the form again.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    // The second completion adds a post of its own beside the first one and does not replace it,
    // so the store holds two for the same form. The newer one must not overtake the older,
    // although the server would take it now.
    retype(QStringLiteral("name"), QStringLiteral("Second"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return Post::ofForm(QStringLiteral("order")).size() == 2; }));
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));

    // The minute's pass sends both, the first made first, each once.
    clock.advance(PostMaster::kIntervalMs);
    ASSERT_TRUE(waitFor([] { return Post::query(QStringLiteral("{status} == 2")).size() == 2; }));
    const QList<test::HttpRequest> sent = server.requestsTo(QStringLiteral("/app/submit"));
    // The three requests are the one refused with 503, then "First" again, then "Second". The
    // bodies at places 1 and 2 show the order; a fourth request would mean that one was sent
    // twice.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent.at(1).body.contains("First")) << sent.at(1).body.toStdString();
    EXPECT_TRUE(sent.at(2).body.contains("Second")) << sent.at(2).body.toStdString();
}

// A count sent while the queue is still waiting for the server's answer to the one before stays in
// the store for the next pass; the page's waiting count must show it meanwhile and after that pass.
TEST_F(FormPageTest, AFormSentWhileThePostQueueWaitsIsCountedAsWaiting) {
    // The text with the waiting count goes behind the form. It is bound to the number of posts the
    // queue still has to send, so the test sees what a user sees and not just what the store
    // holds.
    serveOrderApp(QStringLiteral("submit"), {},
                  QStringLiteral(R"X(<TEXT id="waiting" value="Waiting: {SYSTEM.POSTMASTER.pending}"/>)X"));
    test::HttpResponse held = test::HttpResponse::text("ok");
    held.hold = true;
    server.script(QStringLiteral("/app/submit"), held);
    openServedApp();
    ASSERT_TRUE(openOrder());
    typeInto(QStringLiteral("item"), QStringLiteral("First"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/submit")).size() == 1; }));
    // The queue is in the middle of a pass, waiting for the held answer. A post added from here on
    // is not part of that pass.
    ASSERT_TRUE(PostMaster::instance().busy());

    retype(QStringLiteral("item"), QStringLiteral("Second"));
    press(QStringLiteral("go"));
    // Two posts are stored, one on its way and one untouched, and the page has to show 2. Waiting
    // for the text gives the binding time to follow the store.
    ASSERT_TRUE(waitFor([&] { return Post::ofForm(QStringLiteral("order")).size() == 2; }));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Waiting: 2")); }))
        << "the second count is waiting too";

    // The release ends the pass that was waiting. The server has still seen one request, and the
    // store holds one post with status 1, the one added during the pass, so the count falls from 2
    // to 1.
    server.release(QStringLiteral("/app/submit"));
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 1);
    EXPECT_EQ(Post::query(QStringLiteral("{status} == 1")).size(), 1u);
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Waiting: 1")); }))
        << "the count left for the next pass is shown as waiting";

    // The new script takes the place of the held answer, so the second post is answered at once.
    // The pass that sends it starts when the clock reaches the queue's interval, and the count
    // then goes from 1 to 0.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    clock.advance(PostMaster::kIntervalMs);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/submit")).size() == 2; }));
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).at(1).body.contains("Second"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Waiting: 0")); }));
}

TEST_F(FormPageTest, LeavingUnsavedAnswersAsksFirst) {
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><BUTTON id="open" value="Form" onclick="open('form.xml')"/>
        <INPUT id="name"/></VYN>)X");
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="survey" key="survey"><FORM id="survey">
        <INPUT id="answer"/></FORM></VYN>)X");
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
    ASSERT_EQ(NavigationManager::instance().pages().size(), home + 1);

    // Nothing typed: Escape leaves without a question.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    EXPECT_TRUE(fakes.dialogs.requests.isEmpty());

    struct Case {
        int answer;
        bool closes;
        bool saved;
    };
    // Closing the question keeps the page and saves nothing, "No" leaves without saving, and "Yes"
    // saves and leaves. The order matters: after the first case the page is still open with its
    // text, so the second goes on from there without opening it again.
    for (const Case c : {Case{-1, false, false}, Case{1, true, false}, Case{0, true, true}}) {
        // The form is built with nothing but its key, as that is enough to remove a record.
        // Without this, a record left by an earlier case would make `saved` come out true for the
        // next.
        Form(false, Value(), QStringLiteral("survey"), std::nullopt, std::nullopt).remove();
        if (NavigationManager::instance().pages().size() == home) {
            clock.advance(400);
            press(QStringLiteral("open"));
            ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
        }
        typeInto(QStringLiteral("answer"), QStringLiteral("yes"));
        fakes.dialogs.requests.clear();
        fakes.dialogs.answers = {c.answer};
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !fakes.dialogs.requests.isEmpty(); }));
        EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
        EXPECT_EQ(fakes.dialogs.requests.front().buttons, (QStringList{"Yes", "No"}));
        // When the page should close there is something to wait for. When it should stay there is
        // not, so a few turns are given in which a wrong closing would show.
        if (c.closes)
            waitFor([&] { return NavigationManager::instance().pages().size() == home; });
        else
            settle();
        EXPECT_EQ(NavigationManager::instance().pages().size() == home, c.closes) << c.answer;
        EXPECT_EQ(Form::find(QStringLiteral("survey")).has_value(), c.saved) << c.answer;
    }
}

// A form on a tab is part of the page that holds the tab view: leaving that page asks for it too.
TEST_F(FormPageTest, LeavingUnsavedAnswersOnATabAsksFirst) {
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><BUTTON id="open" value="Tabs" onclick="open('tabs.xml')"/>
        <INPUT id="name"/></VYN>)X");
    serve(QStringLiteral("app/tabs.xml"), R"X(<VYN id="desk"><TABVIEW id="tv" height="300">
        <TAB id="survey"><FORM id="survey"><INPUT id="answer"/></FORM></TAB>
        <TAB id="other"><TEXT value="Another tab"/></TAB></TABVIEW></VYN>)X");
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
    ASSERT_EQ(NavigationManager::instance().pages().size(), home + 1);
    typeInto(QStringLiteral("answer"), QStringLiteral("yes"));
    // The form sits inside a tab and not directly on the page, so the test first makes sure that
    // it has noticed the typing. Otherwise a missing question could not be told from a form that
    // was never dirty.
    ASSERT_TRUE(waitFor([&] { return form() && form()->dirty(); }));

    fakes.dialogs.answers = {-1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !fakes.dialogs.requests.isEmpty(); }));
    EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
    settle();
    EXPECT_EQ(NavigationManager::instance().pages().size(), home + 1) << "the page stays with its answers";
    // The value is read from the input's model, not from its editor: the answer itself must have
    // outlived the refused leaving, not just the text on the screen.
    EXPECT_EQ(static_cast<InputModel*>(input(QStringLiteral("answer"))->model())->value().toText(),
              QStringLiteral("yes"));

    fakes.dialogs.requests.clear();
    // The list of requests was cleared, so the size checked below counts the questions of this
    // second attempt alone: leaving with "No" must ask once and then close the page.
    fakes.dialogs.answers = {1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    EXPECT_EQ(fakes.dialogs.requests.size(), 1);
}

// The back key closes what lies over the page first, an open drawer or a window; a window that cannot
// be closed does not hold the page.
TEST_F(FormPageTest, AnOpenDrawerOrWindowClosesBeforeTheFormAsks) {
    struct Case {
        const char* name;
        const char* overlay;
        const char* opener;
        bool closesFirst;
    };
    // The third window has no close button but can still be dismissed, so the back key closes it
    // like the first two. The fourth can be neither closed nor dismissed; there Escape has to pass
    // it by and go straight to the form's question.
    const Case cases[] = {
        {"drawer", R"X(<DRAWER side="left" id="over" size="200"><TEXT value="Over the page"/></DRAWER>)X",
         "open('over')", true},
        {"window", R"X(<MODAL id="over" width="200" height="100"><TEXT value="Over the page"/></MODAL>)X",
         "over.open()", true},
        {"window closed by its barrier only",
         R"X(<MODAL id="over" width="200" height="100" closable="false">
             <TEXT value="Over the page"/></MODAL>)X",
         "over.open()", true},
        {"window that cannot be closed",
         R"X(<MODAL id="over" width="200" height="100" closable="false" dismissable="false">
             <TEXT value="Over the page"/></MODAL>)X",
         "over.open()", false},
    };
    QByteArray buttons;
    // Each case gets a home button and a page of its own, `open0` with `form0.xml` and so on,
    // because the home page is loaded once and then serves the whole loop.
    for (size_t i = 0; i < std::size(cases); ++i)
        buttons += QStringLiteral(R"X(<BUTTON id="open%1" value="Form" onclick="open('form%1.xml')"/>)X")
                       .arg(i)
                       .toUtf8();
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><INPUT id="name"/>)X" + buttons + "</VYN>");
    openServedApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is the distance of `c` from the start of the array, which works because the
        // loop takes its elements by reference. With a copy the subtraction would have no meaning.
        const qsizetype index = &c - cases;
        serve(QStringLiteral("app/form%1.xml").arg(index), QByteArray(R"X(<VYN id="survey">)X") + c.overlay +
                                                               R"X(<FORM id="survey"><INPUT id="answer"/>
              <BUTTON id="overbutton" value="Over" onclick=")X" +
                                                               c.opener + R"X("/></FORM></VYN>)X");
        const size_t home = NavigationManager::instance().pages().size();
        press(QStringLiteral("open%1").arg(index));
        ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
        typeInto(QStringLiteral("answer"), QStringLiteral("yes"));
        press(QStringLiteral("overbutton"));
        // Shown and settled (a drawer on the test's clock after its slide), as a user sees it.
        const auto settledDrawer = [this] {
            // A page without a drawer counts as settled, so the same check serves the window
            // cases. With a drawer, its state tells when the slide has ended.
            const auto views = test::findViews<DrawerView>(shell->topView());
            return views.empty() || !views.front()->state().animating;
        };
        // The clock is advanced inside the condition, 50 ms at each try, because the drawer's
        // slide runs on the test clock. Waiting without that would leave it where it started.
        ASSERT_TRUE(waitFor([&] {
            clock.advance(50);
            return showsText(QStringLiteral("Over the page")) && settledDrawer();
        }));

        fakes.dialogs.requests.clear();
        // One answer is enough for both presses of Escape. If the first closes the drawer or
        // window, no question is asked and the "No" is still there for the second.
        fakes.dialogs.answers = {1};
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        if (c.closesFirst) {
            // It closes, the page stays and the form asks nothing yet.
            ASSERT_TRUE(waitFor([&] {
                clock.advance(50);
                return !showsText(QStringLiteral("Over the page")) && settledDrawer();
            }));
            EXPECT_EQ(NavigationManager::instance().pages().size(), home + 1);
            EXPECT_TRUE(fakes.dialogs.requests.isEmpty());
            QTest::keyClick(shell.get(), Qt::Key_Escape);
        }
        // The form asks; "No" leaves without saving.
        ASSERT_TRUE(waitFor([&] { return !fakes.dialogs.requests.isEmpty(); }));
        EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
        EXPECT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    }
}

TEST_F(FormPageTest, AButtonDisabledWhileTheFieldCommitsDoesNotRun) {
    serveFormApp(R"X(<POST id="send" url="submit"/>)X");
    openServedApp();
    // The model is pressed directly further down, not through a mouse click, so the test stands in
    // the same call stack as the press and can stop it half way.
    auto* go = dynamic_cast<ButtonModel*>(button(QStringLiteral("go"))->model());
    // A field whose commit takes its time.
    bool released = false;
    std::coroutine_handle<> waiting;
    // An awaiter that is never ready: suspending stores the coroutine's handle in `slot`, and so
    // in the test's `waiting`. The test decides by resume() when the commit goes on, without a
    // timer or the event loop.
    struct Hold {
        std::coroutine_handle<>& slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { slot = h; }
        void await_resume() const noexcept {}
    };
    // Takes the place of the hook a focused field would lend. It succeeds, so nothing but the
    // button's new state can stop the press.
    System::instance().setCommit([&]() -> QCoro::Task<bool> {
        co_await Hold{waiting};
        released = true;
        co_return true;
    });
    // onPress() runs as far as the commit and returns when that suspends. A set handle shows that
    // the press is now waiting there, with the button still enabled up to that point.
    go->onPress();
    ASSERT_TRUE(waiting);
    // Disabling comes before resuming, so the button's state changes between the start of the
    // press and the end of the commit. The press has to look at the state again after the wait,
    // not rely on what it saw at the start.
    go->setEnabled(Value(false));
    waiting.resume();
    EXPECT_TRUE(released);
    // The hook refers to this test's locals, so it is taken away before they go out of scope.
    System::instance().clearCommit(nullptr);
    EXPECT_FALSE(form()->completed());
    // `name` is mandatory and empty, so a completion that had run would have left an error on it.
    // Its absence shows that the completion was not even begun, where completed() being false
    // alone could also mean a failed validation.
    EXPECT_FALSE(input(QStringLiteral("name"))->errorText()) << "the completion never ran";
}

TEST_F(FormPageTest, AFieldGoneWhileHoldingTheCommitHookIsNeverCalled) {
    serve(
        QStringLiteral("app/main.xml"),
        R"X(<VYN id="home"><BUTTON id="open" value="Form" onclick="open('form.xml')"/><INPUT id="name"/></VYN>)X");
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="other"><INPUT id="answer"/></VYN>)X");
    openServedApp();
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
    input(QStringLiteral("answer"))->editor()->setFocus();
    ASSERT_TRUE(System::instance().hasCommit());
    // The page closes with its field still holding the hook.
    NavigationManager::instance().back(Value(qint64(1)));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) == nullptr; }));
    EXPECT_FALSE(System::instance().hasCommit());
    // With no hook left, a commit counts as successful, so a later press is not held up by a field
    // that no longer exists.
    EXPECT_TRUE(QCoro::waitFor(System::instance().onCommit()));

    // The same for any holder: once it is gone, its hook is not called.
    bool called = false;
    auto holder = std::make_unique<QObject>();
    // This hook is tied to the life of `holder`. It answers false and sets a flag, so a call after
    // the holder has gone would show in both expectations below.
    System::instance().setCommit(holder.get(), [&called]() -> QCoro::Task<bool> {
        called = true;
        co_return false;
    });
    holder.reset();
    EXPECT_TRUE(QCoro::waitFor(System::instance().onCommit()));
    EXPECT_FALSE(called);
}

TEST_F(FormPageTest, TheDemoFormQueuesItsAnswersAndGoesBack) {
    start();
    const QString demo = QStringLiteral("file://applications/demo");
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(demo) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(demo), Qt::LeftButton);
    // This test runs the demo that comes with the program and not a served page, so the sign that
    // it has loaded is its button `form`.
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("form")) != nullptr; }));
    const size_t home = NavigationManager::instance().pages().size();
    press(QStringLiteral("form"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("name")) != nullptr; }));
    typeInto(QStringLiteral("code"), QStringLiteral("ab12"));
    // Four characters typed in lower case come out as capitals with a hyphen in the middle: the
    // field applies its format while the keys arrive.
    EXPECT_EQ(input(QStringLiteral("code"))->lineEdit()->text(), QStringLiteral("AB-12"));
    // Pressed with the name missing, so the form must refuse and stay. The same button is used
    // again once the name is there.
    press(QStringLiteral("submit"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("name"))->errorText().has_value(); }))
        << "the name is required";
    typeInto(QStringLiteral("name"), QStringLiteral("Ada"));
    // Offline, so the queue keeps the post rather than try the demo's address.
    monitor->setConnected(false);
    clock.advance(400);
    // The post queue announces what it holds right after the form's own toast: keep every message.
    QStringList toasts;
    // The toaster appends to a local list by reference, so it has to be taken out before the test
    // ends. The empty function set on the last line does that.
    System::setToaster([&toasts](const QString& message, int) { toasts.append(message); });
    press(QStringLiteral("submit"));
    // The page is left by the form's own completion and not by Escape. The post must be stored and
    // the toast shown although the page that caused them is gone.
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    EXPECT_FALSE(Post::query().empty()) << "the answers wait in the post queue";
    EXPECT_TRUE(toasts.contains(QStringLiteral("Thank you, Ada: your answers wait in the post queue")))
        << toasts.join('|').toStdString();
    System::setToaster({});
}

TEST_F(FormPageTest, LeavingThePageWhileOnCompleteRunsStillSendsTheQueuedPost) {
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><BUTTON id="open" value="Form" onclick="open('form.xml')"/>
        <INPUT id="name"/></VYN>)X");
    // `wait(5)` keeps the completion event running for five seconds of the test clock, which
    // stands still in between. The user can therefore leave while the event is under way. The
    // password field is there to follow a secret through the queue.
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="survey" key="survey">
        <POST id="send" url="submit" background="true"/>
        <FORM id="survey" post="send" oncomplete="wait(5);toast('Thank you')">
        <INPUT id="answer"/><INPUT id="pin" type="password"/>
        <BUTTON id="go" value="Send" onclick="survey.complete()"/></FORM></VYN>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("answer")) != nullptr; }));
    monitor->setConnected(false);
    typeInto(QStringLiteral("answer"), QStringLiteral("yes"));
    typeInto(QStringLiteral("pin"), QStringLiteral("Q#9876"));
    press(QStringLiteral("go"));
    // The post is in the store although `oncomplete` has not ended, so queuing does not depend on
    // the event. If it did, leaving now would lose the answers.
    ASSERT_TRUE(waitFor([&] { return Post::ofForm(QStringLiteral("survey")).size() == 1; }));
    // The queued post keeps the secret sealed: not in the database nor its write-ahead file. (Secrets
    // here carry a character that no hexadecimal or base64 text holds, so sealed bytes never match.)
    EXPECT_FALSE(storeFiles().contains("Q#9876"));
    ASSERT_TRUE(form());
    // A weak pointer watches the form without keeping it alive, so its expiry tells that nothing
    // else holds it any more.
    const std::weak_ptr<WidgetModel> left = form()->weak_from_this();
    // The user leaves while the form's `oncomplete` still waits.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    EXPECT_TRUE(fakes.dialogs.requests.isEmpty()) << "nothing was left unsaved";
    monitor->setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains("yes"));
    // The secret that was sealed in the store must reach the server as it was typed. Together with
    // the check of the store's files, this covers both ends of its way.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains("Q#9876"));
    // The wait ends, and what it held of the left page goes with it.
    clock.advance(5000);
    EXPECT_TRUE(waitFor([&] { return left.expired(); })) << "the left page is released once its wait ends";
}

TEST_F(FormPageTest, TwoFormsWithUnsavedAnswersAskOnceForThePage) {
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><BUTTON id="open" value="Form" onclick="open('form.xml')"/>
        <INPUT id="name"/></VYN>)X");
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="two" key="two">
        <FORM id="first"><INPUT id="a"/></FORM><FORM id="second"><INPUT id="b"/></FORM></VYN>)X");
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("b")) != nullptr; }));
    typeInto(QStringLiteral("a"), QStringLiteral("one"));
    typeInto(QStringLiteral("b"), QStringLiteral("two"));
    // Two answers are ready although one question is expected. If each form asked, the page would
    // still close on the second "No", so it is the number of requests that tells the difference.
    fakes.dialogs.answers = {1, 1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    ASSERT_EQ(fakes.dialogs.requests.size(), 1);
    EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
}

TEST_F(FormPageTest, TwoFormsOfAPageKeepTheirOwnAnswersAndPosts) {
    const QString key = QStringLiteral("0b7e4c1a-3d2f-4e5a-8b6c-7d8e9f0a1b2c");
    serveHomeOpening(QStringLiteral("forms.xml"), key);
    // Each form has its own source and address, so a post that went out for the wrong form would
    // be seen at the other address. The inputs have different ids, which lets the body show whose
    // answers it carries.
    serve(QStringLiteral("app/forms.xml"), (R"X(<VYN id="pair" key=")X" + key + R"X(">
        <POST id="sendfirst" url="first" background="true"/>
        <POST id="sendsecond" url="second" background="true"/>
        <FORM id="first" post="sendfirst"><INPUT id="a"/>
          <BUTTON id="gofirst" value="Send first" onclick="first.complete()"/></FORM>
        <FORM id="second" post="sendsecond"><INPUT id="b"/>
          <BUTTON id="gosecond" value="Send second" onclick="second.complete()"/></FORM></VYN>)X")
                                               .toUtf8());
    server.script(QStringLiteral("/app/first"), test::HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/second"), test::HttpResponse::text("ok"));
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    const auto text = [this](const QString& id) { return input(id)->lineEdit()->text(); };
    const auto leaveSaving = [&] { return leaveSavingTo(home); };
    const auto reopen = [&] { return reopenSaved(QStringLiteral("b")); };

    // Both typed into, then the page is left with "Yes".
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("b")) != nullptr; }));
    typeInto(QStringLiteral("a"), QStringLiteral("alpha"));
    typeInto(QStringLiteral("b"), QStringLiteral("beta"));
    ASSERT_TRUE(leaveSaving());
    ASSERT_TRUE(reopen());
    // The restored answers are given time to arrive before the fields are read. The same pause is
    // made after each opening in this test.
    settle();
    EXPECT_EQ(text(QStringLiteral("a")), QStringLiteral("alpha"));
    EXPECT_EQ(text(QStringLiteral("b")), QStringLiteral("beta"));

    // Offline, the first form is sent into the queue; then the second is changed and saved on leaving.
    monitor->setConnected(false);
    // The text is added to the restored one, so `a` now holds "alpha one" and, further down, `b`
    // holds "beta two". The old part shows that the record was read, the new part that it was
    // written again.
    typeInto(QStringLiteral("a"), QStringLiteral(" one"));
    press(QStringLiteral("gofirst"));
    ASSERT_TRUE(waitFor([&] { return Post::query().size() == 1; }));
    // The second form is changed after the first has been sent, so the question on leaving
    // concerns this form. Saving it must not turn the record of the first back into a draft, which
    // would hold its post.
    typeInto(QStringLiteral("b"), QStringLiteral(" two"));
    ASSERT_TRUE(leaveSaving());

    // Back online, the server gets the first form's post once, and nothing of the second.
    monitor->setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/first")).isEmpty(); }))
        << "the queued post waits for the form that was not sent";
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    // A further pass is run after the post has gone, to give a repeated sending the chance to
    // show. One post with status 2 and one request together mean that it was sent once.
    clock.advance(PostMaster::kIntervalMs);
    ASSERT_TRUE(waitFor([] { return Post::query(QStringLiteral("{status} == 2")).size() == 1; }));
    ASSERT_TRUE(waitFor([] { return !PostMaster::instance().busy(); }));
    const QList<test::HttpRequest> sent = server.requestsTo(QStringLiteral("/app/first"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front().body.contains(">alpha one</a>")) << sent.front().body.toStdString();
    EXPECT_FALSE(sent.front().body.contains("beta")) << sent.front().body.toStdString();
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/second")).isEmpty());

    // Each form comes back with its own answer.
    ASSERT_TRUE(reopen());
    settle();
    EXPECT_EQ(text(QStringLiteral("a")), QStringLiteral("alpha one"));
    EXPECT_EQ(text(QStringLiteral("b")), QStringLiteral("beta two"));
}

TEST_F(FormPageTest, FormsWithoutAnIdKeepTheirAnswersAcrossOpenings) {
    const QString key = QStringLiteral("5d1c2b3a-4e5f-4a6b-9c7d-8e9fa0b1c2d3");
    serveHomeOpening(QStringLiteral("forms.xml"), key);
    // Neither form has an id, so each opening has to find the record belonging to each form in
    // some other way. The two inputs differ in name, which shows whether answers were exchanged.
    serve(QStringLiteral("app/forms.xml"), (R"X(<VYN id="pair" key=")X" + key + R"X(">
        <FORM><INPUT id="a"/></FORM><FORM><INPUT id="b"/></FORM></VYN>)X")
                                               .toUtf8());
    openServedApp();
    const size_t home = NavigationManager::instance().pages().size();
    const auto text = [this](const QString& id) { return input(id)->lineEdit()->text(); };
    const auto leaveSaving = [&] { return leaveSavingTo(home); };
    const auto reopen = [&] { return reopenSaved(QStringLiteral("b")); };

    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("b")) != nullptr; }));
    typeInto(QStringLiteral("a"), QStringLiteral("alpha"));
    ASSERT_TRUE(leaveSaving());
    // Each opening changes one form: the page comes back with what every opening left.
    for (const auto& [id, typed] : {std::pair{"b", "beta"}, std::pair{"a", " one"}, std::pair{"b", " two"}}) {
        ASSERT_TRUE(reopen());
        settle();
        typeInto(QLatin1String(id), QLatin1String(typed));
        ASSERT_TRUE(leaveSaving());
    }
    ASSERT_TRUE(reopen());
    settle();
    EXPECT_EQ(text(QStringLiteral("a")), QStringLiteral("alpha one"));
    EXPECT_EQ(text(QStringLiteral("b")), QStringLiteral("beta two"));
    // After four openings with a save each, there are still two records. If a form got a new key
    // at each opening, the page would gather more and the answers would be spread over them.
    EXPECT_EQ(Form::ofPage(key).size(), 2u) << "a record per form, not one per opening";
}

TEST_F(FormPageTest, ABoundValueIsPassedOnAsDataWhileWhatTheAuthorWroteEvaluates) {
    // The button's event has three calls: `copy` takes the typed value through a binding, `rt`
    // gets a formula written in the page, and the stash keeps the typed value too. The text shows
    // all three side by side, so one comparison covers them.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><INPUT id="name"/>
        <BUTTON id="copy" value="Copy" onclick="set('copy', {name.value});set('rt', '=1+1');stash('kept', {name.value})"/>
        <TEXT id="shown" value="{copy.value}|{rt.value}|{STASH.kept}"/></VYN>)X");
    openServedApp();
    // "=1+1" must stay as it was typed, though the same text written by the author becomes 2.0.
    // The second input holds a binding as well, which would turn it into "=2.0+1" if the value
    // were looked at again.
    for (const QString& typed : {QStringLiteral("=1+1"), QStringLiteral("={rt.value}+1")}) {
        // The field is emptied first, because typeInto() adds to what is there and the second
        // round would otherwise start with the first formula.
        input(QStringLiteral("name"))->lineEdit()->clear();
        typeInto(QStringLiteral("name"), typed);
        clock.advance(400);
        press(QStringLiteral("copy"));
        ASSERT_TRUE(waitFor([&] { return showsText(typed + QStringLiteral("|2.0|") + typed); }))
            << typed.toStdString();
    }
}

// An answer typed while the form's answers are on their way was not sent: it stays a change of the form,
// so leaving the page asks about it instead of dropping it.
TEST_F(FormPageTest, AnAnswerTypedWhileTheFormIsSentIsNotTakenAsSent) {
    serveHomeOpening(QStringLiteral("form.xml"), QStringLiteral("survey"));
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="survey" key="survey">
        <POST id="send" url="submit"/>
        <FORM id="survey" post="send"><INPUT id="who"/><INPUT id="city"/>
          <BUTTON id="go" value="Send" onclick="survey.complete()"/></FORM></VYN>)X");
    const size_t home = openHoldingSubmit(QStringLiteral("city"));
    ASSERT_TRUE(input(QStringLiteral("city")));
    typeInto(QStringLiteral("who"), QStringLiteral("Ada"));
    typeInto(QStringLiteral("city"), QStringLiteral("Paris"));
    press(QStringLiteral("go"));
    // Once the request is recorded, the answers sent are fixed, while the held answer keeps the
    // form busy. What is typed from here on belongs to the next sending.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));

    // The keyboard still reaches the field under the busy overlay.
    QLineEdit* city = input(QStringLiteral("city"))->lineEdit();
    city->setFocus();
    // The cursor goes to the end without selecting, so " Nord" is added to "Paris" and does not
    // replace it or land in the middle.
    city->end(false);
    QTest::keyClicks(city, QStringLiteral(" Nord"));
    server.release(QStringLiteral("/app/submit"));
    ASSERT_TRUE(waitFor([&] { return form()->completed() && !form()->busy(); }));
    settle();
    const QByteArray body = server.requestsTo(QStringLiteral("/app/submit")).front().body;
    EXPECT_TRUE(body.contains(">Paris</city>")) << body.constData();
    // The completion succeeded for "Paris", but the field now says "Paris Nord". Finishing must
    // clear the changes that were sent and keep this one.
    EXPECT_TRUE(form()->dirty()) << "the answer typed after the press was taken as sent";

    fakes.dialogs.answers = {-1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !fakes.dialogs.requests.isEmpty(); }));
    EXPECT_EQ(fakes.dialogs.requests.front().title, QStringLiteral("Save before exiting?"));
    settle();
    EXPECT_EQ(NavigationManager::instance().pages().size(), home + 1);
    EXPECT_EQ(city->text(), QStringLiteral("Paris Nord"));
}

// The same for a table row of the form: a count changed while the form's own answers are on their way
// goes with the next completion.
TEST_F(FormPageTest, ARowAnsweredWhileTheFormIsSentIsPostedWithTheNextCompletion) {
    serveHomeOpening(QStringLiteral("form.xml"), QStringLiteral("order"));
    serve(QStringLiteral("app/stock.json"), R"X([{"title":"Apples","stock":10}])X");
    // The row takes its count from the data, 10 in the served file, and has a source of its own
    // through `postbroker`. Completing the form therefore makes two kinds of request: one for the
    // changed row and one for the form's answers.
    serve(QStringLiteral("app/form.xml"), R"X(<VYN id="orderpage" key="order">
        <POST id="send" url="submit"/>
        <POST id="rows" url="rows"/>
        <GET id="stock" url="stock.json" autoexecute="true"/>
        <FORM id="order" post="send"><INPUT id="who"/>
          <TABLE id="t" data="stock" height="200">
            <TR postbroker="rows"><TD><INPUT id="qty" type="int" value="{data.stock}"/></TD></TR>
          </TABLE>
          <BUTTON id="go" value="Send" onclick="order.complete()"/></FORM></VYN>)X");
    server.script(QStringLiteral("/app/rows"), test::HttpResponse::text("ok"));
    openHoldingSubmit(QStringLiteral("qty"));
    ASSERT_TRUE(input(QStringLiteral("qty")));
    typeInto(QStringLiteral("who"), QStringLiteral("Ada"));
    QLineEdit* qty = input(QStringLiteral("qty"))->lineEdit();
    // This lambda hides the fixture's retype() for the rest of the test. It keeps to the one line
    // edit fetched before the send and replaces the count that is there.
    const auto retype = [&](const QString& count) {
        qty->setFocus();
        qty->selectAll();
        QTest::keyClicks(qty, count);
    };
    retype(QStringLiteral("7"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    // When the form's own request arrives, the row's has already been made, so the row goes first.
    // The 7 is thereby sent, and the form's held answer leaves time to change the row again.
    ASSERT_EQ(server.requestsTo(QStringLiteral("/app/rows")).size(), 1);

    // The row changes after its own post and before the form has finished. Finishing must not mark
    // this newer count as sent along with the 7.
    retype(QStringLiteral("8"));
    settle();
    server.release(QStringLiteral("/app/submit"));
    ASSERT_TRUE(waitFor([&] { return form()->completed() && !form()->busy(); }));
    settle();
    // The held script is replaced, so that the second completion gets its answer at once.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    press(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/submit")).size() == 2; }));
    const auto rows = server.requestsTo(QStringLiteral("/app/rows"));
    // Two row requests are expected over both completions, 7 first and then 8. A single one would
    // mean that the second press found nothing changed in the row.
    ASSERT_EQ(rows.size(), 2) << "the row changed after its post was taken as sent";
    EXPECT_TRUE(rows.front().body.contains(">7</qty>")) << rows.front().body.constData();
    EXPECT_TRUE(rows.back().body.contains(">8</qty>")) << rows.back().body.constData();
}

TEST_F(FormPageTest, AFormInAScrollerIsSentOnceComesBackAsLeftAndKeepsNoSecret) {
    const QString key = QStringLiteral("5d1c3c02-8f5e-4a7b-9c1d-2e3f4a5b6c7d");
    serveHomeOpening(QStringLiteral("form.xml"), key);
    // The fields cover different ways to lose or alter an answer: a default that gets emptied, a
    // text outside the list of a typeahead, a select that shows a label but stores a value, and a
    // password. The 600 high box makes the form taller than the 480 of the scroller.
    serve(QStringLiteral("app/form.xml"), (R"X(<VYN id="orderpage" key=")X" + key + R"X(">
        <POST id="send" url="submit"/>
        <SCROLLER id="scroll" height="480">
          <FORM id="order" post="send">
            <INPUT id="who" mandatory="true" hint="Name"/>
            <INPUT id="city" default="Paris"/>
            <TYPEAHEAD id="fruit" inputenabled="true"><OPTION value="apple"/><OPTION value="pear"/></TYPEAHEAD>
            <SELECT id="size"><OPTION value="s" label="Small"/><OPTION value="m" label="Medium"/></SELECT>
            <INPUT id="pin" type="password" hint="PIN"/>
            <BUTTON id="go" value="Send" onclick="order.complete()"/>
            <BOX height="600"/>
          </FORM>
        </SCROLLER></VYN>)X")
                                              .toUtf8());
    const size_t home = openHoldingSubmit(QStringLiteral("who"));
    ASSERT_TRUE(input(QStringLiteral("who")));

    typeInto(QStringLiteral("who"), QStringLiteral("Ada"));
    QLineEdit* city = input(QStringLiteral("city"))->lineEdit();
    // The default "Paris" is deleted by hand. The empty field is an answer in its own right, and
    // it must not turn back into the default when the page is opened again.
    QTest::mouseClick(city, Qt::LeftButton);
    city->selectAll();
    QTest::keyClick(city, Qt::Key_Delete);
    TypeaheadView* fruit = viewWith<TypeaheadView>(QStringLiteral("fruit"));
    QTest::mouseClick(fruit->lineEdit(), Qt::LeftButton);
    // "kiwi" is not one of the options; `inputenabled` lets the field take it all the same.
    QTest::keyClicks(fruit->lineEdit(), QStringLiteral("kiwi"));
    QComboBox* size = viewWith<SelectView>(QStringLiteral("size"))->comboBox();
    size->setFocus();
    QTest::keyClick(size, Qt::Key_Down);
    typeInto(QStringLiteral("pin"), QStringLiteral("Q#4321"));
    settle();

    // Send, and Send again while the first one's answers are still on their way.
    pressOnScreen(QStringLiteral("go"));
    ASSERT_TRUE(server.waitForRequests(1));
    clock.advance(400);
    // Clicked through the window, this press goes to whatever the user would hit there while the
    // form is sending. It must not lead to a second request, which the count after the release
    // checks.
    pressOnScreen(QStringLiteral("go"));
    settle();
    server.release(QStringLiteral("/app/submit"));
    ASSERT_TRUE(waitFor([&] { return form() && form()->completed() && !form()->busy(); }));
    settle();
    ASSERT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 1);
    const QString body = QString::fromUtf8(server.requestsTo(QStringLiteral("/app/submit")).front().body);
    // The parts are closing pieces of elements, so they show the value together with the field it
    // belongs to. For the size that is the value `m`, not the label; the city is looked for by its
    // opening alone, as its answer is empty.
    for (const char* part :
         {">Ada</who>", "<city type=\"INPUT\"", ">kiwi</fruit>", ">m</size>", ">Q#4321</pin>"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(part))) << part << "\n" << body.toStdString();

    // A change, then Escape and "No": the page goes without saving it.
    typeInto(QStringLiteral("who"), QStringLiteral(" Byron"));
    fakes.dialogs.answers = {1};
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return NavigationManager::instance().pages().size() == home; }));
    ASSERT_EQ(fakes.dialogs.requests.size(), 1);

    // Opened again from its key: the answers as they were sent.
    clock.advance(400);
    press(QStringLiteral("again"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("who")) != nullptr; }));
    settle();
    EXPECT_EQ(input(QStringLiteral("who"))->lineEdit()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(input(QStringLiteral("city"))->lineEdit()->text(), QString()) << "emptied, not its default";
    EXPECT_EQ(viewWith<TypeaheadView>(QStringLiteral("fruit"))->lineEdit()->text(), QStringLiteral("kiwi"));
    EXPECT_EQ(viewWith<SelectView>(QStringLiteral("size"))->shownText(), QStringLiteral("Medium"));
    EXPECT_EQ(input(QStringLiteral("pin"))->lineEdit()->text(), QString()) << "a secret is never kept";
    EXPECT_FALSE(form()->dirty());

    // The password was sent but not kept, and " Byron" was refused on leaving. Neither may be
    // found in plain form in the store's files.
    for (const QByteArray& unsaved : {QByteArray("Q#4321"), QByteArray(" Byron")})
        EXPECT_FALSE(storeFiles().contains(unsaved)) << unsaved.constData();

    // Completed offline, the page's source refuses to send and loses nothing; once the connection is
    // back, one press sends the answers once.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    QStringList toasts;
    System::setToaster([&toasts](const QString& message, int) { toasts.append(message); });
    monitor->setConnected(false);
    typeInto(QStringLiteral("pin"), QStringLiteral("Q#9876"));
    clock.advance(400);
    pressOnScreen(QStringLiteral("go"));
    // This source is not a background one, so without a connection there is no queue to take the
    // answers. The form tells the user, makes no request, keeps the typed PIN in its field and is
    // no longer busy, ready for another press.
    ASSERT_TRUE(waitFor([&] { return toasts.contains(QStringLiteral("Check your connection")); }))
        << toasts.join('|').toStdString();
    settle();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 1);
    EXPECT_EQ(input(QStringLiteral("pin"))->lineEdit()->text(), QStringLiteral("Q#9876"));
    EXPECT_FALSE(form()->busy());
    monitor->setConnected(true);
    clock.advance(400);
    pressOnScreen(QStringLiteral("go"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/submit")).size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return form()->completed() && !form()->busy(); }));
    settle();
    // Counted again after settling: the refused attempt must not be sent late in addition to the
    // new press, which would make three.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 2);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).back().body.contains("Q#9876"));
    EXPECT_FALSE(storeFiles().contains("Q#9876"));
}

TEST_F(FormPageTest, TabBringsTheNextFieldOfALongFormIntoView) {
    // Twelve fields in all, `name` and then `f1` to `f11`. The first has that id because opening
    // the application waits for it. They stand in a scroller 200 high, so that Tab has to lead
    // beyond what is in view.
    QString fields = QStringLiteral(R"(<INPUT id="name" hint="Field 0"/>)");
    for (int i = 1; i < 12; ++i)
        fields += QStringLiteral(R"(<INPUT id="f%1" hint="Field %1"/>)").arg(i);
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"X(<VYN id="home"><POST id="send" url="submit"/>
        <FORM id="order" post="send"><SCROLLER id="scroll" height="200"><COLUMN>%1</COLUMN></SCROLLER>
        </FORM></VYN>)X")
                                              .arg(fields)
                                              .toUtf8());
    openServedApp();
    ScrollerView* scroller = viewWith<ScrollerView>(QStringLiteral("scroll"));
    ASSERT_TRUE(scroller);
    // Qt gives the keyboard focus to a widget of the active window, so the window is activated
    // before the focus is set and waited for.
    shell->window()->activateWindow();
    QWidget* first = input(QStringLiteral("name"))->editor();
    first->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == first; }));
    // Where the field with the focus lies in the scroller's window, once the scroller has settled.
    const auto shownWhole = [&](const QString& id) {
        EXPECT_TRUE(waitFor([&] { return !scroller->controller().isAnimating(); }));
        InputView* field = input(id);
        ScrollView* area = scroller->scrollView();
        const QRectF placed(field->mapTo(area, QPoint(0, 0)), field->size());
        return area->viewportRect() && area->viewportRect()->contains(placed);
    };
    // Down the form with Tab and up again with Backtab: every field that takes the focus shows whole.
    for (int i = 1; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString id = QStringLiteral("f%1").arg(i);
        ASSERT_EQ(QApplication::focusWidget(), input(id)->editor());
        EXPECT_TRUE(shownWhole(id)) << id.toStdString();
    }
    EXPECT_GT(scroller->controller().offset(), 0);
    // From `f11` back up to `f1`, with 0 standing for the first field, whose id does not follow
    // the pattern. At the end the offset is 0 again, so going up scrolls as far as going down did.
    for (int i = 10; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        const QString id = i == 0 ? QStringLiteral("name") : QStringLiteral("f%1").arg(i);
        ASSERT_EQ(QApplication::focusWidget(), input(id)->editor());
        EXPECT_TRUE(shownWhole(id)) << id.toStdString();
    }
    EXPECT_EQ(scroller->controller().offset(), 0);
}

TEST_F(FormPageTest, TheKeyboardMovesThroughTheFieldsInReadingOrderAndPressesTheButton) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><POST id="send" url="submit"/>
        <FORM id="order" post="send"><INPUT id="name" hint="Name" keyboardinput="next"/>
        <INPUT id="city" hint="City"/><BUTTON id="go" value="Send" onclick="order.complete()"/></FORM></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    QWidget* name = input(QStringLiteral("name"))->editor();
    QWidget* city = input(QStringLiteral("city"))->editor();
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));
    // Return in a field that goes on to the next, then Tab, then Backtab and Tab again.
    QTest::keyClicks(name, QStringLiteral("keys"));
    // `keyboardinput="next"` makes Return go on to the next field instead of just ending the
    // typing, so the focus must be in the city at once.
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), city);
    QTest::keyClicks(city, QStringLiteral("town"));
    // The picture is taken while the focus is still in the city, so a difference afterwards can
    // come from the focus alone.
    const QImage unfocused = button(QStringLiteral("go"))->grab().toImage();
    QTest::keyClick(city, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button(QStringLiteral("go")));
    EXPECT_NE(button(QStringLiteral("go"))->grab().toImage(), unfocused) << "the focus shows on the button";
    // Going back and forth once more shows that the order holds in both directions. The focus has
    // to end on the button again, because Space is sent to whichever widget has it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), city);
    QTest::keyClick(city, Qt::Key_Tab);
    // Space presses the button that has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QByteArray body = server.requestsTo(QStringLiteral("/app/submit")).front().body;
    EXPECT_TRUE(body.contains(">keys</name>") && body.contains(">town</city>")) << body.toStdString();
}

TEST_F(FormPageTest, TheKeyboardAnswersCheckboxAndRadioGroups) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><POST id="send" url="submit"/>
        <FORM id="order" post="send"><INPUT id="name" hint="Name"/>
        <CHECKBOX id="extras"><OPTION value="cheese"/><OPTION value="ham"/><OPTION value="egg"/></CHECKBOX>
        <RADIO id="speed" value="slow" layout="row"><OPTION value="slow"/><OPTION value="fast"/></RADIO>
        <BUTTON id="go" value="Send" onclick="order.complete()"/></FORM></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    QWidget* name = input(QStringLiteral("name"))->editor();
    auto* extras = viewWith<CheckboxView>(QStringLiteral("extras"));
    auto* speed = viewWith<RadioView>(QStringLiteral("speed"));
    ASSERT_TRUE(extras && speed);
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));
    const QImage unfocused = extras->grab().toImage();
    // The receiver is looked up anew for each key, so a key that moves the focus would send the
    // following ones to the next widget.
    const auto keys = [](std::initializer_list<Qt::Key> list) {
        for (const Qt::Key key : list)
            QTest::keyClick(QApplication::focusWidget(), key);
    };

    // Tab reaches the checkboxes; the arrows move through them and Space checks and unchecks.
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), extras);
    settle();
    EXPECT_NE(extras->grab().toImage(), unfocused) << "the focus shows on the group";
    // Space checks "cheese", Down and Space check "ham", Down and Space check "egg", then Up and
    // Space uncheck "ham" again. That leaves the first and the third.
    keys(
        {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Up, Qt::Key_Space});
    settle();
    EXPECT_EQ(extras->checkbox()->values(), (QStringList{QStringLiteral("cheese"), QStringLiteral("egg")}));
    EXPECT_TRUE(extras->items()[2].chosen);
    EXPECT_FALSE(extras->items()[1].chosen);

    // On to the radio buttons, where Right and Space choose the second; then Space presses the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), speed);
    // The row starts at "slow"; Right moves the mark to "fast" and Space takes it as the answer.
    keys({Qt::Key_Right, Qt::Key_Space});
    settle();
    EXPECT_TRUE(speed->items()[1].chosen);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button(QStringLiteral("go")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), speed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QByteArray body = server.requestsTo(QStringLiteral("/app/submit")).front().body;
    // The document must agree with what the views show: both checked options, not the one
    // unchecked again, and the speed chosen with the keys in place of the one the page started
    // with.
    EXPECT_TRUE(body.contains(">cheese<") && body.contains(">egg<") && !body.contains(">ham<") &&
                body.contains(">fast</speed>"))
        << body.toStdString();
}

TEST_F(FormPageTest, TheArrowsBringTheMarkedChoiceOfALongGroupIntoView) {
    QString options;
    for (int i = 0; i < 30; ++i)
        options += QStringLiteral(R"(<OPTION value="o%1">Option %1</OPTION>)").arg(i);
    // Thirty options in a scroller 200 high make the group far longer than the part in view. The
    // focus stays on the one widget, so bringing that into view would not be enough: it is the
    // marked option that has to be followed.
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"X(<VYN id="home">
        <SCROLLER id="scroll" height="200"><COLUMN><INPUT id="name" hint="Name"/>
        <RADIO id="pick">%1</RADIO></COLUMN></SCROLLER></VYN>)X")
                                              .arg(options)
                                              .toUtf8());
    openServedApp();
    ScrollerView* scroller = viewWith<ScrollerView>(QStringLiteral("scroll"));
    auto* pick = viewWith<RadioView>(QStringLiteral("pick"));
    ASSERT_TRUE(scroller && pick);
    shell->window()->activateWindow();
    QWidget* name = input(QStringLiteral("name"))->editor();
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pick);
    // Down the options, far past the scroller's window: the marked one shows all the way.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(pick, Qt::Key_Down);
    // Twenty presses of Down lead from the first option, number 0, to number 20, so each key moves
    // the mark by one.
    ASSERT_EQ(pick->markedOption(), 20);
    EXPECT_TRUE(waitFor([&] { return !scroller->controller().isAnimating(); }));
    settle();
    ScrollView* area = scroller->scrollView();
    // The option's bounds are given within the group, so they are shifted by where the group lies
    // in the scroll area before they are compared with the visible part.
    const QRectF marked = pick->items()[20].bounds().translated(pick->mapTo(area, QPoint(0, 0)));
    ASSERT_TRUE(area->viewportRect());
    EXPECT_TRUE(area->viewportRect()->contains(marked)) << "the option the keys are on is in sight";
    QTest::keyClick(pick, Qt::Key_Space);
    settle();
    EXPECT_EQ(pick->radio()->value(), Value(QStringLiteral("o20")));
}

TEST_F(FormPageTest, ALockedChoiceGroupIsPassedOverByTab) {
    // The two groups are locked in different ways, one by `editable` and the other by `enabled`. A
    // single Tab from the name must therefore pass both and reach the button.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><INPUT id="name" hint="Name"/>
        <RADIO id="speed" value="slow" editable="false"><OPTION value="slow"/><OPTION value="fast"/></RADIO>
        <CHECKBOX id="extras" enabled="false"><OPTION value="cheese"/></CHECKBOX>
        <BUTTON id="go" value="Send"/></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    QWidget* name = input(QStringLiteral("name"))->editor();
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("go")));
}

TEST_F(FormPageTest, TheKeyboardLeavesTheCodeEditorWithControlTab) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><INPUT id="name" hint="Name"/>
        <EDITOR id="code" value="a" height="80"/><BUTTON id="go" value="Send"/></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    QWidget* name = input(QStringLiteral("name"))->editor();
    auto* code = viewWith<EditorView>(QStringLiteral("code"));
    ASSERT_TRUE(code);
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), code->codeEdit());
    // Tab indents the code; Ctrl+Tab goes on to the button, Ctrl+Shift+Tab back to the field before.
    QTest::keyClick(code->codeEdit(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), code->codeEdit());
    // The cursor stood before the "a", so the tab character goes in front of it. The value is
    // compared again at the end, to show that the keys used for leaving changed nothing.
    EXPECT_EQ(code->editor()->value(), std::optional(QStringLiteral("\ta")));
    QTest::keyClick(code->codeEdit(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("go")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), code->codeEdit());
    // Shift+Tab is delivered as Backtab, and the code editor takes the step back when Control is
    // held with it. That leads to the field before it, while Ctrl+Tab led to the button behind.
    QTest::keyClick(code->codeEdit(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(code->editor()->value(), std::optional(QStringLiteral("\ta"))) << "no key went into the code";
}

TEST_F(FormPageTest, AnOpenModalWindowKeepsTheKeyboardInside) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><INPUT id="name" hint="On the page"/>
        <BUTTON id="openwin" value="Open" onclick="win.open()"/>
        <MODAL id="win" width="300" height="200"><COLUMN><INPUT id="inside" hint="In the window"/>
        <BUTTON id="shut" value="Close" onclick="win.close()"/></COLUMN></MODAL></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    press(QStringLiteral("openwin"));
    ASSERT_TRUE(waitFor([&] { return input(QStringLiteral("inside")) != nullptr; }));
    settle();
    QWidget* inside = input(QStringLiteral("inside"))->editor();
    // From nowhere, Tab goes into the window, and round inside it.
    QTest::keyClick(shell.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inside);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("shut")));
    // `shut` is the last stop in the window. Tab must start again at `inside`, although the page
    // below also has an input and a button that could take the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inside) << "not the page under the window";
}

} // namespace
} // namespace vyn
