// The select on screen: the chosen option's label or the hint, choosing with the keyboard, the locked,
// disabled and busy select, and its frame.

#include "widgets/input/field_view_fixture.h"

#include "views/view_theme.h"
#include "widgets/select/select_model.h"
#include "widgets/select/select_view.h"
#include "widgets/text/text_paragraph.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

namespace vyn::test {
namespace {

// Drives a select through the combo box inside its view and compares what the model stores with
// what the view shows. The tests build a select from markup with showSelect, press keys on the
// combo box where a choice is wanted, let a frame pass, and then read the model and the shown
// text. The frame is checked on pixels of a window shot over white. The window and the models are
// shared through the fixture and replaced by the next showSelect, so a view pointer is good only
// until that call.
class SelectViewTest : public FieldViewTest {
protected:
    // Replaces the page with a column holding `xml` and answers its first select, or null if the
    // markup made none. The old window goes before the models, so its views are gone before the
    // models they show are let go.
    SelectView* showSelect(const QString& xml) {
        m_window.reset();
        m_models.clear();
        WidgetView* root =
            showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), QSize(400, 200));
        const auto views = findViews<SelectView>(root);
        return views.empty() ? nullptr : views.front();
    }
    // `local` is in the view's own coordinates, as fieldRect() is, and is rounded to a whole
    // pixel. A new shot is taken on each call, so a test that reads many pixels does better to
    // keep one image.
    QColor pixelAt(SelectView* view, QPointF local) {
        return shotOnWhite().pixelColor(view->mapTo(m_window.get(), local.toPoint()));
    }
};

TEST_F(SelectViewTest, ChoosingWithTheKeyboardAnswersTheNextOption) {
    SelectView* view = showSelect(QStringLiteral(R"X(<SELECT id="s" value="a" onchange="picked()">
        <OPTION value="a">Aye</OPTION><OPTION value="b">Bee</OPTION></SELECT>)X"));
    ASSERT_TRUE(view);
    QComboBox* combo = view->comboBox();
    ASSERT_TRUE(combo && combo->isVisible());
    EXPECT_EQ(view->shownText(), QStringLiteral("Aye"));
    EXPECT_EQ(view->rectOf(view->rootNode())->width(), 200) << "the width of a select without one";
    combo->setFocus();
    // The menu stays closed: the key alone moves the combo box from Aye to Bee, and that has to
    // count as a choice by the user.
    QTest::keyClick(combo, Qt::Key_Down);
    frame();
    SelectModel* model = view->select();
    EXPECT_EQ(model->value(), Value(QStringLiteral("b")));
    EXPECT_EQ(model->label(), QStringLiteral("Bee"));
    EXPECT_TRUE(model->dirty());
    // Comparing the whole list also proves that onchange ran just once for the one key press.
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("s: picked()")});
    EXPECT_EQ(view->shownText(), QStringLiteral("Bee"));
}

TEST_F(SelectViewTest, TheEmptyOptionShowsTheHint) {
    SelectView* view = showSelect(QStringLiteral(R"X(<SELECT id="s" hint="Pick one" value="">
        <OPTION value=""/><OPTION value="a">Aye</OPTION></SELECT>)X"));
    ASSERT_TRUE(view);
    // The empty option is the chosen one here, yet it has no label to show, so the hint stands in
    // for it.
    EXPECT_EQ(view->shownText(), QStringLiteral("Pick one"));
    // The keys move on from the empty choice and back to it, a frame apart as a user presses them.
    QComboBox* combo = view->comboBox();
    // Each step starts from the choice the last one left: empty to a, back to empty, and to a
    // again. The way back shows that the empty option can be chosen like the others and brings the
    // hint with it.
    for (const auto& [key, value, shown] :
         {std::tuple{Qt::Key_Down, "a", "Aye"}, std::tuple{Qt::Key_Up, "", "Pick one"},
          std::tuple{Qt::Key_Down, "a", "Aye"}}) {
        QTest::keyClick(combo, key);
        frame();
        EXPECT_EQ(view->select()->value(), Value(QString::fromLatin1(value)));
        EXPECT_EQ(view->shownText(), QString::fromLatin1(shown));
    }
}

TEST_F(SelectViewTest, LockedDisabledAndBusySelectsOpenNoMenu) {
    SelectView* locked = showSelect(QStringLiteral(
        R"X(<SELECT id="s" value="b" editable="false"><OPTION value="a"/><OPTION value="b">Bee</OPTION></SELECT>)X"));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->comboBox()->isVisible()) << "only the chosen label";
    EXPECT_EQ(locked->shownText(), QStringLiteral("Bee"));

    SelectView* disabled = showSelect(
        QStringLiteral(R"X(<SELECT id="s" enabled="false"><OPTION value="a">Aye</OPTION></SELECT>)X"));
    ASSERT_TRUE(disabled);
    // Unlike the locked select, which hides its combo box, the disabled one is only asked to have
    // it disabled. It has no value in its markup, and the label of its first option shows.
    EXPECT_FALSE(disabled->comboBox()->isEnabled());
    EXPECT_EQ(disabled->shownText(), QStringLiteral("Aye"));

    SelectView* busy = showSelect(QStringLiteral(R"X(<SELECT id="s"><OPTION value="a"/></SELECT>)X"));
    // Busy is set on the model of a select already on screen, so a frame has to pass before the
    // view is asked about it.
    busy->select()->setBusy(true);
    frame();
    EXPECT_FALSE(busy->menuActive());
    EXPECT_FALSE(busy->comboBox()->isEnabled());
}

