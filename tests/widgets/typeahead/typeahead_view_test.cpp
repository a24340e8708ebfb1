// The typeahead on screen: suggestions after a pause in typing, choosing one, Enter with text that
// matches an option's value or none, leaving the field, free text, and labels made of widgets.

#include "widgets/input/field_view_fixture.h"

#include "observable/color.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/typeahead/typeahead_view.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace vyn::test {
namespace {

// Shows one typeahead at a time and types into its real line edit, while the test clock decides
// when the pause in typing is over.
class TypeaheadViewTest : public FieldViewTest {
protected:
    // Clears the old window before the old models, so views never outlive what they show; this
    // lets a test call it repeatedly. The result is null when the markup yields no typeahead view.
    TypeaheadView* showTypeahead(const QString& xml) {
        m_window.reset();
        m_models.clear();
        WidgetView* root =
            showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), QSize(400, 400));
        const auto views = findViews<TypeaheadView>(root);
        return views.empty() ? nullptr : views.front();
    }
    // The extra attributes go into the opening tag. The id and onchange are fixed, so an answered
    // choice is recorded as "t: picked()".
    static QString fruits(const char* attributes = "") {
        return QStringLiteral(R"X(<TYPEAHEAD id="t" %1 onchange="picked()">
            <OPTION value="apple">Apple</OPTION><OPTION value="banana">Banana</OPTION>
            <OPTION value="grape">Grape</OPTION></TYPEAHEAD>)X")
            .arg(QString::fromUtf8(attributes));
    }
    // Selecting everything first makes the first key replace the text shown; otherwise "ap" would
    // be added to "Apple".
    void type(TypeaheadView* view, const QString& text) {
        QLineEdit* line = view->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
    }
};

TEST_F(TypeaheadViewTest, SuggestionsFollowAPauseAndAChoiceAnswersIt) {
    TypeaheadView* view = showTypeahead(fruits());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Apple")) << "the first option stands in";
    type(view, QStringLiteral("ap"));
    EXPECT_FALSE(view->suggestionsShown());
    // Nothing is shown before the delay has passed, and moving the test clock by exactly that
    // delay is enough.
    clock.advance(TypeaheadView::kSuggestionDelayMs);
    ASSERT_TRUE(view->suggestionsShown());
    // Options that contain the text come first and the rest stay in the list: "ap" is in Apple and
    // Grape, so Banana drops to the end although it is second in the markup.
    EXPECT_EQ(view->suggestionTexts(), (QStringList{"Apple", "Grape", "Banana"}));
    const QRect box = view->suggestionsBox()->geometry();
    const QPoint below = view->mapTo(m_window.get(), view->fieldRect()->bottomLeft().toPoint());
    EXPECT_GE(box.top(), below.y()) << "the box opens under the field";

    // The index counts in the sorted suggestions, so 1 is Grape here and not Banana.
    view->chooseSuggestion(1);
    frame();
    EXPECT_EQ(view->typeahead()->value(), Value(QStringLiteral("grape")));
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Grape"));
    EXPECT_FALSE(view->suggestionsShown());
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("t: picked()")});
    EXPECT_TRUE(view->typeahead()->dirty());
}

// The text may sit anywhere in the value, in either case: "nan" is found in "banana" and "GRA" in
// "grape". "kiwi" is found nowhere, so the value stays at the first option and onchange does not
// run.
TEST_F(TypeaheadViewTest, EnterAnswersTheOptionWhoseValueHoldsTheText) {
    struct Case {
        const char* typed;
        const char* value;
        int runs;
    } cases[] = {
        {"nan", "banana", 1},
        {"GRA", "grape", 1},
        {"kiwi", "apple", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The runtime is shared by the rounds of the loop, so its record is emptied to count the
        // runs of this case alone.
        runtime.runs.clear();
        TypeaheadView* view = showTypeahead(fruits());
        ASSERT_TRUE(view);
        type(view, QString::fromUtf8(c.typed));
        QTest::keyClick(view->lineEdit(), Qt::Key_Return);
        frame();
        EXPECT_EQ(view->typeahead()->value(), Value(QString::fromUtf8(c.value)));
        EXPECT_EQ(runtime.runs.size(), c.runs) << "a text that matches nothing answers nothing";
    }
}

TEST_F(TypeaheadViewTest, LeavingTheFieldPutsTheChosenTextBack) {
    TypeaheadView* view = showTypeahead(fruits(R"X(value="banana")X"));
    ASSERT_TRUE(view);
    // "app" would match Apple, but without Enter or a choice it is only a draft: leaving the field
    // drops it and keeps banana.
    type(view, QStringLiteral("app"));
    view->lineEdit()->clearFocus();
    frame();
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Banana"));
    EXPECT_EQ(view->typeahead()->value(), Value(QStringLiteral("banana")));
}

// With inputenabled the typed text becomes the value without Enter, so leaving the field has no
// earlier choice to restore.
TEST_F(TypeaheadViewTest, FreeTextStaysAsTyped) {
    TypeaheadView* view = showTypeahead(fruits(R"X(inputenabled="true")X"));
    ASSERT_TRUE(view);
    type(view, QStringLiteral("Kiwi"));
    frame();
    EXPECT_EQ(view->typeahead()->value(), Value(QStringLiteral("Kiwi")))
        << "not replaced by the first option";
    EXPECT_TRUE(view->inputMode());
    view->lineEdit()->clearFocus();
    frame();
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Kiwi"));
}

// The line edit can show plain text only, so the label is reduced to the value and colour of its
// TEXT, and the icon adds no text. The expected number has the alpha byte first: ff for opaque,
// then ff0000 for red.
TEST_F(TypeaheadViewTest, ALabelOfWidgetsGivesItsTextAndColour) {
    TypeaheadView* view = showTypeahead(QStringLiteral(R"X(<TYPEAHEAD id="t">
        <OPTION value="r"><LABEL><ICON value="star"/><TEXT value="Red" color="#ff0000"/></LABEL></OPTION></TYPEAHEAD>)X"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Red"));
    EXPECT_EQ(Color::of(view->typeahead()->textcolor()), std::optional<quint32>(0xffff0000u));
}

