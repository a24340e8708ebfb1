// The scribble pad: a mouse stroke saved as a PNG image whose pixels show it, the pen confined to the
// drawing's size, Save on an empty pad, Clear and Reset, the phrases, a drawing the form commits, and one
// the form clears.

#include "widgets/input/field_view_fixture.h"

#include "phrase/phrases.h"
#include "widgets/form/form_model.h"
#include "widgets/scribble/scribble_model.h"
#include "widgets/scribble/scribble_view.h"

#include <QCoroTask>
#include <QTest>

namespace vyn::test {
namespace {

// Draws on a scribble pad with simulated mouse events and compares the strokes the view holds, the
// base64 PNG text in the model's value, and the pixels on screen. A stroke lives only in the view
// until the Save button or the form's validation encodes it into the value; after Save the pen
// rests until Reset. Each test starts with showPad, which builds window and view anew, and gives
// its stroke points in pad coordinates.
class ScribbleViewTest : public FieldViewTest {
protected:
    void TearDown() override {
        // The phrases are one shared instance, so a language left at "FR" would change the button
        // texts that later tests expect.
        Phrases::instance().setLanguage(QStringLiteral("EN"));
        FieldViewTest::TearDown();
    }
    ScribbleView* showPad(const QString& xml, QSize size = QSize(500, 400)) {
        // The window goes first and takes its views with it, so the models are dropped when no
        // view shows them any more. View pointers from an earlier showPad end here.
        m_window.reset();
        m_models.clear();
        WidgetView* root = showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), size);
        const auto views = findViews<ScribbleView>(root);
        return views.empty() ? nullptr : views.front();
    }
    /// A stroke through `points` (pad coordinates) with the mouse.
    void stroke(ScribbleView* view, const std::vector<QPointF>& points) {
        // Mouse events take view coordinates, so each point is shifted by the pad's corner. The
        // pad must already be laid out and `points` must not be empty.
        const QPointF origin = view->padRect()->topLeft();
        QTest::mousePress(view, Qt::LeftButton, {}, (origin + points.front()).toPoint());
        // The press has already delivered point 0, so the moves start at 1. The release repeats
        // the last position.
        for (std::size_t i = 1; i < points.size(); ++i)
            QTest::mouseMove(view, (origin + points[i]).toPoint());
        QTest::mouseRelease(view, Qt::LeftButton, {}, (origin + points.back()).toPoint());
    }
    // The button's rectangle is already in view coordinates and needs no shift. A missing button
    // fails the test but returns only from this helper.
    void press(ScribbleView* view, const std::optional<QRectF>& button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(view, Qt::LeftButton, {}, button->center().toPoint());
        frame();
    }
    // Answers steps + 1 points, both ends included: from x = 50 to 250 in 20 steps gives 21 points
    // 10 apart.
    static std::vector<QPointF> line(QPointF from, QPointF to, int steps = 20) {
        std::vector<QPointF> out;
        for (int i = 0; i <= steps; ++i)
            out.push_back(from + (to - from) * (double(i) / steps));
        return out;
    }
    // A value without text, or text that is no PNG, gives a null image, so callers check isNull
    // before reading pixels.
    static QImage decoded(const Value& value) {
        return QImage::fromData(QByteArray::fromBase64(S::toStr(value).value_or(QString()).toLatin1()),
                                "PNG");
    }
};

TEST_F(ScribbleViewTest, ASavedStrokeIsAPngThatShowsIt) {
    ScribbleView* view = showPad(QStringLiteral(R"X(<SCRIBBLE id="sig"/>)X"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->clearText(), QStringLiteral("Clear"));
    EXPECT_EQ(view->saveText(), QStringLiteral("Save"));
    stroke(view, line({50, 100}, {250, 100}));
    ASSERT_EQ(view->strokes().size(), 1u);
    // On screen in the on-surface colour.
    const QImage screen = shotOnWhite();
    // Pad point (150, 100) is the middle of the stroke from x = 50 to 250, mapped from the view to
    // the window because the shot covers the window.
    const QColor ink = screen.pixelColor(
        view->mapTo(m_window.get(), (view->padRect()->topLeft() + QPointF(150, 100)).toPoint()));
    EXPECT_LT(ink.lightness(), 100);

    press(view, view->saveButton());
    EXPECT_FALSE(view->unsaved());
    EXPECT_FALSE(view->saveButton()) << "Save goes";
    EXPECT_EQ(view->clearText(), QStringLiteral("Reset"));
    EXPECT_TRUE(view->scribble()->dirty());
    const QImage image = decoded(view->scribble()->value());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(300, 200));
    EXPECT_GT(qAlpha(image.pixel(150, 100)), 200) << "on the stroke";
    EXPECT_EQ(qGray(image.pixel(150, 100)), 0) << "drawn in black";
    // 40 pixels above the stroke, well clear of the pen's width.
    EXPECT_EQ(qAlpha(image.pixel(150, 60)), 0) << "the background is transparent";
    // The stroke ends at x = 250, 30 pixels short of this point.
    EXPECT_EQ(qAlpha(image.pixel(280, 100)), 0) << "beyond the stroke's end";

    // Saved: the pen rests until Reset, which empties pad and value.
    stroke(view, line({50, 150}, {250, 150}));
    EXPECT_EQ(view->strokes().size(), 1u);
    press(view, view->clearButton());
    EXPECT_TRUE(view->strokes().empty());
    // Reset leaves an empty string, which differs from the none value of a pad that was never
    // saved.
    EXPECT_EQ(view->scribble()->value(), Value(QStringLiteral("")));
    EXPECT_TRUE(view->saveButton());
}

