// The text input view: typing through the formatters into the model, the validation a second after the
// last change, the error text, hidden text and its button, the clear button, the action key, focus,
// and what the field looks like.

#include "widgets/input/field_view_fixture.h"

#include "views/view_theme.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "support/text_printer.h"

namespace vyn::test {
namespace {

// Finds models and views by the id in the markup and types with real key events. Tests can then
// compare both ends of the path: text() reads what reached the model, lineOf() what the editor
// shows.
class InputViewTest : public FieldViewTest {
protected:
    /// The inputs of `xml` (a column of them, or one).
    WidgetView* showInputs(const QString& xml, QSize size = QSize(400, 300)) { return showMarkup(xml, size); }

    InputModel* input(const QString& id) const {
        // Looks through the models shown so far and takes the first InputModel with this id; null
        // if there is none, which most tests would then dereference, so an id has to match the
        // markup exactly.
        for (const auto& model : m_models)
            if (auto* found = dynamic_cast<InputModel*>(ModelFinder::find(model.get(), id)))
                return found;
        return nullptr;
    }
    InputView* viewOf(const QString& id) const {
        // Searches the window instead of the models, so it finds a view only once the markup has
        // been shown. A view without a model is passed over.
        for (InputView* view : findViews<InputView>(m_window.get()))
            if (view->model() && view->model()->id() == id)
                return view;
        return nullptr;
    }
    QLineEdit* lineOf(const QString& id) const {
        InputView* view = viewOf(id);
        return view ? view->lineEdit() : nullptr;
    }
    /// Types `text` into the field of `id` after giving it the focus.
    void typeInto(const QString& id, const QString& text) {
        // Asks for editor() and not lineEdit(), so that fields of one line and of several are
        // typed into the same way. The text already there stays: after "abc", typing "d" makes
        // "abcd".
        QWidget* editor = viewOf(id)->editor();
        editor->setFocus();
        QTest::keyClicks(editor, text);
        // Lets the view take up the changed model before the test looks at it.
        frame();
    }
    QString text(const QString& id) const {
        return S::toStr(input(id)->value()).value_or(QStringLiteral("<none>"));
    }

