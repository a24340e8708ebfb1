// The choice inputs on a page of a served application, driven through the whole program: options
// from a GET source of the application, choices by keyboard and mouse, a picked date, the posted
// document the server receives, a missing slider or drawing marked where the user looks, a saved
// drawing emptied with its form, and the pickers the program installs.

#include "shell/shell_fixture.h"

#include "platform/picker_dialog.h"
#include "platform/picker_dialogs.h"
#include "store/records.h"
#include "support/view_host.h"
#include "views/view_theme.h"
#include "widgets/button/button_view.h"
#include "widgets/checkbox/checkbox_view.h"
#include "widgets/datepicker/datepicker_view.h"
#include "widgets/editor/editor_view.h"
#include "widgets/input/input_view.h"
#include "widgets/radio/radio_view.h"
#include "widgets/scribble/scribble_model.h"
#include "widgets/scribble/scribble_view.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/select/select_model.h"
#include "widgets/select/select_view.h"
#include "widgets/slider/slider_model.h"
#include "widgets/slider/slider_view.h"
#include "widgets/switch/switch_view.h"
#include "widgets/text/text_paragraph.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/typeahead/typeahead_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QComboBox>

namespace vyn {
namespace {

/// Answers every date dialog with 7 March 2024.
class March7Pickers final : public IPickerDialogs {
public:
    // The task finishes without suspending on a dialog, so a click on a date field has its answer
    // by the time the test settles. The date comes out in the field and in the posted document as
    // 3/7/2024.
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest) override { co_return QDate(2024, 3, 7); }
    // The pickers no test here needs answer with no value, which a caller has to tell apart from a
    // picked one.
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }
};

// Fixture of the choice tests. A test usually serves its page and data first, then starts the
// program and launches the application from its tile, because sources marked autoexecute fetch as
// the page opens. A test may install its own pickers; the teardown takes them out again.
class ChoicePageTest : public ShellTest {
protected:
    void TearDown() override {
        // A test's pickers are a local of its body and are already destroyed when the teardown
        // runs. The pointer to them is dropped first, so that nothing in the base teardown can
        // reach them.
        PickerDialogs::setInstance(nullptr);
        ShellTest::TearDown();
    }
};

// Answers one input of each kind the way a user would, sends the form, and reads the answers back
// from the request the server recorded. The slider is left alone on purpose: its written value of
// 2 has to be posted too.
TEST_F(ChoicePageTest, ChoicesArePostedAsTheDocument) {
    serve(QStringLiteral("app/sizes.json"),
          R"X([{"code":"s","name":"Small"},{"code":"m","name":"Medium"}])X");
    // The first checkbox option carries a comma in its value, so a value that was split or joined
    // at commas on the way to the server would show up in the posted document. The editor sits
    // inside the form but must stay out of what is posted.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home" key="order">
        <GET id="sizes" url="sizes.json" autoexecute="true"/>
        <POST id="send" url="submit"/>
        <FORM id="order" post="send">
          <SELECT id="size" data="sizes"><OPTION value="{data.code}" label="{data.name}"/></SELECT>
          <RADIO id="speed"><OPTION value="slow"/><OPTION value="fast"/></RADIO>
          <CHECKBOX id="extras"><OPTION value="Smith, John"/><OPTION value="cheese"/></CHECKBOX>
          <SWITCH id="gift"/>
          <SLIDER id="count" value="2" maximum="10"/>
          <DATEPICKER id="when"/>
          <BUTTON id="go" value="Send" onclick="order.complete()"/>
          <EDITOR id="notes" value="&lt;a/&gt;" height="80"/>
        </FORM></VYN>)X");
    // The submit needs a reply of its own, since the end of the test waits for the form's record
    // to become complete.
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    start();
    March7Pickers pickers;
    // Set after start(), because building an ApplicationShell can install the system pickers, as
    // the last test checks, and that would replace an instance set earlier.
    PickerDialogs::setInstance(&pickers);
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    // Three options mean the rows have arrived: the empty option the select puts in front, then
    // Small and Medium. Pressing keys before that would choose from an incomplete list.
    ASSERT_TRUE(waitFor([&] {
        SelectView* size = viewWith<SelectView>(QStringLiteral("size"));
        return size && size->select()->options().size() == 3;
    }));
    ASSERT_TRUE(viewWith<EditorView>(QStringLiteral("notes"))) << "the editor is registered with the program";

    QComboBox* combo = viewWith<SelectView>(QStringLiteral("size"))->comboBox();
    // From the hint (the empty option) down to the first size.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    settle();
    RadioView* speed = viewWith<RadioView>(QStringLiteral("speed"));
    // The marks are rectangles in floating point coordinates of the view, hence the rounding to a
    // point. Index 1 is the second option, so the answer expected below is "fast".
    QTest::mouseClick(speed, Qt::LeftButton, {}, speed->items()[1].mark.center().toPoint());
    CheckboxView* extras = viewWith<CheckboxView>(QStringLiteral("extras"));
    QTest::mouseClick(extras, Qt::LeftButton, {}, extras->items()[0].mark.center().toPoint());
    SwitchView* gift = viewWith<SwitchView>(QStringLiteral("gift"));
    QTest::mouseClick(gift, Qt::LeftButton, {}, gift->trackRect()->center().toPoint());
    DatepickerView* when = viewWith<DatepickerView>(QStringLiteral("when"));
    // The click asks the installed pickers for a date, and March7Pickers answers at once. Settling
    // afterwards lets the field take the date before its text is read.
    QTest::mouseClick(when, Qt::LeftButton, {}, when->fieldRect()->center().toPoint());
    settle();
    EXPECT_EQ(when->text(), QStringLiteral("3/7/2024"));

    ButtonView* go = viewWith<ButtonView>(QStringLiteral("go"));
    ASSERT_TRUE(go);
    ASSERT_TRUE(go->shapeRect());
    QTest::mouseClick(go, Qt::LeftButton, {}, go->shapeRect()->center().toPoint());
    // The post travels over a real request to the test server, so its arrival is waited for rather
    // than expected right after the click.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QString body = QString::fromUtf8(server.requestsTo(QStringLiteral("/app/submit")).front().body);
    // Each expected piece runs from the end of the opening tag to the closing tag, so it matches a
    // whole value: ">2</count>" would not be found in an element holding 12, nor ">Smith,
    // John</extras>" if the name had been split in two.
    for (const char* answer : {">s</size>", ">fast</speed>", ">Smith, John</extras>", ">true</gift>",
                               ">3/7/2024</when>", ">2</count>"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(answer))) << answer << "\n" << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("notes"))) << "the editor is no form field";
    // The reply lands before the program goes away.
    ASSERT_TRUE(waitFor([] {
        const std::optional<Form> record = Form::find(QStringLiteral("order"));
        return record && record->complete();
    }));
}

