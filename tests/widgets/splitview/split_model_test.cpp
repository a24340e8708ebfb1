// The split model: its attributes, the shares its ratio gives, the ratio a divider drag makes, and
// the divider's thickness.

#include "widgets/box/box_fixture.h"

#include "widgets/splitview/split_model.h"

namespace vyn::test {
namespace {

// Only tests that build markup need this fixture: SPLITVIEW has to be registered before the page
// text is read. The rules tests further down call static functions and run without it.
class SplitModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        registerSplitElement();
    }
};

TEST_F(SplitModelTest, ReadsItsAttributesAndKeepsOnlyBoxesAsPanes) {
    auto split = std::dynamic_pointer_cast<SplitModel>(build(QStringLiteral(
        R"(<SPLITVIEW id="s" ratio="1.5" dividerwidth="7" dividercolor="#FF0000"><VIEW id="a"/><ROW id="b"/><VARIABLE id="v"/><VIEW id="c"/></SPLITVIEW>)")));
    ASSERT_TRUE(split);
    EXPECT_FALSE(split->vertical());
    EXPECT_EQ(split->layout(), QStringLiteral("row"));
    EXPECT_EQ(split->ratio(), 1.5) << "kept as given until a drag";
    // The 7 becomes 8 by the rule TheDividersThickness checks.
    EXPECT_EQ(split->dividerWidth(), 8);
    QStringList ids;
    for (const auto& child : split->children())
        ids << child->id();
    // The VARIABLE between the boxes is dropped, and the boxes keep their markup order.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    split->dispose();

    // Only the exact word stacks the panes.
    for (const auto& [direction, vertical] :
         {std::pair{"vertical", true}, std::pair{"VERTICAL", false}, std::pair{"sideways", false}}) {
        auto made = std::dynamic_pointer_cast<SplitModel>(
            build(QStringLiteral(R"(<SPLITVIEW direction="%1"/>)").arg(QString::fromUtf8(direction))));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->vertical(), vertical) << direction;
        EXPECT_EQ(made->layout(), vertical ? QStringLiteral("column") : QStringLiteral("row"));
        EXPECT_EQ(made->ratio(), 0.25);
        made->dispose();
    }
}

TEST(SplitRulesTest, TheRatioGivesTheFirstPaneItsShareOf1000) {
    // The share is rounded up and held within 0 to 1000: 0.3333 gives 333.3 and so 334. The last
    // pair is a ratio as a drag computes it; it must come out as 300, not be pushed to 301.
    for (const auto& [ratio, flex] : {std::pair{0.25, 250}, std::pair{0.3333, 334}, std::pair{1.5, 1000},
                                      std::pair{-1.0, 0}, std::pair{(0.25 * 1000 + 50) / 1000, 300}})
        EXPECT_EQ(SplitModel::firstPaneFlex(ratio), flex) << ratio;
}

TEST(SplitRulesTest, ADividerDragMovesTheRatioByItsShareOfTheExtent) {
    // 0.25 of 1000 is 250, plus 50 is 300, so 0.3. The -1 makes a missing result fail the
    // comparison.
    EXPECT_DOUBLE_EQ(SplitModel::draggedRatio(0.25, 1000, 50).value_or(-1), 0.3);
    EXPECT_EQ(SplitModel::draggedRatio(0.25, 1000, -400), 0.0);
    EXPECT_EQ(SplitModel::draggedRatio(0.9, 1000, 400), 1.0);
    // 1500 less 100 is 1400, still past the end. Clamping before the move would give 0.9.
    EXPECT_EQ(SplitModel::draggedRatio(1.5, 1000, -100), 1.0) << "an unclamped ratio moves from its value";
    // An infinite or zero extent has no share to compute, so there is no ratio at all.
    EXPECT_FALSE(SplitModel::draggedRatio(0.25, std::numeric_limits<double>::infinity(), 50));
    EXPECT_FALSE(SplitModel::draggedRatio(0.25, 0, 50));
}

TEST(SplitRulesTest, TheDividersThickness) {
    const std::optional<QString> none;
    EXPECT_EQ(SplitModel::dividerWidthFor(std::nullopt, QStringLiteral("desktop")), 6);
    EXPECT_EQ(SplitModel::dividerWidthFor(std::nullopt, QString()), 6);
    EXPECT_EQ(SplitModel::dividerWidthFor(std::nullopt, none), 6);
    EXPECT_EQ(SplitModel::dividerWidthFor(std::nullopt, QStringLiteral("linux")), 12);
    // A given width replaces the platform's default. One that is not an even whole number gains 1:
    // 7 gives 8 and 6.5 gives 7.5, while 6 stays.
    EXPECT_EQ(SplitModel::dividerWidthFor(7, QStringLiteral("desktop")), 8);
    EXPECT_EQ(SplitModel::dividerWidthFor(6.5, none), 7.5);
    EXPECT_EQ(SplitModel::dividerWidthFor(6, QStringLiteral("ios")), 6);
}

} // namespace
} // namespace vyn::test
