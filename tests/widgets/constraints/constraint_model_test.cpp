/*
 * Checks how a box element turns its size attributes into numbers: fixed sizes, percentages of a
 * reference length, minimum and maximum limits, and the fallbacks to layout limits, parents and
 * the screen. The tests build a ViewableWidgetModel from a line of markup, then call its setters,
 * change a bound source or hand in layout constraints, and read the outcome through its getters. A
 * fixed size and a percentage are two separate values of the model, of which setting one empties
 * the other, while limits follow a precedence of their own.
 */
#include "widgets/box/box_fixture.h"

#include "widgets/constraints/constraint_model.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "support/case_names.h"

#include <cmath>
#include <limits>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

constexpr double kInf = std::numeric_limits<double>::infinity();

class ConstraintModelTest : public ModelTest {};

// One row of the width table. `width` and `percentage` are what the model stores, `resolved` is
// what it makes of them for a given `reference`.
struct SizeCase {
    const char* name;
    // Pasted between "<BOX " and "></BOX>", so a row can close the opening tag itself: the
    // ChildElement row becomes <BOX ><WIDTH>70</WIDTH></BOX>.
    const char* attributes;
    std::optional<double> width;
    std::optional<double> percentage;
    bool bounded;
    // The length a percentage is taken of. The rows that pass 0 hold fixed widths, which must
    // resolve without it.
    double reference;
    std::optional<double> resolved;
};

class SizeTest : public ConstraintModelTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, ReadsFixedAndPercentageWidthsWithinTheirLimits) {
    const SizeCase& c = GetParam();
    auto model = make<ViewableWidgetModel>(QStringLiteral("<BOX %1></BOX>").arg(QLatin1String(c.attributes)));
    // The fixed width comes back with the limits applied (100 with a minimum of 200 reads 200),
    // whereas the percentage below comes back as written and meets its limits only in getWidth().
    EXPECT_EQ(model->width(), c.width);
    EXPECT_EQ(model->widthPercentage(), c.percentage);
    EXPECT_EQ(model->hasBoundedWidth(), c.bounded);
    EXPECT_EQ(model->getWidth(c.reference), c.resolved);
}

// The minimum is applied before the maximum: 100 is raised to 300, then cut to 200. Limits given
// in percent use the same reference as the width: 50% of 500 is 250, cut to 30% of 500, which is
// 150. The two kinds mix as well: 10% of 500 is 50, raised to the fixed 80.
INSTANTIATE_TEST_SUITE_P(
    Widths, SizeTest,
    ::testing::Values(
        SizeCase{"Percentage", R"(width="50%")", std::nullopt, 50, true, 300, 150},
        SizeCase{"Fixed", R"(width="120")", 120, std::nullopt, true, 300, 120},
        SizeCase{"RaisedToMinimum", R"(width="100" minwidth="200")", 200, std::nullopt, true, 0, 200},
        SizeCase{"CutToMaximum", R"(width="100" maxwidth="80")", 80, std::nullopt, true, 0, 80},
        SizeCase{"MaximumWinsOverMinimum", R"(width="100" minwidth="300" maxwidth="200")", 200, std::nullopt,
                 true, 0, 200},
        SizeCase{"NegativeIsZero", R"(width="-5")", 0, std::nullopt, true, 0, 0},
        SizeCase{"WordIsNoSize", R"(width="auto")", std::nullopt, std::nullopt, false, 300, std::nullopt},
        SizeCase{"UnitIsNoSize", R"(width="100px")", std::nullopt, std::nullopt, false, 300, std::nullopt},
        SizeCase{"Exponent", R"(width="1e3")", 1000, std::nullopt, true, 0, 1000},
        SizeCase{"PercentageBetweenPercentLimits", R"(width="50%" minwidth="10%" maxwidth="30%")",
                 std::nullopt, 50, true, 500, 150},
        SizeCase{"PercentageRaisedToFixedMinimum", R"(width="10%" minwidth="80")", std::nullopt, 10, true,
                 500, 80},
        SizeCase{"NotAPercentage", R"(width="abc%")", std::nullopt, std::nullopt, false, 300, std::nullopt},
        SizeCase{"ChildElement", R"(><WIDTH>70</WIDTH)", 70, std::nullopt, true, 0, 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstraintModelTest, HeightsFollowTheSameRules) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX height="25%" maxheight="90"/>)"));
    EXPECT_TRUE(model->hasBoundedHeight());
    // 25% of 400 is 100, cut to 90; 25% of 200 is 50 and stays under the limit.
    EXPECT_EQ(model->getHeight(400), 90);
    EXPECT_EQ(model->getHeight(200), 50);
    auto fixed = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX height="10" minheight="40"/>)"));
    EXPECT_EQ(fixed->height(), 40);
}