// Compares pictures instead of texts alone: the select "none" has no options and therefore draws
// its bare hint, and the other two must look the same as long as their empty choice is the current
// one.
TEST_F(ChoicePageTest, AWrittenEmptyChoiceShowsTheHintAsNothingChosenDoes) {
    // The empty choice written without a label, and with one ("None", which read as an answer the form
    // then called missing).
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <SELECT id="size" hint="Size" width="200"><OPTION value=""></OPTION><OPTION value="s">Small</OPTION></SELECT>
        <SELECT id="named" hint="Size" width="200"><OPTION value="">None</OPTION><OPTION value="s">Small</OPTION></SELECT>
        <SELECT id="none" hint="Size" width="200"/></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    // Finds the view afresh on each call, so no pointer is kept across steps that may change the
    // page.
    const auto select = [&](const char* id) { return viewWith<SelectView>(QString::fromLatin1(id)); };
    ASSERT_TRUE(waitFor([&] { return select("size") && select("named") && select("none"); }));
    settle();
    // The pictures can be compared for equality because the three selects share the same hint and
    // the same width of 200; a difference can then come only from what is drawn inside them.
    const auto looks = [&](const char* id) { return select(id)->comboBox()->grab().toImage(); };
    for (const char* id : {"size", "named"}) {
        // The written empty option is the first one and therefore the current one at the start.
        // Its value is an empty string whether or not it has a label.
        ASSERT_EQ(select(id)->select()->value(), Value(QString())) << id;
        // What the user sees of the empty choice is the hint, drawn as a select without options draws it.
        EXPECT_EQ(looks(id), looks("none")) << id;
        EXPECT_EQ(select(id)->shownText(), QStringLiteral("Size")) << id;
        // Chosen and left again by keys, the empty choice shows the hint once more.
        QComboBox* combo = select(id)->comboBox();
        // One step down from the empty option at index 0 reaches "s" at index 1. The key is sent
        // straight to the combo box, so the window need not be active here.
        QTest::keyClick(combo, Qt::Key_Down);
        settle();
        ASSERT_EQ(select(id)->select()->value(), Value(QStringLiteral("s"))) << id;
        // Guards the comparison itself: if the pictures stayed equal with Small chosen, their
        // equality for the empty choice would prove nothing.
        EXPECT_NE(looks(id), looks("none")) << id;
        EXPECT_EQ(select(id)->shownText(), QStringLiteral("Small")) << id;
        QTest::keyClick(select(id)->comboBox(), Qt::Key_Up);
        settle();
        ASSERT_EQ(select(id)->select()->value(), Value(QString())) << id;
        EXPECT_EQ(looks(id), looks("none")) << id;
    }
    // The menu still lists the empty choice by its label.
    EXPECT_EQ(select("named")->comboBox()->itemText(0), QStringLiteral("None"));
}