    // Searches depth first and starts with the model itself, so it works for a lone INPUT as well
    // as for inputs inside a COLUMN.
    struct ModelFinder {
        static WidgetModel* find(WidgetModel* model, const QString& id) {
            if (model->id() == id)
                return model;
            for (const auto& child : model->children())
                if (WidgetModel* found = find(child.get(), id))
                    return found;
            return nullptr;
        }
    };
};

// The test keeps its own time: "abc" is typed at 0 ms and "d" at 900 ms, so the validation is due
// at 1900 ms. At 1800 ms there must be no error yet, although a second has passed since "abc".
TEST_F(InputViewTest, TypingWritesEachChangeAndValidatesASecondAfterTheLast) {
    showInputs(QStringLiteral(R"X(<INPUT id="mail" type="email"/>)X"));
    InputModel* mail = input(QStringLiteral("mail"));
    typeInto(QStringLiteral("mail"), QStringLiteral("abc"));
    EXPECT_EQ(text(QStringLiteral("mail")), QStringLiteral("abc"));
    EXPECT_TRUE(mail->dirty());
    EXPECT_TRUE(mail->touched());
    EXPECT_FALSE(mail->error());
    // Kept from before the error appears, to show later that the message makes the view taller
    // without changing the box of the field.
    const QRectF before = *viewOf(QStringLiteral("mail"))->fieldRect();

    clock.advance(900);
    typeInto(QStringLiteral("mail"), QStringLiteral("d"));
    clock.advance(900);
    EXPECT_FALSE(mail->error()) << "typing again postpones the validation";
    // Completes the 1000 ms since "d".
    clock.advance(100);
    frame();
    EXPECT_TRUE(mail->error());
    EXPECT_EQ(mail->errortext(), QStringLiteral("Invalid email"));
    InputView* view = viewOf(QStringLiteral("mail"));
    EXPECT_EQ(view->errorText(), QStringLiteral("Invalid email"));
    // The error shows under the field, in the error colour, and the field keeps its size.
    EXPECT_EQ(*view->fieldRect(), before);
    // The view as a whole grows by more than 10 pixels to make room for the line of error text.
    EXPECT_GT(view->layoutRect()->height, before.height() + 10);
    EXPECT_EQ(view->borderColor(), ViewTheme::color(QStringLiteral("error")));
    const QImage image = shotOnWhite();
    const QColor error = ViewTheme::color(QStringLiteral("error"));
    bool found = false;
    // Starts two pixels below the field so that its red frame is not taken for the text. Red and
    // green may be off by up to 40, since the edges of letters are blended with the white ground,
    // and pure white is ruled out.
    for (int y = int(before.bottom()) + 2; y < int(view->layoutRect()->height) && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = std::abs(image.pixelColor(x, y).red() - error.red()) < 40 &&
                    std::abs(image.pixelColor(x, y).green() - error.green()) < 40 &&
                    image.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(found) << "the error text is drawn under the field";

    typeInto(QStringLiteral("mail"), QStringLiteral("@example.com"));
    clock.advance(1000);
    EXPECT_FALSE(mail->error());
}

TEST_F(InputViewTest, AMandatoryFieldEmptiedByTheUserIsRequired) {
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="a" value="x" mandatory="true"/>
        <INPUT id="b" value="y" mandatory="true" errortext="Tell us"/></COLUMN>)X"));
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b")}) {
        viewOf(id)->editor()->setFocus();
        // End puts the caret behind the single letter, so that Backspace empties the field
        // whatever the caret's place was.
        QTest::keyClick(viewOf(id)->editor(), Qt::Key_End);
        QTest::keyClick(viewOf(id)->editor(), Qt::Key_Backspace);
    }
    // Both fields were changed at the same clock time, so one step of a second validates them
    // both.
    clock.advance(1000);
    EXPECT_TRUE(input(QStringLiteral("a"))->error());
    // "a" has no text of its own and gets the general message; "b" keeps the one from its markup.
    EXPECT_EQ(input(QStringLiteral("a"))->errortext(), QStringLiteral("Field required"));
    EXPECT_EQ(input(QStringLiteral("b"))->errortext(), QStringLiteral("Tell us"));
}

TEST_F(InputViewTest, AnsweringARequiredFieldAgainTakesItsErrorAway) {
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="a" value="x" mandatory="true"/>
        <INPUT id="b" value="y" mandatory="true" errortext="Tell us"/>
        <INPUT id="c" value="z" error="true" errortext="Checked by the server"/></COLUMN>)X"));
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b")}) {
        viewOf(id)->editor()->setFocus();
        QTest::keyClick(viewOf(id)->editor(), Qt::Key_End);
        QTest::keyClick(viewOf(id)->editor(), Qt::Key_Backspace);
    }
    // First round: the emptied fields get their errors, which the two assertions below make sure
    // of before the answer is typed.
    clock.advance(1000);
    frame();
    ASSERT_TRUE(input(QStringLiteral("a"))->alarming());
    ASSERT_TRUE(input(QStringLiteral("b"))->alarming());
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        typeInto(id, QStringLiteral("w"));
    // Second round: a second after the new letters the fields are validated again, this time with
    // content.
    clock.advance(1000);
    frame();
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b")}) {
        EXPECT_FALSE(input(id)->error()) << id.toStdString();
        EXPECT_FALSE(input(id)->alarming()) << id.toStdString() << ": the form would refuse to complete";
        // The errortext attribute of "b" is still in its markup, but the view must show it only
        // while there is an error.
        EXPECT_EQ(viewOf(id)->errorText(), std::nullopt) << id.toStdString();
    }
    // Field "c" has also been typed into and validated, yet its error came from the markup, so a
    // passing validation must not remove it.
    EXPECT_TRUE(input(QStringLiteral("c"))->error()) << "an error the template set is not the field's own";
    EXPECT_EQ(viewOf(QStringLiteral("c"))->errorText(), QStringLiteral("Checked by the server"));
}