TEST_F(ConstraintModelTest, LimitsResolveAgainstTheReferenceLength) {
    auto model =
        make<ViewableWidgetModel>(QStringLiteral(R"(<BOX minwidth="10%" maxwidth="-10" minheight="5"/>)"));
    // A percentage limit has no value without a reference, so the answer is empty rather than 0.
    // The fixed minimum height further down needs none and yields 5 either way.
    EXPECT_EQ(model->getMinWidth(std::nullopt), std::nullopt);
    EXPECT_EQ(model->getMinWidth(400), 40);
    // A negative limit counts as 0, as a negative width does.
    EXPECT_EQ(model->getMaxWidth(400), 0);
    EXPECT_EQ(model->getMinHeight(std::nullopt), 5);
    EXPECT_EQ(model->minWidth(), std::nullopt);
    EXPECT_EQ(model->minWidthPercentage(), 10);
}

TEST_F(ConstraintModelTest, AFixedLimitGivenBeforeAPercentageKeepsPrecedence) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX minwidth="50"/>)"));
    model->setMinWidth(Value(QStringLiteral("10%")));
    // 10% of 1000 would be 100, so 50 shows that the fixed minimum is the one consulted.
    EXPECT_EQ(model->getMinWidth(1000), 50);
    model->setMinWidth(Value());
    EXPECT_EQ(model->minWidth(), 50) << "an absent minimum never clears one";
}

TEST_F(ConstraintModelTest, ABoundWidthSwitchesBetweenPercentageAndFixedAndTellsTheViews) {
    auto source = value(QStringLiteral("size"), QStringLiteral("100"));
    auto model =
        make<ViewableWidgetModel>(QStringLiteral(R"(<BOX id="b" width="{size.value}" minwidth="20"/>)"));
    ModelRecorder recorder;
    model->registerListener(&recorder);
    EXPECT_EQ(model->width(), 100);

    // The new text changes the kind of size: the fixed 100 must go, or it would hide the
    // percentage. 25% of 400 happens to be 100 again, which is why width() is checked to be empty
    // first.
    source->set(Value(QStringLiteral("25%")));
    EXPECT_EQ(model->width(), std::nullopt);
    EXPECT_EQ(model->widthPercentage(), 25);
    EXPECT_EQ(model->getWidth(400), 100);
    // Kept as a mark to compare with. The checks ask for at least one more notice, not for an
    // exact number.
    const qsizetype afterFirst = recorder.changes.size();
    EXPECT_GE(afterFirst, 1);

    // Percentage to percentage leaves the fixed value empty as it was: the views must still hear of it.
    source->set(Value(QStringLiteral("50%")));
    EXPECT_EQ(model->widthPercentage(), 50);
    EXPECT_GT(recorder.changes.size(), afterFirst);

    // 10 is below minwidth="20", so the bound value is raised to 20 on its way in.
    source->set(Value(QStringLiteral("10")));
    EXPECT_EQ(model->width(), 20) << "bound values pass the limits too";
    EXPECT_EQ(model->widthPercentage(), std::nullopt);
    // The recorder is declared after the model and destroyed before it, so it has to be taken off
    // the model first.
    model->removeListener(&recorder);
}