// Takes two selects through what can part the shown text from the held value: "size" loses its
// chosen option in a reload, and "kind", which has no empty option to fall back on, is cleared by
// its form.
TEST_F(ChoicePageTest, ASelectShowsWhatItHoldsAfterAReloadAndAClear) {
    serve(QStringLiteral("app/sizes.json"),
          R"X([{"code":"s","name":"Small"},{"code":"m","name":"Medium"}])X");
    // The select "kind" is written without a value and without an empty option, so it starts on
    // its first option, Aye. The buttons reach the source and the form through their ids.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="sizes" url="sizes.json" autoexecute="true"/>
        <FORM id="order">
          <SELECT id="size" data="sizes"><OPTION value="{data.code}" label="{data.name}"/></SELECT>
          <SELECT id="kind" mandatory="true" hint="Kind"><OPTION value="a">Aye</OPTION><OPTION value="b">Bee</OPTION></SELECT>
          <BUTTON id="reload" value="Reload" onclick="sizes.start()"/>
          <BUTTON id="clear" value="Clear" onclick="order.clear()"/>
          <BUTTON id="check" value="Check" onclick="order.validate()"/>
        </FORM></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    const auto select = [&](const char* id) { return viewWith<SelectView>(QString::fromLatin1(id)); };
    // Moves the test clock on by 400 ms before clicking, which sets each press apart in time from
    // the one before. The button is looked up again for each press.
    const auto press = [&](const char* id) {
        clock.advance(400);
        ButtonView* button = viewWith<ButtonView>(QString::fromLatin1(id));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
    };
    ASSERT_TRUE(waitFor([&] { return select("size") && select("size")->select()->options().size() == 3; }));
    QComboBox* combo = select("size")->comboBox();
    // Qt reports a focus widget only while one of the program's windows is active, so the window
    // is activated before the focus is set, and the test waits until both have taken effect.
    shell->window()->activateWindow();
    combo->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == combo; }));
    // Down from the empty choice: Small, then Medium, each key where the user's keys go.
    for (const char* shown : {"Small", "Medium"}) {
        // Sent to whichever widget has the focus, not to the combo box by name. If choosing Small
        // had cost the select its focus, the second key would go elsewhere and Medium would never
        // show.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        settle();
        ASSERT_EQ(select("size")->shownText(), QString::fromLatin1(shown));
    }

    // A reload whose rows no longer carry the choice: the select keeps it, and shows it.
    serve(QStringLiteral("app/sizes.json"), R"X([{"code":"s","name":"Small"}])X");
    press("reload");
    // Two options are left after the reload, the empty one and Small, which shows that the new
    // rows have replaced the old ones and Medium is no longer among them.
    ASSERT_TRUE(waitFor([&] { return select("size")->select()->options().size() == 2; }));
    settle();
    // The value "m" has no option behind it any more, so the text Medium has to come from what the
    // select kept of its choice, not from the new list.
    EXPECT_EQ(select("size")->select()->value(), Value(QStringLiteral("m")));
    EXPECT_EQ(select("size")->shownText(), QStringLiteral("Medium"));

    // Chosen and then cleared, a select without an empty option holds nothing and shows nothing chosen,
    // and the mandatory check fails on what the user sees.
    ASSERT_EQ(select("kind")->shownText(), QStringLiteral("Aye"));
    combo = select("kind")->comboBox();
    // Moves from Aye to Bee, so that the clear has a choice to undo that differs from the option
    // the select started on.
    QTest::keyClick(combo, Qt::Key_Down);
    settle();
    ASSERT_EQ(select("kind")->select()->value(), Value(QStringLiteral("b")));
    press("clear");
    settle();
    EXPECT_EQ(select("kind")->select()->value(), Value(QString()));
    // An index of -1 is how a combo box says that no row is current. Falling back to row 0 would
    // show Aye while the form holds an empty value.
    EXPECT_EQ(select("kind")->comboBox()->currentIndex(), -1);
    EXPECT_EQ(select("kind")->shownText(), QStringLiteral("Kind"));
    press("check");
    settle();
    // The four leading spaces belong to the text the view reports and are compared with it.
    EXPECT_EQ(select("kind")->errorShown(), QStringLiteral("    This Field is Mandatory"));
}