TEST_F(TypeaheadViewTest, TheSuggestionsCloseWithEscapeFocusLossAndTheField) {
    TypeaheadView* view = showTypeahead(fruits());
    ASSERT_TRUE(view);
    // Typing again restarts the pause, so each way of closing begins with an open box.
    const auto open = [&] {
        type(view, QStringLiteral("ap"));
        clock.advance(TypeaheadView::kSuggestionDelayMs);
        return view->suggestionsShown();
    };
    ASSERT_TRUE(open());
    QTest::keyClick(view->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(view->suggestionsShown()) << "Escape";
    // Escape closes the box but leaves the user in the field, ready to type on.
    EXPECT_TRUE(view->lineEdit()->hasFocus());

    ASSERT_TRUE(open());
    view->lineEdit()->clearFocus();
    // Checked without running a frame, so the box has to close during the focus change itself.
    EXPECT_FALSE(view->suggestionsShown()) << "focus lost";

    ASSERT_TRUE(open());
    // Hides the surrounding column rather than the field, so the box must also react when a parent
    // disappears.
    view->parentWidget()->hide();
    EXPECT_FALSE(view->suggestionsShown()) << "the field went from the screen";
}

TEST_F(TypeaheadViewTest, ArrowKeysMarkASuggestionAndEnterTakesIt) {
    TypeaheadView* view = showTypeahead(fruits());
    ASSERT_TRUE(view);
    type(view, QStringLiteral("ap"));
    // The clock has not been moved, so it is the key and not the pause that opens the box. The
    // same press marks the first row.
    QTest::keyClick(view->lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(view->suggestionsShown()) << "Down opens the box";
    EXPECT_EQ(view->markedSuggestion(), 0);
    QTest::keyClick(view->lineEdit(), Qt::Key_Down);
    QTest::keyClick(view->lineEdit(), Qt::Key_Down);
    // From row 0 the two Down keys lead to 1 and 2, and Up returns to 1, which is Grape in the
    // order Apple, Grape, Banana. Enter then takes the marked row instead of searching for "ap".
    QTest::keyClick(view->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(view->markedSuggestion(), 1);
    QTest::keyClick(view->lineEdit(), Qt::Key_Return);
    frame();
    EXPECT_EQ(view->typeahead()->value(), Value(QStringLiteral("grape")));
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("Grape"));
    EXPECT_FALSE(view->suggestionsShown());
}

TEST_F(TypeaheadViewTest, AClickIntoTheFieldSelectsTheChoiceShown) {
    TypeaheadView* view = showTypeahead(fruits(R"X(value="banana")X"));
    ASSERT_TRUE(view);
    // Focus is taken away first so that the click is what brings it back and selects the text.
    view->lineEdit()->clearFocus();
    QTest::mouseClick(view->lineEdit(), Qt::LeftButton, {}, view->lineEdit()->rect().center());
    EXPECT_TRUE(view->lineEdit()->hasFocus());
    EXPECT_EQ(view->lineEdit()->selectedText(), QStringLiteral("Banana"));
    // These keys are sent without the type() helper, which would select the text itself and hide
    // whether the click did.
    QTest::keyClicks(view->lineEdit(), QStringLiteral("gr"));
    EXPECT_EQ(view->lineEdit()->text(), QStringLiteral("gr")) << "typing replaces the choice shown";
}

TEST_F(TypeaheadViewTest, SuggestionsShowTheirLabelsColours) {
    TypeaheadView* view = showTypeahead(QStringLiteral(R"X(<TYPEAHEAD id="t">
        <OPTION value="r"><LABEL><ICON icon="star" color="#0000ff"/><TEXT value="Red" color="#ff0000"/></LABEL></OPTION>
        <OPTION value="p">Plain</OPTION></TYPEAHEAD>)X"));
    ASSERT_TRUE(view);
    type(view, QStringLiteral("e"));
    clock.advance(TypeaheadView::kSuggestionDelayMs);
    ASSERT_TRUE(view->suggestionsShown());
    // The current row is cleared so that its highlight cannot affect the colours looked for below.
    view->suggestionsBox()->setCurrentIndex({});
    const QImage image = view->suggestionsBox()->viewport()->grab().toImage();
    // One matching pixel is enough. The callers use loose limits rather than exact colours because
    // smoothed edges blend with the background.
    const auto has = [&](auto wanted) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (wanted(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    EXPECT_TRUE(has([](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; })) << "red text";
    EXPECT_TRUE(has([](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; })) << "blue icon";
}

} // namespace
} // namespace vyn::test