TEST_F(ScribbleViewTest, EmptyPadsAndThePenOutsideTheDrawing) {
    ScribbleView* view = showPad(QStringLiteral(R"X(<SCRIBBLE id="sig" value="iVBOR"/>)X"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->strokes().empty()) << "a stored drawing opens an empty pad";
    press(view, view->saveButton());
    EXPECT_TRUE(view->unsaved()) << "Save on an empty pad does nothing";
    EXPECT_EQ(view->scribble()->value(), Value(QStringLiteral("iVBOR")));

    // The pad is wider than the 300 of the drawing: moves beyond it are dropped.
    EXPECT_GT(view->padRect()->width(), 300);
    stroke(view, {{100, 100}, {350, 100}, {420, 120}, {200, 100}});
    ASSERT_EQ(view->strokes().size(), 1u);
    // The press at (100, 100) and the move to (200, 100) count. The moves to x = 350 and 420 lie
    // beyond 300, and the release where the pen already is adds no point.
    EXPECT_EQ(view->strokes()[0].size(), 2u);
    EXPECT_EQ(view->strokes()[0][1].at, QPointF(200, 100));
}

TEST_F(ScribbleViewTest, TheFormCommitsAnUnsavedDrawing) {
    ScribbleView* view =
        showPad(QStringLiteral(R"X(<FORM id="form"><SCRIBBLE id="sig" width="200" height="100"/></FORM>)X"));
    ASSERT_TRUE(view);
    stroke(view, line({20, 50}, {180, 50}));
    auto* form = dynamic_cast<FormModel*>(view->scribble()->parent());
    ASSERT_TRUE(form);
    // The stroke alone has not touched the value, so the image decoded below can only come from
    // validate.
    EXPECT_TRUE(view->scribble()->value().isNone());
    QCoro::waitFor(form->validate());
    const QImage image = decoded(view->scribble()->value());
    ASSERT_FALSE(image.isNull()) << "validating saves the drawing";
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_GT(qAlpha(image.pixel(100, 50)), 200);
    EXPECT_FALSE(view->unsaved());
}

TEST_F(ScribbleViewTest, ClearingTheFormDropsAnUnsavedDrawing) {
    ScribbleView* view = showPad(QStringLiteral(
        R"X(<FORM id="form"><INPUT id="name"/><SCRIBBLE id="sig" width="200" height="100"/></FORM>)X"));
    ASSERT_TRUE(view);
    auto* form = dynamic_cast<FormModel*>(view->scribble()->parent());
    ASSERT_TRUE(form);
    // Takes a new shot on each call, so it shows the pad as it is at that moment.
    const auto inkAt = [&](QPointF at) {
        return shotOnWhite()
            .pixelColor(view->mapTo(m_window.get(), (view->padRect()->topLeft() + at).toPoint()))
            .lightness();
    };
    // With no value yet, and again with the empty value the first clearing left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        stroke(view, line({20, 50}, {180, 50}));
        ASSERT_EQ(view->strokes().size(), 1u);
        // Proves that the ink was visible, without which the light pixel after clearing would say
        // nothing.
        ASSERT_LT(inkAt({100, 50}), 100);
        QCoro::waitFor(form->clear());
        frame();
        EXPECT_TRUE(view->strokes().empty()) << "the pad is cleared with the form";
        EXPECT_GT(inkAt({100, 50}), 200);
        // Validation commits unsaved strokes, so it would bring the drawing back if clearing had
        // left any in the view.
        QCoro::waitFor(form->validate());
        EXPECT_EQ(view->scribble()->value(), Value(QStringLiteral(""))) << "no drawing comes back";
        // The pad stays open, which the second round needs to draw again.
        EXPECT_TRUE(view->unsaved());
    }
}

TEST_F(ScribbleViewTest, AnAutosaveKeepsTheDrawingOpen) {
    ScribbleView* view = showPad(QStringLiteral(R"X(<FORM id="form" autosave="true">
        <INPUT id="note"/><SCRIBBLE id="sig" width="200" height="100"/></FORM>)X"));
    ASSERT_TRUE(view);
    stroke(view, line({20, 50}, {180, 50}));
    ASSERT_EQ(view->strokes().size(), 1u);
    auto* form = dynamic_cast<FormModel*>(view->scribble()->parent());
    ASSERT_TRUE(form);
    // The user types into another field of the form meanwhile.
    auto* note = dynamic_cast<FormFieldModel*>(form->findDescendantOfExactType(nullptr, QStringLiteral("note")));
    ASSERT_TRUE(note);
    // Answering the other field must neither encode the stroke into the value nor close the pad,
    // although the form saves by itself.
    QCoro::waitFor(note->answer(Value(QStringLiteral("x"))));
    EXPECT_TRUE(view->unsaved()) << "the pad is still open for drawing";
    EXPECT_TRUE(view->scribble()->value().isNone());
    stroke(view, line({20, 20}, {180, 20}));
    EXPECT_EQ(view->strokes().size(), 2u) << "and takes the pen";
}

TEST_F(ScribbleViewTest, TheButtonsSpeakThePhraseLanguage) {
    Phrases::instance().setLanguage(QStringLiteral("FR"));
    ScribbleView* view = showPad(QStringLiteral(R"X(<SCRIBBLE id="sig"/>)X"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->clearText(), QStringLiteral("(FR) Clear"));
    EXPECT_EQ(view->saveText(), QStringLiteral("(FR) Save"));
    // Save does nothing on an empty pad, so a stroke is needed before the clear button can turn
    // into Reset.
    stroke(view, line({50, 100}, {100, 100}));
    press(view, view->saveButton());
    EXPECT_EQ(view->clearText(), QStringLiteral("(FR) Reset"));
}

} // namespace
} // namespace vyn::test