TEST_F(SelectViewTest, AnOptionLabelOfAMegabyteOpensTheMenuWithItsStart) {
    const QString label(1024 * 1024, u'x');
    SelectView* view = showSelect(
        QStringLiteral(
            R"X(<SELECT id="s" value="a"><OPTION value="a">Aye</OPTION><OPTION value="b">%1</OPTION></SELECT>)X")
            .arg(label));
    ASSERT_TRUE(view);
    QComboBox* combo = view->comboBox();
    // The menu measures every label it lists and the box the one it shows: both see the start only.
    const QString shown = label.left(TextParagraph::kMaxLength) + QChar(0x2026);
    // Item 1 is the second option: the combo box holds the first kMaxLength characters and an
    // ellipsis, not the 1,048,576 characters of the label.
    EXPECT_EQ(combo->itemText(1), shown);
    combo->showPopup();
    // The popup may take a while to appear, so this waits for it, up to ten seconds, and goes on
    // as soon as it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 10000));
    // Closed again first, so that the key below goes to the combo box and not to the open list.
    combo->hidePopup();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    frame();
    EXPECT_EQ(view->select()->value(), Value(QStringLiteral("b")));
    EXPECT_EQ(view->select()->label(), label) << "the choice keeps its whole label";
}

TEST_F(SelectViewTest, TheFrameFollowsBorderAndRadius) {
    struct Case {
        const char* markup;
        bool topLine;
        bool bottomLine;
    } cases[] = {
        {R"X(<SELECT id="s" bordercolor="#ff0000" borderwidth="2"><OPTION value="a"/></SELECT>)X", true,
         true},
        {R"X(<SELECT id="s" border="underline" bordercolor="#ff0000" borderwidth="2"><OPTION value="a"/></SELECT>)X",
         false, true},
        {R"X(<SELECT id="s" border="none" bordercolor="#ff0000" borderwidth="2"><OPTION value="a"/></SELECT>)X",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        SelectView* view = showSelect(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view);
        const QRectF field = *view->fieldRect();
        const QImage shot = shotOnWhite();
        // The limits leave room for some blending at the edge of a line, while white, with a green
        // of 255, never passes for red.
        const auto red = [&](QPointF local) {
            const QColor colour = shot.pixelColor(view->mapTo(m_window.get(), local.toPoint()));
            return colour.red() > 180 && colour.green() < 90;
        };
        // Both points lie 40 in from the left, clear of the corners, and within the 2 pixels of
        // the border: just under the top edge and just above the bottom one.
        EXPECT_EQ(red(QPointF(field.left() + 40, field.top() + 0.5)), c.topLine);
        EXPECT_EQ(red(QPointF(field.left() + 40, field.bottom() - 1)), c.bottomLine);
    }
    // A radius of 40 leaves the corner outside the rounding unpainted.
    SelectView* round = showSelect(QStringLiteral(
        R"X(<SELECT id="s" radius="40" bordercolor="#ff0000" borderwidth="2"><OPTION value="a"/></SELECT>)X"));
    const QRectF field = *round->fieldRect();
    // The point is about 2.8 from the corner along the diagonal. An arc of radius 40 passes about
    // 16.6 from it, and any radius above 7 would still leave the point outside.
    EXPECT_EQ(pixelAt(round, field.topLeft() + QPointF(2, 2)), QColor(Qt::white));
}

} // namespace
} // namespace vyn::test
