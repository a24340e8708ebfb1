// The slider: where its thumbs stand for the values and bounds it is given, dragging a single and a
// range slider with the mouse, and the locked slider.

#include "widgets/input/field_view_fixture.h"

#include "helper/s.h"
#include "widgets/slider/slider_model.h"
#include "widgets/slider/slider_view.h"

#include <QTest>

namespace vyn::test {
namespace {

// Shows sliders from markup and checks where their thumbs stand, then works them with mouse events
// sent straight to the view. A test turns a value into a point with `at`, presses, moves or
// releases there, and reads the stored value back from the model, with a frame in between where
// the view has to catch up. The stored value is text: one number for a single slider, two joined
// by a comma for a range, the smaller first. Each showSlider replaces the window and the models,
// which ends the life of the view before it.
class SliderViewTest : public FieldViewTest {
protected:
    // Answers the first slider in the markup, or null if there is none. The order matters: the
    // window with its views goes first, then each model is disposed, and only then are the models
    // let go.
    SliderView* showSlider(const QString& xml) {
        m_window.reset();
        for (const auto& model : m_models)
            model->dispose();
        m_models.clear();
        WidgetView* root =
            showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), QSize(400, 200));
        const auto views = findViews<SliderView>(root);
        return views.empty() ? nullptr : views.front();
    }
    // The view's own mapping from value to point, rounded to whole pixels, so a press may stand
    // for a value slightly off the one given. The view must be laid out, since the point is used
    // without a check.
    static QPoint at(SliderView* view, double value) { return view->pointOf(value)->toPoint(); }
};