TEST_F(InputViewTest, FocusLostCommitsAFieldThatNeverHadAValue) {
    // Forgets handlers run earlier, because the list is compared as a whole below.
    runtime.runs.clear();
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="a" mandatory="true" onfocuslost="left()"/>
        <INPUT id="b" value="" mandatory="true"/><INPUT id="c"/></COLUMN>)X"));
    lineOf(QStringLiteral("a"))->setFocus();
    // Having the focus is enough to count as touched; nothing has been typed.
    EXPECT_TRUE(input(QStringLiteral("a"))->touched());
    // Giving "b" the focus is what takes it from "a" and runs the handler of "a".
    lineOf(QStringLiteral("b"))->setFocus();
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("a: left()")});
    // Leaving the field turns its missing value into an empty string. That is a change, so the
    // mandatory check runs, and it does so without the clock being moved.
    EXPECT_EQ(input(QStringLiteral("a"))->value(), Value(QString()));
    EXPECT_TRUE(input(QStringLiteral("a"))->error()) << "at once, without waiting";
    // Field "b" already holds an empty string, so leaving it writes nothing new and raises no
    // error even though it is mandatory.
    lineOf(QStringLiteral("c"))->setFocus();
    EXPECT_FALSE(input(QStringLiteral("b"))->error()) << "an empty value already held commits nothing";
}

TEST_F(InputViewTest, FormattersShapeWhatIsTyped) {
    showInputs(QStringLiteral(R"X(<COLUMN>
        <INPUT id="digits" allow="0-9"/>
        <INPUT id="nox" deny="x"/>
        <INPUT id="code" allow="a-z" mask="##-##"/>
        <INPUT id="short" length="5"/>
        <INPUT id="upper" case="upper"/>
        <INPUT id="num" type="Numeric,more" keyboardtype="text"/>
    </COLUMN>)X"),
               QSize(400, 500));
    typeInto(QStringLiteral("digits"), QStringLiteral("a1b2"));
    typeInto(QStringLiteral("nox"), QStringLiteral("xaxb"));
    // The capital B is outside a-z and is skipped without using a slot, so a, c, d and e fill the
    // mask as "ac-de".
    typeInto(QStringLiteral("code"), QStringLiteral("aBcde"));
    typeInto(QStringLiteral("short"), QStringLiteral("abcdef"));
    typeInto(QStringLiteral("upper"), QStringLiteral("shout"));
    // The x is refused, but the point at the end of "1." has to be kept, or the 5 would make "15".
    typeInto(QStringLiteral("num"), QStringLiteral("1x.5"));
    EXPECT_EQ(text(QStringLiteral("digits")), QStringLiteral("12"));
    // The editor is checked as well as the model: a refused character must also disappear from
    // what the user sees.
    EXPECT_EQ(lineOf(QStringLiteral("digits"))->text(), QStringLiteral("12"));
    EXPECT_EQ(text(QStringLiteral("nox")), QStringLiteral("ab"));
    EXPECT_EQ(text(QStringLiteral("code")), QStringLiteral("ac-de"));
    EXPECT_EQ(text(QStringLiteral("short")), QStringLiteral("abcde"));
    EXPECT_EQ(text(QStringLiteral("upper")), QStringLiteral("SHOUT"));
    EXPECT_EQ(text(QStringLiteral("num")), QStringLiteral("1.5"));
    EXPECT_EQ(viewOf(QStringLiteral("num"))->keyboard(), InputView::Keyboard::number) << "the format wins";
    EXPECT_EQ(viewOf(QStringLiteral("num"))->formatMessage(), QStringLiteral("Value is not a number"));
    // A numeric format has a message but no validator.
    EXPECT_FALSE(viewOf(QStringLiteral("num"))->hasValidator());

    // A format changed at run time takes effect at the next build.
    input(QStringLiteral("digits"))->setFormat(Value(QStringLiteral("email")));
    frame();
    EXPECT_EQ(viewOf(QStringLiteral("digits"))->keyboard(), InputView::Keyboard::email);
    EXPECT_TRUE(viewOf(QStringLiteral("digits"))->hasValidator());
}