// A plain QComboBox commonly changes its choice when the wheel turns over it, even without focus,
// so scrolling past a field could alter an answer unnoticed. Here the turn has to reach the
// scroller around it instead.
TEST_F(ChoicePageTest, TheWheelOverASelectScrollsThePageAndLeavesTheAnswer) {
    // The box of height 3000 gives the page somewhere to scroll to. The select starts on its first
    // option because a downward turn would move it to a later one.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <SCROLLER id="page">
          <COLUMN>
            <SELECT id="outcome" value="fixed" width="240">
              <OPTION value="fixed">Fixed</OPTION><OPTION value="parts">Needs parts</OPTION>
              <OPTION value="revisit">Revisit</OPTION>
            </SELECT>
            <BOX height="3000"/>
          </COLUMN>
        </SCROLLER></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    const auto select = [&] { return viewWith<SelectView>(QStringLiteral("outcome")); };
    ASSERT_TRUE(waitFor([&] { return select() && select()->comboBox()->isVisible(); }));
    settle();
    auto* scroller = viewWith<ScrollerView>(QStringLiteral("page"));
    ASSERT_NE(scroller, nullptr);
    QComboBox* combo = select()->comboBox();
    // A user scrolling down the page with the pointer resting on the field, which has no focus.
    for (int turn = 0; turn < 2; ++turn) {
        // A delta of -120 is one notch downwards. The position is worked out anew for each turn,
        // since the first turn may already have moved the field on the screen.
        test::turnWheel(combo, combo->mapToGlobal(combo->rect().center()), QPoint(0, -120));
        settle();
    }
    // Had the field taken the two turns, it would have gone from Fixed over Needs parts to
    // Revisit.
    EXPECT_EQ(select()->select()->value(), Value(QStringLiteral("fixed")));
    EXPECT_EQ(select()->shownText(), QStringLiteral("Fixed"));
    EXPECT_GT(scroller->controller().offset(), 0) << "the page scrolls instead";
}

// Neither input is marked mandatory itself; the form is, and its check has to reach both. The test
// records the slider's geometry before the check, compares it while the error shows, and again
// after the answer.
TEST_F(ChoicePageTest, AMissingSliderOrDrawingSaysSoWhereTheUserLooks) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <FORM id="order" mandatory="true">
          <SLIDER id="count" maximum="10"/>
          <SCRIBBLE id="sign" width="300" height="100"/>
          <BUTTON id="check" value="Check" onclick="order.validate()"/>
        </FORM></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([&] { return viewWith<ButtonView>(QStringLiteral("check")) != nullptr; }));
    SliderView* count = viewWith<SliderView>(QStringLiteral("count"));
    ScribbleView* sign = viewWith<ScribbleView>(QStringLiteral("sign"));
    ASSERT_TRUE(count && sign);
    // Taken while no error shows, as the reference for where the track must stay and for the
    // height the view must return to.
    const double trackY = count->trackRect()->center().y();
    const double sliderHeight = count->height();
    EXPECT_FALSE(count->errorShown());
    EXPECT_FALSE(sign->errorShown());

    clock.advance(400);
    ButtonView* check = viewWith<ButtonView>(QStringLiteral("check"));
    QTest::mouseClick(check, Qt::LeftButton, {}, check->shapeRect()->center().toPoint());
    settle();
    const QString mandatory = QStringLiteral("This Field is Mandatory");
    // The slider reports its text with five leading spaces, the drawing reports it without.
    EXPECT_EQ(count->errorShown(), QStringLiteral("     ") + mandatory);
    EXPECT_EQ(sign->errorShown(), mandatory);
    // The line goes under the track, which stays where it was.
    EXPECT_GT(count->height(), sliderHeight);
    EXPECT_EQ(count->trackRect()->center().y(), trackY);
    // The search starts at the old height, so it covers just the rows the view gained: growing
    // from 50 to 70, say, it would look at rows 50 to 69. One pixel of the exact error colour is
    // enough and ends both loops.
    const QImage shot = count->grab().toImage();
    const QColor error = ViewTheme::color(QStringLiteral("error"));
    bool red = false;
    for (int y = int(sliderHeight); y < shot.height() && !red; ++y)
        for (int x = 0; x < shot.width() && !red; ++x)
            red = shot.pixelColor(x, y) == error;
    EXPECT_TRUE(red) << "the error is drawn in the error colour under the track";

    // A saved drawing answers it, and its error goes.
    const QPointF origin = sign->padRect()->topLeft();
    // Draws one stroke in coordinates relative to the pad: pressed at (40, 40), led along y = 60
    // in 16 moves from x = 50 to 200 in steps of 10, and released at the last point.
    QTest::mousePress(sign, Qt::LeftButton, {}, (origin + QPointF(40, 40)).toPoint());
    for (int x = 50; x <= 200; x += 10)
        QTest::mouseMove(sign, (origin + QPointF(x, 60)).toPoint());
    QTest::mouseRelease(sign, Qt::LeftButton, {}, (origin + QPointF(200, 60)).toPoint());
    QTest::mouseClick(sign, Qt::LeftButton, {}, sign->saveButton()->center().toPoint());
    settle();
    EXPECT_FALSE(sign->errorShown());

    // Moving the slider answers it, and the error goes.
    QTest::mouseClick(count, Qt::LeftButton, {}, count->pointOf(6)->toPoint());
    settle();
    // The slider holds its value as text, so it is compared with the string "6" and not with a
    // number.
    EXPECT_EQ(count->slider()->value(), Value(QStringLiteral("6")));
    EXPECT_FALSE(count->errorShown());
    EXPECT_EQ(count->height(), sliderHeight);
}