TEST_F(SliderViewTest, ThumbsStandForTheValueWithinTheBounds) {
    // `start` and `end` are the thumbs' values, `label` the text of the first. A value of 12 over
    // a maximum of 10 puts the start at the minimum but keeps 12 as end and label. A maximum of 1
    // below a minimum of 5 is raised to 5, and the label then reads as loading. Text that is no
    // number falls back to the minimum, and a range given one number puts both thumbs on it.
    struct Case {
        const char* markup;
        double min, max, start, end;
        const char* label;
    } cases[] = {
        {R"(<SLIDER id="s"/>)", 0, 0, 0, 0, "0"},
        {R"(<SLIDER id="s" value="5" maximum="10"/>)", 0, 10, 5, 5, "5"},
        {R"(<SLIDER id="s" value="2.5" maximum="10"/>)", 0, 10, 2.5, 2.5, "2.5"},
        {R"(<SLIDER id="s" value="12" maximum="10"/>)", 0, 10, 0, 12, "12"},
        {R"(<SLIDER id="s" value="3" minimum="5" maximum="1"/>)", 5, 5, 5, 3, "Slider Loading"},
        {R"(<SLIDER id="s" value="x" minimum="2" maximum="9"/>)", 2, 9, 2, 2, "2"},
        {R"(<SLIDER id="s" default="7" maximum="10"/>)", 0, 10, 7, 7, "7"},
        {R"(<SLIDER id="s" value="2,8" maximum="10" range="true"/>)", 0, 10, 2, 8, "2.0"},
        {R"(<SLIDER id="s" value="4" maximum="10" range="true"/>)", 0, 10, 4, 4, "4.0"},
        {R"(<SLIDER id="s" maximum="10" range="true"/>)", 0, 10, 0, 0, "0.0"},
        {R"(<SLIDER id="s" value="1e20" maximum="1e21"/>)", 0, 1e21, 1e20, 1e20, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        SliderView* view = showSlider(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->shownMin(), c.min);
        EXPECT_EQ(view->shownMax(), c.max);
        EXPECT_EQ(view->shownStart(), c.start);
        EXPECT_EQ(view->shownEnd(), c.end);
        EXPECT_EQ(view->startLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(view->rectOf(view->rootNode())->width(), SliderModel::kDefaultWidth);
        // Showing a value, even one out of bounds, must not count as an answer by the user.
        EXPECT_FALSE(view->slider()->dirty());
    }
    // The thumb is drawn where its value stands: at the minimum for a value beyond the bounds.
    SliderView* view =
        showSlider(QStringLiteral(R"(<SLIDER id="s" value="12" maximum="10" color="#ff0000"/>)"));
    const QImage image = shotOnWhite();
    const QPoint thumb = view->mapTo(m_window.get(), at(view, 0));
    // Strong red with little green tells the thumb from the white behind it, whose green is 255.
    EXPECT_GT(image.pixelColor(thumb).red(), 200);
    EXPECT_LT(image.pixelColor(thumb).green(), 60);
    EXPECT_EQ(view->slider()->value(), Value(QStringLiteral("12"))) << "showing it leaves the value alone";
}

TEST_F(SliderViewTest, DraggingStoresWholeNumbersAndRunsOnchangeAtEveryStep) {
    SliderView* view = showSlider(QStringLiteral(
        R"X(<SLIDER id="s" value="0" minimum="0" maximum="10" divisions="4" onchange="moved()"/>)X"));
    ASSERT_TRUE(view);
    SliderModel* model = view->slider();
    QTest::mousePress(view, Qt::LeftButton, {}, at(view, 0));
    EXPECT_TRUE(runtime.runs.isEmpty()) << "pressing on the stored number changes nothing";
    QTest::mouseMove(view, at(view, 2.4));
    EXPECT_EQ(model->value(), Value(QStringLiteral("3"))) << "the step 2.5, rounded";
    // Four divisions of 0 to 10 make steps of 2.5. The nearest to 7.6 is 7.5, which is stored as
    // 8.
    QTest::mouseMove(view, at(view, 7.6));
    EXPECT_EQ(model->value(), Value(QStringLiteral("8")));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, 7.6));
    frame();
    // One run for each of the two moves. The press gave the stored 0 and the release the stored 8,
    // so neither adds a run.
    EXPECT_EQ(runtime.runs.size(), 2);
    EXPECT_TRUE(model->dirty());
    EXPECT_TRUE(model->answerStamp().has_value());
    // The thumb stands at the stored 8, not at the step 7.5 it was rounded from.
    EXPECT_EQ(view->shownStart(), 8);
}

TEST_F(SliderViewTest, NumbersBeyondA64BitIntegerAreStoredAsTheyStand) {
    // A signed 64-bit integer ends near 9.2e18, so 5e19 would not survive a conversion to one.
    // Each press is at the middle of the bounds; in the range case it is as far from 0 as from
    // 1e20, and the end thumb takes it.
    struct Case {
        const char* markup;
        double to;
        const char* stored;
    } cases[] = {
        {R"X(<SLIDER id="s" maximum="1e20"/>)X", 5e19, "50000000000000000000"},
        {R"X(<SLIDER id="s" minimum="-1e20" maximum="0"/>)X", -5e19, "-50000000000000000000"},
        {R"X(<SLIDER id="s" maximum="1e20" range="true"/>)X", 5e19, "0,50000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        SliderView* view = showSlider(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view);
        QTest::mousePress(view, Qt::LeftButton, {}, at(view, c.to));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, c.to));
        frame();
        // A value that is missing turns into an empty text, so the case fails on the comparison
        // and the loop goes on.
        EXPECT_EQ(S::toStr(view->slider()->value()).value_or(QString()), QString::fromUtf8(c.stored));
    }
}

TEST_F(SliderViewTest, ARangeSliderMovesTheNearerThumb) {
    SliderView* view =
        showSlider(QStringLiteral(R"X(<SLIDER id="s" maximum="10" range="true" onchange="moved()"/>)X"));
    ASSERT_TRUE(view);
    // Without a value the first move is compared with the minimum and the maximum.
    QTest::mousePress(view, Qt::LeftButton, {}, at(view, 6.3));
    // 6.3 is 3.7 from the maximum and 6.3 from the minimum, so the end thumb moves and 6 is
    // stored.
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, 6.3));
    frame();
    EXPECT_EQ(view->slider()->value(), Value(QStringLiteral("0,6")));
    QTest::mousePress(view, Qt::LeftButton, {}, at(view, 1.6));
    // Now the thumbs are at 0 and 6: 1.6 is nearer to 0, so the start thumb moves to 2 and the 6
    // stays.
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, 1.6));
    frame();
    EXPECT_EQ(view->slider()->value(), Value(QStringLiteral("2,6")));
    EXPECT_EQ(runtime.runs.size(), 2);
}