TEST_F(InputViewTest, ForcedCaseKeepsTheCaretAfterALetterThatGrows) {
    showInputs(QStringLiteral(R"X(<INPUT id="street" case="upper"/>)X"));
    // The upper case of "ß" is two letters: the next key goes after both.
    typeInto(QStringLiteral("street"), QStringLiteral("straße"));
    // Six keys give seven letters. If the caret moved by one place for the "ß", the "e" would land
    // between the two S and the text would be "STRASES".
    EXPECT_EQ(text(QStringLiteral("street")), QStringLiteral("STRASSE"));
    QLineEdit* line = lineOf(QStringLiteral("street"));
    EXPECT_EQ(line->text(), QStringLiteral("STRASSE"));
    EXPECT_EQ(line->cursorPosition(), 7);

    // Typed in the middle, the caret stays after the grown letter and before the rest.
    line->setCursorPosition(2);
    // From "ST|RASSE" the "ß" puts in SS and moves the caret to 4, then the "a" goes in behind it
    // and moves the caret to 5.
    QTest::keyClicks(line, QStringLiteral("ßa"));
    EXPECT_EQ(text(QStringLiteral("street")), QStringLiteral("STSSARASSE"));
    EXPECT_EQ(line->cursorPosition(), 5);
}

TEST_F(InputViewTest, ALengthLimitCountsWhatTheUserSeesAndNeverSplitsACharacter) {
    showInputs(QStringLiteral(R"X(<INPUT id="short" length="5"/>)X"));
    typeInto(QStringLiteral("short"), QStringLiteral("abcd"));
    // This emoji takes two QChars, so a limit that counted QChars could cut it in half.
    const QString smile = QStringLiteral("\U0001F600");
    // Two emojis are pasted where one place is left: the first fits whole, the second is dropped.
    // The result has five characters but six QChars.
    QGuiApplication::clipboard()->setText(smile + smile);
    QTest::keyClick(lineOf(QStringLiteral("short")), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(QStringLiteral("short")), QStringLiteral("abcd") + smile);

    QLineEdit* line = lineOf(QStringLiteral("short"));
    // Empties the field by keyboard, so the next paste starts with all five places free.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    // The accent is a code point of its own that joins the e before it. Two emojis, the accented
    // e, f and g make five characters, which take eight QChars; h, i and j are dropped.
    QGuiApplication::clipboard()->setText(smile + smile + QStringLiteral("e\u0301fghij"));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(QStringLiteral("short")), smile + smile + QStringLiteral("e\u0301fg"))
        << "five characters, the accent with its letter";
    EXPECT_EQ(line->text(), text(QStringLiteral("short")));
}

