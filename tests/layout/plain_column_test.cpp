/*
 * Checks a column that stacks children downwards, centres them across and takes the widest child's
 * width within its constraints.
 */
#include "layout/plain_column.h"

#include "layout_fixture.h"

namespace vyn::test {
namespace {

class PlainColumnTest : public LayoutTest {};

TEST_F(PlainColumnTest, StacksChildrenFromTheTopCentredAcross) {
    struct Case {
        BoxConstraints constraints;
        std::string size;
        std::vector<std::string> offsets;
    };
    // Unforced, the column is 60 wide and the 40 wide child sits at (60 - 40) / 2 = 10. A minimum
    // width of 100 moves the children to 30 and 20, and a height of 40 caps the column though its
    // children need 50.
    const std::vector<Case> cases{
        {{0, 300, 0, 200}, "60x200", {"10,0", "0,20"}},
        {{0, 300, 0, kInfinity}, "60x50", {"10,0", "0,20"}},
        {{100, 300, 0, 40}, "100x40", {"30,0", "20,20"}},
    };
    for (const Case& tc : cases) {
        RenderPlainColumn column;
        column.addChild(leaf(40, 20));
        column.addChild(std::make_unique<RenderLeaf>(Size{60, 30}, 5));
        column.layout(tc.constraints);
        EXPECT_EQ(describe(column.size()), tc.size) << tc.constraints.toString();
        EXPECT_EQ(describe(column.childAt(0).offset()), tc.offsets[0]);
        EXPECT_EQ(describe(column.childAt(1).offset()), tc.offsets[1]);
        EXPECT_EQ(column.getDryLayout(tc.constraints), column.size());
        // The second child starts at 20 and has its baseline at 5.
        EXPECT_EQ(column.getDistanceToBaseline(), 25);
    }
}

TEST_F(PlainColumnTest, ChildrenGetIncomingWidthAndIntrinsicsAddUp) {
    RenderPlainColumn column;
    auto& wide = column.addChild(leaf(900, 20));
    column.addChild(leaf(60, 30));
    column.layout({0, 300, 0, kInfinity});
    EXPECT_EQ(wide.size().width, 300);
    // Intrinsic width ignores the 300 of the layout and takes the widest child, while heights add
    // up as 20 + 30.
    EXPECT_EQ(column.getMaxIntrinsicWidth(kInfinity), 900);
    EXPECT_EQ(column.getMinIntrinsicHeight(kInfinity), 50);
}

} // namespace
} // namespace vyn::test