TEST_F(SliderViewTest, ADraggedRangeThumbPassesTheOtherWithoutMovingIt) {
    // Each drag is drawn between pointer moves, as on screen.
    const auto drag = [&](SliderView* view, std::initializer_list<double> path) {
        // The path must have at least one value. The first is pressed and then moved to as well,
        // which changes nothing, and the last is both moved to and released at.
        QTest::mousePress(view, Qt::LeftButton, {}, at(view, *path.begin()));
        frame();
        for (const double to : path) {
            QTest::mouseMove(view, at(view, to));
            frame();
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, *std::prev(path.end())));
        frame();
    };
    struct Case {
        const char* markup;
        std::initializer_list<double> path;
        const char* stored;
    } cases[] = {
        // Both thumbs at the minimum: dragging to the right takes the end thumb along alone.
        {R"X(<SLIDER id="s" maximum="100" range="true"/>)X", {0, 20, 40, 60}, "0,60"},
        // The start thumb dragged past the end thumb becomes the end; the other stays at 80.
        {R"X(<SLIDER id="s" value="20,80" maximum="100" range="true"/>)X", {20, 50, 85, 90, 95}, "80,95"},
        // And the end thumb dragged below the start thumb becomes the start.
        {R"X(<SLIDER id="s" value="20,80" maximum="100" range="true"/>)X", {80, 50, 15, 10, 5}, "5,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        SliderView* view = showSlider(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view);
        // The thumb has to be chosen once, at the press, and kept. Were the nearer one picked anew
        // at each move, the second case would go from 50,80 to 50,85 when the pointer reaches 85,
        // and end at 50,95 instead of 80,95.
        drag(view, c.path);
        EXPECT_EQ(S::toStr(view->slider()->value()).value_or(QString()), QString::fromUtf8(c.stored));
    }
}

TEST_F(SliderViewTest, ALockedSliderKeepsItsValue) {
    // Locked by the markup, or fixed at the minimum by bounds without span: pressing and dragging
    // anywhere on the track stores nothing.
    for (const char* markup :
         {R"X(<SLIDER id="s" value="2" maximum="10" editable="false" onchange="moved()"/>)X",
          R"X(<SLIDER id="s" value="2" maximum="10" enabled="false" onchange="moved()"/>)X",
          R"X(<SLIDER id="s" value="2" minimum="10" maximum="0" onchange="moved()"/>)X",
          R"X(<SLIDER id="s" value="2" onchange="moved()"/>)X",
          R"X(<SLIDER id="s" value="2" minimum="10" maximum="0" range="true" onchange="moved()"/>)X"}) {
        SliderView* view = showSlider(QString::fromUtf8(markup));
        ASSERT_TRUE(view);
        const QRectF track = *view->trackRect();
        QTest::mousePress(view, Qt::LeftButton, {}, track.center().toPoint());
        // Press, move and release fall on the middle, the left end and the right end of the track,
        // each a pixel inside it, so a slider that took any of them would be likely to store
        // something other than 2.
        QTest::mouseMove(view, QPoint(int(track.left()) + 1, int(track.center().y())));
        QTest::mouseRelease(view, Qt::LeftButton, {},
                            QPoint(int(track.right()) - 1, int(track.center().y())));
        frame();
        EXPECT_EQ(view->slider()->value(), Value(QStringLiteral("2"))) << markup;
        EXPECT_FALSE(view->slider()->dirty()) << markup;
        EXPECT_TRUE(runtime.runs.isEmpty()) << markup;
    }
}

} // namespace
} // namespace vyn::test