TEST_F(InputViewTest, AMaskGivesAnEmojiOneSlotWhole) {
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="code" mask="##-##"/>
        <INPUT id="last" mask="0#"/></COLUMN>)X"));
    const QString smile = QStringLiteral("\U0001F600");
    for (const QString id : {QStringLiteral("code"), QStringLiteral("last")}) {
        lineOf(id)->setFocus();
        // The same text goes into both masks. Under "##-##" the 1 and the emoji take the first two
        // slots and "bc" follows the dash; under "0#" the emoji takes the last slot and "bc" finds
        // none.
        QGuiApplication::clipboard()->setText(QStringLiteral("1") + smile + QStringLiteral("bc"));
        QTest::keyClick(lineOf(id), Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(text(QStringLiteral("code")), QStringLiteral("1") + smile + QStringLiteral("-bc"));
    EXPECT_EQ(text(QStringLiteral("last")), QStringLiteral("1") + smile) << "the last slot takes it whole";
    EXPECT_EQ(lineOf(QStringLiteral("last"))->text(), QStringLiteral("1") + smile);
}

TEST_F(InputViewTest, PasswordsAreHiddenUntilShown) {
    // The field asks for three lines and is a password, so it needs one kind of editor while
    // hidden and another while shown.
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="pw" type="password" lines="3"/>
        <INPUT id="cl" type="password" clear="true"/></COLUMN>)X"));
    InputView* view = viewOf(QStringLiteral("pw"));
    ASSERT_TRUE(view->lineEdit()) << "hidden text is one line";
    EXPECT_EQ(view->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view->suffix(), InputView::Suffix::showPassword);
    typeInto(QStringLiteral("pw"), QStringLiteral("Secret1!"));
    EXPECT_EQ(text(QStringLiteral("pw")), QStringLiteral("Secret1!"));

    const QRectF button = *view->suffixRect();
    // The click goes to the view and not to the editor, at a place given in the view's own
    // coordinates.
    QTest::mouseClick(view, Qt::LeftButton, {}, button.center().toPoint());
    frame();
    // Showing the text changes the editor from one line to several. The pointer is therefore asked
    // for again, and the text must survive the change.
    ASSERT_TRUE(view->textEdit()) << "shown, it has its three lines";
    EXPECT_EQ(view->textEdit()->toPlainText(), QStringLiteral("Secret1!"));
    EXPECT_EQ(view->suffix(), InputView::Suffix::hidePassword);
    // The rectangle is read anew, as the field now has another height than when the first click
    // was made.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->suffixRect()->center().toPoint());
    frame();
    ASSERT_TRUE(view->lineEdit());
    EXPECT_EQ(view->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Secret1!"));

    EXPECT_EQ(viewOf(QStringLiteral("cl"))->suffix(), InputView::Suffix::clear) << "clear replaces the eye";
}

TEST_F(InputViewTest, APasswordFieldLooksLikeTheOthersAndShowsItsHint) {
    // Both fields have clear="true", so the password field shows the clear button instead of the
    // eye and the two can be compared pixel by pixel.
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="plain" hint="PIN" clear="true"/>
        <INPUT id="pw" type="password" hint="PIN" clear="true"/></COLUMN>)X"));
    // A field with the focus may look different from one without, so neither may have it when the
    // picture is taken.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    frame();
    const QImage shot = shotOnWhite();
    // Cuts the box of one field out of the window's picture. fieldRect() is relative to the view,
    // so its corner is first moved to window coordinates.
    const auto fieldImage = [&](const QString& id) {
        InputView* view = viewOf(id);
        const QRect field = view->fieldRect()->toAlignedRect();
        return shot.copy(QRect(view->mapTo(m_window.get(), field.topLeft()), field.size()));
    };
    const QImage plain = fieldImage(QStringLiteral("plain"));
    const QImage hidden = fieldImage(QStringLiteral("pw"));
    // Must hold before the loop, which reads both pictures at the positions of the first.
    ASSERT_EQ(plain.size(), hidden.size());
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != hidden.pixel(x, y))
                ++differing;
    // No tolerance is given: one pixel of another colour is enough to fail.
    EXPECT_EQ(differing, 0) << "the same fill, frame and hint while empty";
}