TEST_F(ConstraintModelTest, ABoundSizeOfAModelDroppedWithoutDisposeReachesItNoMore) {
    auto source = value(QStringLiteral("gonesize"), QStringLiteral("100"));
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX id="gone" width="{gonesize.value}"/>)"));
    ModelRecorder recorder;
    model->registerListener(&recorder);
    // One change while the model still lives proves that the binding and the recorder work;
    // without it, the equal count at the end would show nothing.
    source->set(Value(QStringLiteral("50")));
    const qsizetype heard = recorder.changes.size();
    EXPECT_GE(heard, 1);
    // The scope keeps the width, whose size hook and listener belong to the model: once the model is
    // gone, a change of the source reaches neither.
    model.reset();
    // Has to hold for the rest to mean anything: the observable outlives the model, so the two
    // changes that follow, one percentage and one fixed, still have somewhere to go.
    ASSERT_TRUE(page->scope()->observable(QStringLiteral("gone.width")));
    source->set(Value(QStringLiteral("25%")));
    source->set(Value(QStringLiteral("70")));
    EXPECT_EQ(recorder.changes.size(), heard);
}

TEST_F(ConstraintModelTest, ABoundPercentageSurvivesLoading) {
    value(QStringLiteral("share"), QStringLiteral("30%"));
    // The height is an expression, evaluated to 20 while the model loads, next to a width that
    // takes its percentage from the source.
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX width="{share.value}" height="=10*2"/>)"));
    EXPECT_EQ(model->widthPercentage(), 30);
    EXPECT_EQ(model->getWidth(200), 60);
    EXPECT_EQ(model->height(), 20);
}

TEST_F(ConstraintModelTest, ALaterFixedWidthClearsThePercentageAndNoneClearsBoth) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX width="50%"/>)"));
    model->setWidth(Value(QStringLiteral("120")));
    EXPECT_EQ(model->width(), 120);
    EXPECT_EQ(model->widthPercentage(), std::nullopt);
    model->setWidth(Value(QStringLiteral("30%")));
    EXPECT_EQ(model->width(), std::nullopt);
    // An empty Value removes the size altogether, unlike an empty minimum, which leaves the old
    // one standing.
    model->setWidth(Value());
    EXPECT_FALSE(model->hasBoundedWidth());
    model->setWidth(Value(QStringLiteral("90")));
    model->setWidth(Value(QStringLiteral("wide")));
    EXPECT_EQ(model->width(), 90) << "a text that is no number keeps the fixed value";
}

TEST_F(ConstraintModelTest, MaximumSizesFallBackThroughTheParentChain) {
    // The outer box has no maxheight, only a fixed height; the inner box takes that 200 as its
    // maximum.
    auto outer = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX maxwidth="300" height="200"/>)"));
    auto inner = make<ViewableWidgetModel>(QStringLiteral("<BOX/>"), outer.get());
    EXPECT_EQ(inner->myMaxWidth(), 300);
    EXPECT_EQ(inner->myMaxHeight(), 200);

    // Reads as minimum width, maximum width, minimum height, maximum height. A finite layout
    // maximum comes before the parent's: 150 replaces 300.
    inner->setLayoutConstraints(BoxConstraints{0, 150, 0, kInf});
    EXPECT_EQ(inner->myMaxWidth(), 150);
    EXPECT_EQ(inner->myMaxHeight(), 200) << "an infinite layout maximum is passed over";

    auto lone = make<ViewableWidgetModel>(QStringLiteral("<BOX/>"));
    EXPECT_EQ(lone->myMaxWidth(), 0) << "the page stand-in is not a drawn model";
    EXPECT_EQ(lone->myMaxWidthOrDefault(), 0);

    auto infinite = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX maxwidth="Infinity"/>)"));
    // The checks inside apply only where the text "Infinity" is read as a number. There the plain
    // getter hands infinity on, and the OrDefault one puts the screen width in its place.
    if (infinite->maxWidth() == kInf) {
        EXPECT_EQ(infinite->myMaxWidth(), kInf);
        EXPECT_EQ(infinite->myMaxWidthOrDefault(), 800);
    }
}