// A saved drawing exists twice, as the value the form holds and as the strokes on the pad.
// Clearing the form has to empty both, or the user would see a signature that is not going to be
// sent.
TEST_F(ChoicePageTest, ClearingTheFormEmptiesASavedDrawing) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <FORM id="order">
          <SCRIBBLE id="sign" width="300" height="120"/>
          <BUTTON id="clear" value="Clear" onclick="order.clear()"/>
        </FORM></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([&] { return viewWith<ButtonView>(QStringLiteral("clear")) != nullptr; }));
    ScribbleView* sign = viewWith<ScribbleView>(QStringLiteral("sign"));
    ASSERT_TRUE(sign);
    const QPointF origin = sign->padRect()->topLeft();
    QTest::mousePress(sign, Qt::LeftButton, {}, (origin + QPointF(40, 40)).toPoint());
    for (int x = 50; x <= 200; x += 10)
        QTest::mouseMove(sign, (origin + QPointF(x, 60)).toPoint());
    QTest::mouseRelease(sign, Qt::LeftButton, {}, (origin + QPointF(200, 60)).toPoint());
    QTest::mouseClick(sign, Qt::LeftButton, {}, sign->saveButton()->center().toPoint());
    settle();
    // Both conditions must hold before the clear: a stored value and a pad with nothing left to
    // save. Otherwise the checks after it could pass without the clear having done anything.
    ASSERT_FALSE(S::isNullOrEmpty(sign->scribble()->value()));
    ASSERT_FALSE(sign->unsaved());

    clock.advance(400);
    ButtonView* clear = viewWith<ButtonView>(QStringLiteral("clear"));
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->shapeRect()->center().toPoint());
    settle();
    EXPECT_TRUE(S::isNullOrEmpty(sign->scribble()->value()));
    // What the pad shows is what the form holds: an empty pad, ready to draw and save again.
    EXPECT_TRUE(sign->strokes().empty());
    // Turns round what was asserted after saving: the cleared pad counts as unsaved again, and the
    // save button is there for the next drawing.
    EXPECT_TRUE(sign->unsaved());
    EXPECT_TRUE(sign->saveButton().has_value());
}

// The default names two boxes in one comma-separated text. The test follows it from the page
// through a clear and a click to the posted document, where each checked box must be its own
// element.
TEST_F(ChoicePageTest, ACheckboxClearedToItsDefaultShowsAndPostsWhatItChecks) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <POST id="send" url="submit"/>
        <FORM id="order" post="send">
          <CHECKBOX id="extras" default="x,y"><OPTION value="x"/><OPTION value="y"/><OPTION value="z"/></CHECKBOX>
          <BUTTON id="clear" value="Clear" onclick="order.clear()"/>
          <BUTTON id="go" value="Send" onclick="order.complete()"/>
        </FORM></VYN>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([&] { return viewWith<CheckboxView>(QStringLiteral("extras")) != nullptr; }));
    const auto press = [&](const char* id) {
        clock.advance(400);
        ButtonView* button = viewWith<ButtonView>(QString::fromLatin1(id));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        settle();
    };
    // Reads the checked boxes from the view's items and not from the model, so it tells what the
    // user sees. The texts come in the order of the options, which here have no label and show
    // their value.
    const auto shownChecked = [&] {
        QStringList out;
        for (const auto& item : viewWith<CheckboxView>(QStringLiteral("extras"))->items())
            if (item.chosen)
                out.append(item.text);
        return out;
    };
    ASSERT_EQ(shownChecked(), (QStringList{"x", "y"}));

    // Cleared before the user touched it, the group still shows its default checked.
    press("clear");
    // Clearing goes back to the default of x and y and not to an empty group.
    EXPECT_EQ(shownChecked(), (QStringList{"x", "y"}));
    CheckboxView* extras = viewWith<CheckboxView>(QStringLiteral("extras"));
    // The third box is added to a default the user never touched. If the defaults were merely
    // drawn and not held, this click would leave z checked alone.
    QTest::mouseClick(extras, Qt::LeftButton, {}, extras->items()[2].mark.center().toPoint());
    settle();
    EXPECT_EQ(shownChecked(), (QStringList{"x", "y", "z"}));

    // The server gets the boxes the user sees checked, one element each.
    press("go");
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QString body = QString::fromUtf8(server.requestsTo(QStringLiteral("/app/submit")).front().body);
    // Counting the closing tags tells three elements from one that holds a joined "x,y,z".
    EXPECT_EQ(body.count(QStringLiteral("</extras>")), 3) << body.toStdString();
    for (const char* answer : {">x</extras>", ">y</extras>", ">z</extras>"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(answer))) << answer << "\n" << body.toStdString();
}