TEST_F(InputViewTest, TheClearButtonEmptiesTheField) {
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="a" value="something" clear="true" onchange="changed()"/>
        <INPUT id="ro" value="fixed" clear="true" editable="false"/></COLUMN>)X"));
    InputView* view = viewOf(QStringLiteral("a"));
    ASSERT_EQ(view->suffix(), InputView::Suffix::clear);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->suffixRect()->center().toPoint());
    frame();
    EXPECT_EQ(text(QStringLiteral("a")), QString());
    EXPECT_EQ(view->lineEdit()->text(), QString());
    // Gives the onchange handler its second after the change before its run is looked for.
    clock.advance(1000);
    EXPECT_TRUE(runtime.runs.contains(QStringLiteral("a: changed()")));

    InputView* readOnly = viewOf(QStringLiteral("ro"));
    // A field that cannot be edited offers no clear button, even with clear="true".
    EXPECT_EQ(readOnly->suffix(), InputView::Suffix::none);
    // The keys are sent all the same; neither the model nor the editor may take them.
    typeInto(QStringLiteral("ro"), QStringLiteral("zz"));
    EXPECT_EQ(text(QStringLiteral("ro")), QStringLiteral("fixed"));
    EXPECT_EQ(readOnly->lineEdit()->text(), QStringLiteral("fixed"));
}