TEST_F(ConstraintModelTest, PercentageBaseFollowsTheScreenWithoutCappingTheModel) {
    auto model = make<ViewableWidgetModel>(QStringLiteral("<BOX/>"));
    EXPECT_EQ(model->myMaxWidthForPercentage(), 800);
    EXPECT_EQ(model->maxWidth(), std::nullopt) << "the screen width is not written into the model";
    EXPECT_FALSE(page->scope()->observable(model->attributeKey(QStringLiteral("maxwidth"))));

    ScreenSize::set({1200, 900});
    // The same model answered 800 before, so the screen is looked up at each call and not
    // remembered.
    EXPECT_EQ(model->myMaxWidthForPercentage(), 1200) << "a window that grows is not capped at the old width";
    EXPECT_EQ(model->calculatedMaxHeightForPercentage(), 900);
    EXPECT_EQ(model->maxHeight(), std::nullopt);

    // Layout limits come before the screen: 320 by 240 instead of 1200 by 900.
    model->setLayoutConstraints(BoxConstraints{0, 320, 0, 240});
    EXPECT_EQ(model->myMaxWidthForPercentage(), 320);
    EXPECT_EQ(model->calculatedMaxHeightForPercentage(), 240);

    auto own = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX maxwidth="500" maxheight="400"/>)"));
    EXPECT_EQ(own->myMaxWidthForPercentage(), 500);
    EXPECT_EQ(own->calculatedMaxHeightForPercentage(), 400);
}

TEST_F(ConstraintModelTest, TightestOrDefaultFillsMissingMaximaWithTheScreen) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX width="200"/>)"));
    const Constraints c = model->tightestOrDefault();
    EXPECT_EQ(c.width(), 200);
    // A fixed width makes a maximum needless, so it stays empty; the height has neither and gets
    // the screen's 600.
    EXPECT_EQ(c.maxWidth(), std::nullopt);
    EXPECT_EQ(c.maxHeight(), 600);

    auto bare = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX maxheight="50" width="40%"/>)"));
    const Constraints d = bare->tightestOrDefault();
    EXPECT_EQ(d.maxHeight(), 50);
    EXPECT_EQ(d.maxWidth(), 800) << "a percentage width is not part of the fixed record";
    EXPECT_EQ(d.width(), std::nullopt);
}

struct FitCase {
    const char* text;
    std::optional<FlexFit> fit;
};

TEST_F(ConstraintModelTest, FlexFitWords) {
    // Case and surrounding spaces do not matter; an unknown or empty word gives no fit instead of
    // a default one.
    const std::vector<FitCase> cases = {
        {" Tight ", FlexFit::tight}, {"LOOSE", FlexFit::loose}, {"fill", std::nullopt}, {"", std::nullopt}};
    for (const FitCase& c : cases) {
        auto model =
            make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flexfit="%1"/>)").arg(QLatin1String(c.text)));
        EXPECT_EQ(model->flexFit(), c.fit) << c.text;
    }
}

TEST_F(ConstraintModelTest, SetFlexGivesAWeightWithoutNotifying) {
    auto model = make<ViewableWidgetModel>(QStringLiteral("<BOX/>"));
    ModelRecorder recorder;
    model->registerListener(&recorder);
    // Takes a plain number and stays silent. setFlexValue() below takes a Value, reads the text
    // "4" as a number and notifies once, so the final count of 1 belongs to it alone.
    model->setFlex(3);
    EXPECT_EQ(model->flex(), 3);
    EXPECT_TRUE(recorder.changes.isEmpty());
    model->setFlexValue(Value(QStringLiteral("4")));
    EXPECT_EQ(model->flex(), 4);
    EXPECT_EQ(recorder.changes.size(), 1);
    model->removeListener(&recorder);
}

} // namespace
} // namespace vyn::test