// One huge label goes through three inputs that share a source. Each must show a shortened text,
// yet choose and post the whole value, so the shortening may touch only the display.
TEST_F(ChoicePageTest, ServedLabelsOfAMegabyteAreShownByTheirStartAndChosenWhole) {
    // One option's value, and so its label, is a megabyte: listing or laying it out whole held the
    // window still.
    const QString huge(1024 * 1024, u'x');
    // The expected text is the first kMaxLength characters followed by one ellipsis character, so
    // it is kMaxLength + 1 long.
    const QString shown = huge.left(TextParagraph::kMaxLength) + QChar(0x2026);
    serve(QStringLiteral("app/names.json"), (R"X([{"name":"Aye"},{"name":")X" + huge + R"X("}])X").toUtf8());
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="names" url="names.json" autoexecute="true"/>
        <POST id="send" url="submit"/>
        <FORM id="order" post="send">
          <TYPEAHEAD id="pick" data="names"><OPTION value="{data.name}"/></TYPEAHEAD>
          <RADIO id="one" data="names"><OPTION value="{data.name}"/></RADIO>
          <CHECKBOX id="many" data="names"><OPTION value="{data.name}"/></CHECKBOX>
          <BUTTON id="go" value="Send" onclick="order.complete()"/>
        </FORM></VYN>)X");
    server.script(QStringLiteral("/app/submit"), test::HttpResponse::text("ok"));
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    // The same two rows give different counts: the checkbox group has an item for each, while the
    // typeahead adds an empty choice and comes to three.
    ASSERT_TRUE(waitFor([&] {
        auto* many = viewWith<CheckboxView>(QStringLiteral("many"));
        auto* pick = viewWith<TypeaheadView>(QStringLiteral("pick"));
        return many && many->items().size() == 2 && pick && pick->typeahead()->options().size() == 3;
    }));
    settle();

    // The suggestions list the start of the label (the empty choice last, as it matches nothing);
    // Down twice and Enter choose it whole.
    TypeaheadView* pick = viewWith<TypeaheadView>(QStringLiteral("pick"));
    shell->window()->activateWindow();
    pick->lineEdit()->setFocus();
    ASSERT_TRUE(waitFor([&] { return pick->lineEdit()->hasFocus(); }));
    // With the list closed, this first Down both opens it and marks row 0, which is why a single
    // further Down is enough to reach row 1.
    QTest::keyClick(pick->lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(pick->suggestionsShown());
    const QAbstractItemModel* listed = pick->suggestionsBox()->model();
    ASSERT_EQ(listed->rowCount(), 3);
    EXPECT_EQ(listed->data(listed->index(0, 0)).toString(), QStringLiteral("Aye"));
    // Compared as a flag: a failure must not print a megabyte.
    EXPECT_TRUE(listed->data(listed->index(1, 0)).toString() == shown);
    QTest::keyClick(pick->lineEdit(), Qt::Key_Down);
    ASSERT_EQ(pick->markedSuggestion(), 1);
    QTest::keyClick(pick->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(pick->typeahead()->value() == Value(huge));

    // The groups show the start of the label beside its mark, and a click chooses it whole.
    for (const char* id : {"one", "many"}) {
        // The radio and the checkbox view are both found as their common ChoiceGroupView, so one
        // loop covers them.
        auto* group = viewWith<ChoiceGroupView>(QString::fromLatin1(id));
        ASSERT_EQ(group->items().size(), 2u) << id;
        EXPECT_EQ(group->items()[0].text, QStringLiteral("Aye")) << id;
        EXPECT_TRUE(group->items()[1].text == shown) << id;
        QTest::mouseClick(group, Qt::LeftButton, {}, group->items()[1].mark.center().toPoint());
        settle();
    }

    // The server gets each whole value.
    clock.advance(400);
    ButtonView* go = viewWith<ButtonView>(QStringLiteral("go"));
    QTest::mouseClick(go, Qt::LeftButton, {}, go->shapeRect()->center().toPoint());
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("/app/submit")).isEmpty(); }));
    const QString body = QString::fromUtf8(server.requestsTo(QStringLiteral("/app/submit")).front().body);
    // The whole element content is searched for, from the opening tag's end to the closing tag
    // with the input's id, so a shortened value would fail for the input that sent it.
    for (const char* id : {"pick", "one", "many"})
        EXPECT_TRUE(body.contains(QLatin1Char('>') + huge + QStringLiteral("</") + QLatin1String(id) +
                                  QLatin1Char('>')))
            << id;
}