TEST_F(InputViewTest, TheActionKeyMovesOrDropsTheFocus) {
    showInputs(
        QStringLiteral(R"X(<COLUMN><INPUT id="a" keyboardinput="next"/><INPUT id="b" keyboardinput="done"/>
        <INPUT id="c" keyboardinput="previous"/></COLUMN>)X"));
    lineOf(QStringLiteral("a"))->setFocus();
    // Return stands for the action key: "next" goes on to the following field of the column, and
    // "done" below leaves the field without the focus.
    QTest::keyClick(lineOf(QStringLiteral("a")), Qt::Key_Return);
    EXPECT_TRUE(lineOf(QStringLiteral("b"))->hasFocus());
    QTest::keyClick(lineOf(QStringLiteral("b")), Qt::Key_Return);
    EXPECT_FALSE(lineOf(QStringLiteral("b"))->hasFocus());
    lineOf(QStringLiteral("c"))->setFocus();
    QTest::keyClick(lineOf(QStringLiteral("c")), Qt::Key_Return);
    EXPECT_TRUE(lineOf(QStringLiteral("c"))->hasFocus()) << "an unknown action does nothing";
}

TEST_F(InputViewTest, AValueSetOnTheModelReplacesTheTextAndKeepsTheCaret) {
    showInputs(QStringLiteral(R"X(<INPUT id="a" value="hello"/>)X"));
    QLineEdit* line = lineOf(QStringLiteral("a"));
    EXPECT_EQ(line->text(), QStringLiteral("hello"));
    // Puts the caret away from both ends, so that a caret reset to the start or moved to the end
    // of the new text would be noticed.
    line->setCursorPosition(2);
    input(QStringLiteral("a"))->setValue(Value(QStringLiteral("jello world")));
    frame();
    EXPECT_EQ(line->text(), QStringLiteral("jello world"));
    EXPECT_EQ(line->cursorPosition(), 2);
    // The text came from setValue and not from the user, so the field still counts as unanswered.
    EXPECT_FALSE(input(QStringLiteral("a"))->dirty()) << "only an answer makes a field dirty";
}

TEST_F(InputViewTest, SizesMarginsAndLines) {
    showInputs(QStringLiteral(R"X(<COLUMN>
        <INPUT id="plain"/>
        <INPUT id="dense" dense="true" hint="Search"/>
        <INPUT id="wide" width="300"/>
        <INPUT id="notes" lines="3"/>
    </COLUMN>)X"),
               QSize(500, 600));
    // The reference for the other fields: of the default width of 200, a margin of 4 on either
    // side leaves 192 for the box.
    const QRectF plain = *viewOf(QStringLiteral("plain"))->fieldRect();
    EXPECT_EQ(viewOf(QStringLiteral("plain"))->layoutRect()->width, 200);
    EXPECT_EQ(plain.left(), 4) << "margins of 4";
    EXPECT_EQ(plain.width(), 192);
    const QRectF dense = *viewOf(QStringLiteral("dense"))->fieldRect();
    EXPECT_EQ(dense.left(), 4) << "no margins, padding of 4";
    EXPECT_LT(dense.height(), plain.height());
    EXPECT_EQ(lineOf(QStringLiteral("dense"))->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(viewOf(QStringLiteral("wide"))->layoutRect()->width, 300);
    InputView* notes = viewOf(QStringLiteral("notes"));
    // Stops here if the editor is not the one for several lines, which lines="3" asks for.
    ASSERT_TRUE(notes->textEdit());
    // The 30 pixels are a lower bound for two more lines of text, so the check does not hang on
    // the exact height of the font.
    EXPECT_GT(notes->fieldRect()->height(), plain.height() + 30) << "three lines high";
    // The text sits inside the field's box.
    EXPECT_TRUE(plain.contains(QRectF(lineOf(QStringLiteral("plain"))->geometry())));
}

TEST_F(InputViewTest, AFieldOfSeveralLinesShowsEachOfItsLinesWithoutScrolling) {
    showInputs(QStringLiteral(R"X(<COLUMN>
        <INPUT id="two" maxlines="2"/>
        <INPUT id="grow" lines="1" maxlines="3"/>
        <INPUT id="notes" lines="3"/>
        <INPUT id="free" keyboardtype="multiline"/>
    </COLUMN>)X"),
               QSize(400, 500));
    // A scroll range of 0 means that the whole text fits, and the bar itself must be hidden as
    // well. A field without a text editor of several lines counts as not shown.
    const auto shown = [this](const QString& id) {
        // The editor hides its scroll bar once the events of its resize have run.
        QCoreApplication::processEvents();
        QPlainTextEdit* edit = viewOf(id)->textEdit();
        return edit && edit->verticalScrollBar()->maximum() == 0 && !edit->verticalScrollBar()->isVisible();
    };
    for (const QString id :
         {QStringLiteral("two"), QStringLiteral("grow"), QStringLiteral("notes"), QStringLiteral("free")})
        EXPECT_TRUE(shown(id)) << id.toStdString() << ": an empty field scrolls nothing";

    // Lines typed up to the field's most grow it, each line in sight.
    const struct {
        // The number is the most lines the field may show: maxlines where it is given, otherwise
        // lines.
        QString id;
        int lines;
    } cases[] = {{QStringLiteral("two"), 2}, {QStringLiteral("grow"), 3}, {QStringLiteral("notes"), 3}};
    for (const auto& c : cases) {
        QWidget* editor = viewOf(c.id)->editor();
        editor->setFocus();
        // Return is pressed before each line but the first, so after round i the text has i + 1
        // lines.
        for (int i = 0; i < c.lines; ++i) {
            if (i > 0)
                QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("line"));
            frame();
            // Checked after every line and not just at the end, because "grow" starts with one
            // line and has to become taller at each step up to three.
            EXPECT_TRUE(shown(c.id)) << c.id.toStdString() << " with " << i + 1 << " lines";
        }
    }
}

TEST_F(InputViewTest, AnInvalidCharacterClassLeavesTheFieldOut) {
    // The range "z-a" runs backwards, which makes the character class invalid.
    showInputs(QStringLiteral(R"X(<COLUMN><INPUT id="bad" allow="z-a"/><INPUT id="good"/></COLUMN>)X"));
    EXPECT_FALSE(viewOf(QStringLiteral("bad"))->fieldRect());
    // Either outcome is accepted: no editor at all, or one that is not visible.
    EXPECT_FALSE(viewOf(QStringLiteral("bad"))->editor() &&
                 viewOf(QStringLiteral("bad"))->editor()->isVisible());
    // The broken field must not take its neighbour in the column with it.
    EXPECT_TRUE(viewOf(QStringLiteral("good"))->fieldRect());
    // The view stays in place without its field, so a valid class set at run time brings the field
    // back at the next frame.
    input(QStringLiteral("bad"))->setAllow(Value(QStringLiteral("a-z")));
    frame();
    EXPECT_TRUE(viewOf(QStringLiteral("bad"))->fieldRect());
}

} // namespace
} // namespace vyn::test
