// The animation element and its transitions as models: attributes and their defaults, how they attach
// to an element, the curve and alignment tables, and the values each transition runs through.

#include "media_fixture.h"

#include "widgets/box/box_fixture.h"

#include "widgets/animation/animation_child/fade/fade_transition_model.h"
#include "widgets/animation/animation_child/flip/flip_card_model.h"
#include "widgets/animation/animation_child/rotate/rotate_transition_model.h"
#include "widgets/animation/animation_child/scale/scale_transition_model.h"
#include "widgets/animation/animation_child/size/size_transition_model.h"
#include "widgets/animation/animation_child/slide/slide_transition_model.h"
#include "widgets/animation/animation_child/transform/transform_transition_model.h"
#include "widgets/animation/animation_child/tween/tween_model.h"
#include "widgets/animation/animation_helper.h"
#include "widgets/animation/animation_model.h"
#include "widgets/box/box_model.h"

#include <numbers>

namespace vyn {
namespace {

using test::MediaTest;

// Parses small pieces of markup into animation, transition and tween models and checks what they
// compute without any view being built. The tests go from attributes and attachment through the
// shared curve, alignment and interval helpers to the values each transition gives at a progress
// between 0 and 1. Many cases feed missing, misspelt or out-of-range input, because the models
// answer with defaults or clamped values instead of failing. Tests share no models: each parses
// its own.
class AnimationModelTest : public MediaTest {};

TEST_F(AnimationModelTest, AttributesAndDefaults) {
    auto plain = first<AnimationModel>(QStringLiteral("<ANIMATE id='a'/>"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->duration(), 300);
    EXPECT_EQ(plain->repeat(), 1.0);
    EXPECT_FALSE(plain->autoplay());
    EXPECT_FALSE(plain->runonce());
    EXPECT_FALSE(plain->curve());
    EXPECT_FALSE(plain->targetValue());
    EXPECT_FALSE(plain->hasRun());

    // ANIMATION and ANIMATE both produce an AnimationModel, and `runonce` accepts "1" as true.
    auto full = first<AnimationModel>(QStringLiteral(
        "<ANIMATION id='b' duration='500' repeat='Forever' autoplay='true' runonce='1' curve='easeIn' "
        "reverse='true' linked='x'/>"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->duration(), 500);
    // The literal is the largest finite double, so an endless repeat is still an ordinary number
    // that can be compared.
    EXPECT_EQ(full->repeat(), 1.7976931348623157e308);
    EXPECT_TRUE(full->autoplay());
    EXPECT_TRUE(full->runonce());
    EXPECT_EQ(full->curve(), QStringLiteral("easeIn"));
    EXPECT_EQ(full->reverse(), true);
    EXPECT_EQ(full->linked(), QStringLiteral("x"));

    // Together with "Forever" above, these show that the endless words are matched whatever their
    // case.
    for (const char* word : {"loop", "INFINITE"}) {
        auto endless =
            first<AnimationModel>(QStringLiteral("<ANIMATE repeat='%1'/>").arg(QLatin1String(word)));
        EXPECT_EQ(endless->repeat(), AnimationModel::kForever) << word;
    }
}

// Animations and transitions go into a list separate from the children, so the ROTATE after the
// inner box is the second animation while the inner box is the only child. The same holds one
// level down: FADE and SLIDE attach to the ANIMATE, whose own child list stays empty.
TEST_F(AnimationModelTest, AnimationsAttachToTheElementInDocumentOrder) {
    auto box = first<BoxModel>(
        QStringLiteral("<BOX id='box'><ANIMATE id='a' duration='500'><FADE id='f'/><SLIDE id='s'/></ANIMATE>"
                       "<BOX id='inner'/><ROTATE id='r'/></BOX>"));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->animations().size(), 2u);
    EXPECT_EQ(box->animations()[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(box->animations()[1]->id(), QStringLiteral("r"));
    ASSERT_EQ(box->children().size(), 1u);
    EXPECT_EQ(box->children()[0]->id(), QStringLiteral("inner"));

    auto* animation = dynamic_cast<AnimationModel*>(box->animations()[0].get());
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->animations().size(), 2u);
    EXPECT_TRUE(dynamic_cast<FadeTransitionModel*>(animation->animations()[0].get()));
    EXPECT_TRUE(dynamic_cast<SlideTransitionModel*>(animation->animations()[1].get()));
    EXPECT_TRUE(animation->children().empty());
}

TEST_F(AnimationModelTest, CurveTable) {
    // Adding or removing a curve name means changing this count. The loop then holds every listed
    // curve to ending at exactly 1, so that a finished run lands on its end value.
    EXPECT_EQ(AnimationHelper::curveNames().size(), 41);
    for (const QString& name : AnimationHelper::curveNames())
        EXPECT_EQ(AnimationHelper::getCurve(name).valueForProgress(1), 1.0) << name.toStdString();

    EXPECT_EQ(AnimationHelper::getCurve(QStringLiteral("easeOutExpo")).type(), QEasingCurve::OutExpo);
    EXPECT_EQ(AnimationHelper::getCurve(QStringLiteral("bounceInOut")).type(), QEasingCurve::InOutBounce);
    EXPECT_EQ(AnimationHelper::getCurve(QStringLiteral("elasticOut")).period(), 0.4);
    // The names Qt has no curve of are their cubic Bézier curves: "easeIn" is (0.42, 0, 1, 1).
    const QEasingCurve easeIn = AnimationHelper::getCurve(QStringLiteral("easeIn"));
    EXPECT_EQ(easeIn.type(), QEasingCurve::BezierSpline);
    // The curve is solved for the point whose x is 0.5: the parameter s is about 0.374, and y =
    // 3s² - 2s³ gives about 0.315. The tolerance leaves room for a numeric solution.
    EXPECT_NEAR(easeIn.valueForProgress(0.5), 0.3153, 0.002);
    // "decelerate" is 1 - (1 - t)^2.
    EXPECT_NEAR(AnimationHelper::getCurve(QStringLiteral("decelerate")).valueForProgress(0.5), 0.75, 1e-9);

    // Only the exact spelling counts.
    for (const std::optional<QString>& name :
         {std::optional<QString>(QStringLiteral("easein")), std::optional<QString>(QStringLiteral("EaseIn")),
          std::optional<QString>(QString()), std::optional<QString>()})
        EXPECT_EQ(AnimationHelper::getCurve(name).type(), QEasingCurve::Linear);
}

// Two-part names work in either order, a single side centres the other axis, and text that names
// no side means the centre.
TEST_F(AnimationModelTest, AlignmentTable) {
    const struct {
        const char* name;
        Alignment expected;
    } cases[] = {
        {"top", Alignment::topCenter()},
        {"centertop", Alignment::topCenter()},
        {"bottomcenter", Alignment::bottomCenter()},
        {"left", Alignment::centerLeft()},
        {"centerright", Alignment::centerRight()},
        {"lefttop", Alignment::topLeft()},
        {"topright", Alignment::topRight()},
        {"leftbottom", Alignment::bottomLeft()},
        {"rightbottom", Alignment::bottomRight()},
        {"middle", Alignment::center()},
        {"", Alignment::center()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnimationHelper::getAlignment(QLatin1String(c.name)), c.expected) << c.name;
    // An absent attribute gives the same result as an empty one.
    EXPECT_EQ(AnimationHelper::getAlignment(std::nullopt), Alignment::center());
}

// Progress is rescaled to (t - begin) / (end - begin) and held within 0 and 1. With the interval
// 0.5 to 1, t = 0.75 gives 0.25 / 0.5 = 0.5; before the interval the result is 0 and after it 1.
TEST_F(AnimationModelTest, IntervalConfinesTheCurveToPartOfTheRun) {
    const QEasingCurve linear(QEasingCurve::Linear);
    EXPECT_EQ(AnimationHelper::transform(linear, 0.5, 1, 0.25), 0.0);
    EXPECT_EQ(AnimationHelper::transform(linear, 0.5, 1, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(AnimationHelper::transform(linear, 0.5, 1, 0.75), 0.5);
    EXPECT_EQ(AnimationHelper::transform(linear, 0.25, 0.75, 0.8), 1.0);
    EXPECT_DOUBLE_EQ(AnimationHelper::transform(linear, 0, 1, 0.3), 0.3);

    // Out-of-range ends are read within 0 and 1: "begin" -2 is 0.
    auto fade = first<FadeTransitionModel>(QStringLiteral("<FADE begin='-2' end='7'/>"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->begin(), 0.0);
    EXPECT_EQ(fade->end(), 1.0);
}

TEST_F(AnimationModelTest, RangeTransitionsReadTheirEnds) {
    // Opacity ends are clamped to 0 and 1 but not sorted, so this fade runs from 1 down to 0.
    auto fade = first<FadeTransitionModel>(QStringLiteral("<FADE from='2' to='-1'/>"));
    EXPECT_EQ(fade->from(), 1.0);
    EXPECT_EQ(fade->to(), 0.0);
    auto plainFade = first<FadeTransitionModel>(QStringLiteral("<FADE/>"));
    EXPECT_EQ(plainFade->valueAt(0), 0.0);
    EXPECT_EQ(plainFade->valueAt(1), 1.0);

    // Turns are not clamped: a negative end is kept as it is, and the default is one whole turn.
    auto rotate = first<RotateTransitionModel>(QStringLiteral("<ROTATE to='-0.25'/>"));
    EXPECT_EQ(rotate->from(), 0.0);
    EXPECT_EQ(rotate->valueAt(1), -0.25);
    auto turn = first<RotateTransitionModel>(QStringLiteral("<ROTATE/>"));
    EXPECT_EQ(turn->valueAt(1), 1.0);

    // A scale is clamped only from below, so 2.5 survives while -3 becomes 0. The alignment text
    // is kept as written.
    auto scale = first<ScaleTransitionModel>(QStringLiteral("<SCALE from='-3' to='2.5' align='TopLeft'/>"));
    EXPECT_EQ(scale->from(), 0.0);
    EXPECT_EQ(scale->to(), 2.5);
    EXPECT_EQ(scale->align(), QStringLiteral("TopLeft"));

    // Both words are read regardless of case; "start" maps to -1 and "end" to 1 along the axis.
    auto size = first<SizeTransitionModel>(QStringLiteral("<SIZE size='HEIGHT' align='Start' from='-1'/>"));
    EXPECT_TRUE(size->vertical());
    EXPECT_EQ(size->axisAlignment(), -1.0);
    EXPECT_EQ(size->from(), 0.0);
    auto across = first<SizeTransitionModel>(QStringLiteral("<SIZE align='end'/>"));
    EXPECT_FALSE(across->vertical());
    EXPECT_EQ(across->axisAlignment(), 1.0);
}

TEST_F(AnimationModelTest, SlideOffsets) {
    // Without `from` the slide begins at (-1, 0) whatever the direction; LEFT only sets the
    // right-to-left flag. Once `from` is given, a missing or unreadable second part becomes -1, so
    // '0.5' gives (0.5, -1). An unreadable first part becomes 0 for up and down. In `to`, a
    // missing or unreadable part is 0.
    const struct {
        const char* markup;
        Offset begin;
        Offset end;
        bool rightToLeft;
    } cases[] = {
        {"<SLIDE/>", {-1, 0}, {0, 0}, false},
        {"<SLIDE direction='up'/>", {-1, 0}, {0, 0}, false},
        {"<SLIDE direction='LEFT'/>", {-1, 0}, {0, 0}, true},
        {"<SLIDE from='0.5'/>", {0.5, -1}, {0, 0}, false},
        {"<SLIDE from='a, b' direction='down'/>", {0, -1}, {0, 0}, false},
        {"<SLIDE from='x' direction='up'/>", {0, -1}, {0, 0}, false},
        {"<SLIDE to='1'/>", {-1, 0}, {1, 0}, false},
        {"<SLIDE from='0, 2' to='0.5, x'/>", {0, 2}, {0.5, 0}, false},
    };
    for (const auto& c : cases) {
        auto slide = first<SlideTransitionModel>(QLatin1String(c.markup));
        ASSERT_TRUE(slide) << c.markup;
        // A fresh direction for each case keeps one row from influencing the next, since run()
        // carries state through this argument.
        SlideTransitionModel::Direction direction;
        const SlideTransitionModel::Run run = slide->run(direction);
        EXPECT_EQ(run.begin, c.begin) << c.markup;
        EXPECT_EQ(run.end, c.end) << c.markup;
        EXPECT_EQ(run.rightToLeft, c.rightToLeft) << c.markup;
    }

    // A later build without a direction keeps what the last one set.
    auto slide = first<SlideTransitionModel>(QStringLiteral("<SLIDE direction='left' from='q'/>"));
    SlideTransitionModel::Direction direction;
    slide->run(direction);
    // "sideways" is no direction, so the second run falls back on the left stored in `direction`
    // by the first. That also explains the -1 for the unreadable 'q', where up or down would give
    // 0.
    slide->setDirection(Value(QStringLiteral("sideways")));
    const SlideTransitionModel::Run run = slide->run(direction);
    EXPECT_TRUE(run.rightToLeft);
    EXPECT_EQ(run.begin, (Offset{-1, -1}));
}

TEST_F(AnimationModelTest, TransformMatrix) {
    using M = TransformTransitionModel;
    // Applies the matrix row by row to a point at depth 0, which is why the third column is left
    // out. Entries 3 and 7 hold the translation, and dividing by w brings in the perspective from
    // the last row.
    const auto map = [](const M::Matrix& m, double x, double y) {
        const double w = m[12] * x + m[13] * y + m[15];
        return QPointF((m[0] * x + m[1] * y + m[3]) / w, (m[4] * x + m[5] * y + m[7]) / w);
    };

    auto move = first<M>(QStringLiteral("<TRANSFORM translateTo='100'/>"));
    EXPECT_EQ(map(move->matrixAt(0), 10, 20), QPointF(10, 20));
    EXPECT_EQ(map(move->matrixAt(1), 10, 20), QPointF(110, 20));
    // Half of the 100 to the right is 50, so x goes from 10 to 60. A single number moves along x
    // only.
    EXPECT_EQ(map(move->matrixAt(0.5), 10, 20), QPointF(60, 20));

    auto above = first<M>(QStringLiteral("<TRANSFORM translateFrom='0,-50'/>"));
    EXPECT_EQ(map(above->matrixAt(0), 0, 0), QPointF(0, -50));

    // Half a turn about the vertical axis mirrors left and right; perspective keeps the plane's scale at
    // depth 0.
    auto turn = first<M>(QStringLiteral("<TRANSFORM rotateTo='0,1'/>"));
    // A `rotateTo` of '0,1' is one whole turn at progress 1, so progress 0.5 is the half turn.
    const QPointF halfway = map(turn->matrixAt(0.5), 40, 10);
    EXPECT_NEAR(halfway.x(), -40, 1e-9);
    EXPECT_NEAR(halfway.y(), 10, 1e-9);
    // A quarter turn shows the edge, with perspective: the near half grows, the far half shrinks.
    const M::Matrix quarter = turn->matrixAt(0.25);
    EXPECT_NEAR(map(quarter, 40, 10).x(), 0, 1e-9);
    // A nonzero entry here makes w depend on x, and so points on opposite sides of the axis are
    // scaled differently.
    EXPECT_NE(quarter[12], 0);

    // "0.5" alone turns half a turn about the horizontal axis: up and down swap.
    auto flipX = first<M>(QStringLiteral("<TRANSFORM rotateTo='0.5'/>"));
    // At progress 1 the turn is 0.5, or pi radians, so y becomes 10 * cos(pi) = -10. The tolerance
    // absorbs the rounding of the sine and cosine.
    const QPointF flipped = map(flipX->matrixAt(1), 40, 10);
    EXPECT_NEAR(flipped.x(), 40, 1e-9);
    EXPECT_NEAR(flipped.y(), 10 * std::cos(std::numbers::pi), 1e-9);
}

TEST_F(AnimationModelTest, TweenTexts) {
    auto number = first<TweenModel>(QStringLiteral("<TWEEN id='tw'/>"));
    ASSERT_TRUE(number);
    // Before any run the value is the plain "0"; texts computed from a progress write whole
    // numbers with ".0".
    EXPECT_EQ(number->value(), QStringLiteral("0"));
    EXPECT_EQ(number->textAt(0), QStringLiteral("0.0"));
    EXPECT_EQ(number->textAt(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(number->textAt(1), QStringLiteral("1.0"));
    EXPECT_EQ(number->textAt(0.1), QStringLiteral("0.1"));

    // Numbers are interpolated and then formatted: 10 + 0.3 * 10 gives "13.0", and 1e20 is still
    // written out in digits while 1e21 switches to an exponent. Unreadable ends fall back to 0 and
    // 1. Colours are written as alpha, red, green, blue, and each channel is cut down to a whole
    // number, so 127.5 becomes 7f. The type must be spelt "color" exactly: "Color" is treated as a
    // number, whose colour ends are unreadable, hence "1.0".
    const struct {
        const char* markup;
        double at;
        const char* text;
    } cases[] = {
        {"<TWEEN from='10' to='20'/>", 0.3, "13.0"},
        {"<TWEEN from='0' to='1e-7'/>", 1, "1e-7"},
        {"<TWEEN from='0' to='2e21'/>", 0.5, "1e+21"},
        {"<TWEEN from='0' to='1e20'/>", 1, "100000000000000000000.0"},
        {"<TWEEN from='x' to='y'/>", 1, "1.0"},
        {"<TWEEN from='0' to='0.3'/>", 1, "0.3"},
        {"<TWEEN type='color' from='#ff0000' to='#0000ff'/>", 0, "#ffff0000"},
        {"<TWEEN type='color' from='#ff0000' to='#0000ff'/>", 1, "#ff0000ff"},
        {"<TWEEN type='color' from='#ff0000' to='#0000ff'/>", 0.5, "#ff7f007f"},
        {"<TWEEN type='color' from='#00ff0000' to='#ffff0000'/>", 0.5, "#7fff0000"},
        {"<TWEEN type='color'/>", 1, "#ff000000"},
        {"<TWEEN type='color'/>", 0, "#ffffffff"},
        {"<TWEEN type='Color' from='#ff0000' to='#0000ff'/>", 1, "1.0"},
    };
    for (const auto& c : cases) {
        auto tween = first<TweenModel>(QLatin1String(c.markup));
        // Streaming the markup names the failing row, as all rows share these lines.
        ASSERT_TRUE(tween) << c.markup;
        EXPECT_EQ(tween->textAt(c.at), QLatin1String(c.text)) << c.markup << " at " << c.at;
    }
}

// The direction is read regardless of case and is not vertical by default; a card that has not
// been turned reports no side.
TEST_F(AnimationModelTest, FlipCardReadsItsDirection) {
    EXPECT_TRUE(first<FlipCardModel>(QStringLiteral("<FLIP direction='Vertical'/>"))->vertical());
    EXPECT_FALSE(first<FlipCardModel>(QStringLiteral("<FLIP/>"))->vertical());
    EXPECT_FALSE(first<FlipCardModel>(QStringLiteral("<FLIP/>"))->side());
}

TEST_F(AnimationModelTest, MethodsBeforeAViewDoNothing) {
    // The using-declaration makes the inherited helper a public member of this struct, so the test
    // can call it as Tasks::result.
    struct Tasks : test::ModelTest {
        using ModelTest::result;
    };
    auto animation = first<AnimationModel>(QStringLiteral("<ANIMATE id='a'/>"));
    // Method names are matched without regard to case or surrounding spaces. Each call reports
    // true even though there is no view to run anything.
    for (const char* method : {"start", "Animate", " stop ", "reset"})
        EXPECT_EQ(Tasks::result(animation->execute(QString(), QLatin1String(method), Value())), Value(true));
    // Still empty, so none of the calls, "start" included, recorded a target for a later view to
    // pick up.
    EXPECT_FALSE(animation->targetValue());
}

} // namespace
} // namespace vyn