// Covers a result that arrives while the list is open. The rows, the mark and the answer taken by
// Enter must then follow the new records, although the user has typed and marked against the old
// ones.
TEST_F(ChoicePageTest, OpenSuggestionsListTheOptionsOfTheSourcesNewResult) {
    QByteArray items = "[";
    // Builds eight records, with a comma before each but the first: i = 0 gives
    // {"id":"v0","name":"Item 0"}, and i = 1 gives the same with 1 after a leading comma. The
    // second placeholder occurs twice and is filled in both places.
    for (int i = 0; i < 8; ++i)
        items += QStringLiteral(R"X(%1{"id":"v%2","name":"Item %2"})X").arg(i ? "," : "").arg(i).toUtf8();
    serve(QStringLiteral("app/items.json"), items + "]");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="items" url="items.json" autoexecute="true" autoquery="5"/>
        <TYPEAHEAD id="pick" data="items"><OPTION value="{data.id}" label="{data.name}"/></TYPEAHEAD></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    const auto pick = [&] { return viewWith<TypeaheadView>(QStringLiteral("pick")); };
    // Nine options are the eight records and the empty choice.
    ASSERT_TRUE(waitFor([&] { return pick() && pick()->typeahead()->options().size() == 9; }));
    settle();
    shell->window()->activateWindow();
    QLineEdit* line = pick()->lineEdit();
    line->setFocus();
    ASSERT_TRUE(waitFor([&] { return line->hasFocus(); }));
    QTest::keyClicks(line, QStringLiteral("Item"));
    // Typing does not open the list at once; it opens after the view's own delay, which the test
    // clock steps over.
    clock.advance(TypeaheadView::kSuggestionDelayMs);
    ASSERT_TRUE(pick()->suggestionsShown());
    // Typing opens the list with no row marked, so six steps down lead from -1 to row 5. That row
    // will not exist in the new result of three.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(line, Qt::Key_Down);
    ASSERT_EQ(pick()->markedSuggestion(), 5);

    // While the box is open, the source's next result carries other records.
    serve(QStringLiteral("app/items.json"), R"X([{"id":"r","name":"Red"},{"id":"y","name":"Yellow"}])X");
    // Passes the interval of autoquery="5", which counts in seconds, so the source asks again by
    // itself.
    clock.advance(5000);
    ASSERT_TRUE(waitFor([&] { return pick()->typeahead()->options().size() == 3; }));
    ASSERT_TRUE(pick()->suggestionsShown());
    // Neither new label matches the typed "Item", yet both are listed: the list is not emptied by
    // text that was typed for the old records.
    EXPECT_EQ(pick()->suggestionTexts(),
              (QStringList{QString(), QStringLiteral("Red"), QStringLiteral("Yellow")}));
    EXPECT_EQ(pick()->suggestionsBox()->model()->rowCount(), 3);
    EXPECT_EQ(pick()->markedSuggestion(), -1) << "no row of the old list stays marked";
    // Enter takes the typed text, which no option carries: nothing gone is answered.
    QTest::keyClick(line, Qt::Key_Return);
    settle();
    EXPECT_FALSE(pick()->typeahead()->dirty());
    EXPECT_EQ(pick()->typeahead()->value(), Value(QString()));
    // The new rows are what Down and Enter choose from.
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    // Looks the marked row up by its text, so the check does not rest on where the empty choice
    // stands. QStringList::value gives an empty string for an index out of range, so a missing
    // mark fails the assertion without a crash.
    ASSERT_EQ(pick()->suggestionTexts().value(pick()->markedSuggestion()), QStringLiteral("Yellow"));
    QTest::keyClick(line, Qt::Key_Return);
    settle();
    // The value is the record's id while the field shows its name.
    EXPECT_EQ(pick()->typeahead()->value(), Value(QStringLiteral("y")));
    EXPECT_EQ(line->text(), QStringLiteral("Yellow"));
}

// A widget that is disabled while it has the focus passes it on to the next one in Qt, so a select
// that goes busy could lose the user's keys to the field after it. The reload is held at the
// server to keep the busy state open for the checks.
TEST_F(ChoicePageTest, ASelectKeepsTheKeyboardWhileItsSourceReloads) {
    const QByteArray sizes = R"X([{"code":"s","name":"Small"},{"code":"m","name":"Medium"}])X";
    // The answers are queued in the order of the requests: the first fetch, at the opening of the
    // page, is answered at once, the second, from the automatic reload, waits for release().
    server.enqueue(QStringLiteral("/app/sizes.json"), test::HttpResponse::json(sizes));
    test::HttpResponse held = test::HttpResponse::json(sizes);
    held.hold = true;
    server.enqueue(QStringLiteral("/app/sizes.json"), held);
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="sizes" url="sizes.json" autoexecute="true" autoquery="5"/>
        <SELECT id="size" data="sizes"><OPTION value="{data.code}" label="{data.name}"/></SELECT>
        <INPUT id="note" hint="Note"/></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    const auto select = [&] { return viewWith<SelectView>(QStringLiteral("size")); };
    ASSERT_TRUE(waitFor([&] { return select() && select()->select()->options().size() == 3; }));
    settle();
    shell->window()->activateWindow();
    QComboBox* combo = select()->comboBox();
    combo->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == combo; }));
    QTest::keyClick(combo, Qt::Key_Down);
    settle();
    ASSERT_EQ(select()->select()->value(), Value(QStringLiteral("s")));

    // The source reloads on its own while the user is on the select: the select shows itself busy,
    // and the keyboard stays with it rather than moving on to the note.
    clock.advance(5000);
    // The held request shows that the reload has begun and its answer is still out, which is the
    // span in which the focus could be lost.
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    settle();
    // Makes sure the select really is blocked at this moment; otherwise the focus check that
    // follows would say nothing about the busy state.
    ASSERT_FALSE(select()->menuActive());
    EXPECT_TRUE(select()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == select());
    server.release();
    ASSERT_TRUE(waitFor([&] { return !select()->select()->busy(); }));
    settle();
    // While busy, the focus may rest anywhere within the select. Once the rows are in, it has to
    // be back on the combo box itself, so that the next Down moves from Small to Medium.
    ASSERT_EQ(QApplication::focusWidget(), combo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    settle();
    EXPECT_EQ(select()->select()->value(), Value(QStringLiteral("m")));
    EXPECT_TRUE(viewWith<InputView>(QStringLiteral("note"))->lineEdit()->text().isEmpty());
}

// The list is a widget of its own, placed by the field and not carried along by the scrolled
// content, so its distance from the field is measured before and after the page moves.
TEST_F(ChoicePageTest, OpenSuggestionsStayUnderTheirFieldAsThePageScrolls) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <SCROLLER id="page">
          <COLUMN>
            <BOX height="100"/>
            <TYPEAHEAD id="fruit"><OPTION value="apple">Apple</OPTION><OPTION value="pear">Pear</OPTION></TYPEAHEAD>
            <BOX height="3000"/>
          </COLUMN>
        </SCROLLER></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    const auto fruit = [&] { return viewWith<TypeaheadView>(QStringLiteral("fruit")); };
    ASSERT_TRUE(waitFor([&] { return fruit() && fruit()->lineEdit()->isVisible(); }));
    settle();
    shell->window()->activateWindow();
    QLineEdit* line = fruit()->lineEdit();
    line->setFocus();
    ASSERT_TRUE(waitFor([&] { return line->hasFocus(); }));
    QTest::keyClick(line, Qt::Key_Down);
    ASSERT_TRUE(fruit()->suggestionsShown());
    QListView* box = fruit()->suggestionsBox();
    // How far the box's top lies below the field's bottom edge.
    const auto gap = [&] {
        // The field's lower edge is converted to the coordinates of the box's parent, in which the
        // box's geometry is given too. With an edge at 140 and the box at 142 the gap is 2, and
        // after scrolling by 60 it is 82 - 80, still 2.
        const QPoint under = line->mapTo(box->parentWidget(), QPoint(0, line->height()));
        return box->geometry().top() - under.y();
    };
    const int before = gap();
    auto* scroller = viewWith<ScrollerView>(QStringLiteral("page"));
    // The pointer rests on the field while the wheel turns.
    for (int turn = 0; turn < 2; ++turn) {
        test::turnWheel(fruit(), fruit()->mapToGlobal(QPointF(fruit()->rect().center())), QPoint(0, -120));
        settle();
    }
    // Without a real scroll, and without the list still open, an unchanged gap would prove
    // nothing.
    ASSERT_GT(scroller->controller().offset(), 0);
    ASSERT_TRUE(fruit()->suggestionsShown());
    EXPECT_EQ(gap(), before) << "the box moves with its field";
}

// Builds the shell directly instead of through the fixture's start(), then checks both ends of the
// pickers' life: installed with the shell, and gone with it.
TEST_F(ChoicePageTest, TheProgramInstallsTheSystemPickers) {
    shell = std::make_unique<ApplicationShell>(ApplicationShell::Options{true, {}});
    // Casting the address gives null for another kind of picker, where casting the reference would
    // throw.
    EXPECT_TRUE(dynamic_cast<SystemPickerDialogs*>(&PickerDialogs::instance()));
    // Started the whole way, so nothing of the start waits on a program that is gone.
    shell->show();
    QCoreApplication::processEvents();
    clock.advance(1000);
    ASSERT_TRUE(waitFor([this] { return shell->isMounted(); }));
    // The shell is destroyed within the test because the pickers' removal can be observed only
    // after that.
    shell.reset();
    EXPECT_FALSE(PickerDialogs::installed());
}

} // namespace
} // namespace vyn
