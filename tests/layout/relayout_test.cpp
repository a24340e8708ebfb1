#include "layout/flex_renderer.h"
#include "layout/render_wrappers.h"

#include "layout_fixture.h"

#include <functional>

namespace vyn::test {
namespace {

/// A leaf of a fixed size that counts its layouts.
class CountingLeaf final : public RenderBox {
public:
    explicit CountingLeaf(Size wanted)
        : m_wanted(wanted) {}
    int layouts = 0;

protected:
    void performLayout() override {
        ++layouts;
        setSize(constraints().constrain(m_wanted));
    }

private:
    Size m_wanted;
};

/// Lays its child out with no bounds at all, whatever its own constraints: the child's percentages are
/// then taken of the constraints above this node.
class RenderUnbounded final : public RenderProxyBox {
public:
    using RenderProxyBox::RenderProxyBox;

protected:
    void performLayout() override {
        child()->layout(BoxConstraints{});
        setSize(constraints().constrain(child()->size()));
    }
};

/// A row of three counting leaves, the middle one half as wide as the nearest bounded width above the
/// row, under a node that lays the row out unbounded.
class RelayoutTest : public LayoutTest {
public:
    RelayoutTest() {
        auto row = std::make_unique<FlexRenderer>(rowModel, Axis::horizontal);
        for (int i = 0; i < 3; ++i)
            leaves.push_back(&row->addChild(std::make_unique<CountingLeaf>(Size{10, 10}), {&leafModels[i]}));
        leafModels[1].wp(50);
        this->row = row.get();
        root = std::make_unique<RenderPadding>(EdgeInsets{}, std::make_unique<RenderUnbounded>(std::move(row)));
    }

    std::vector<int> layoutsSince(const std::vector<int>& before) const {
        std::vector<int> counts;
        for (size_t i = 0; i < leaves.size(); ++i)
            counts.push_back(leaves[i]->layouts - before[i]);
        return counts;
    }
    std::vector<int> layouts() const { return layoutsSince({0, 0, 0}); }

    FakeModel rowModel;
    FakeModel leafModels[3];
    std::vector<CountingLeaf*> leaves;
    FlexRenderer* row = nullptr;
    std::unique_ptr<RenderBox> root;
};

TEST_F(RelayoutTest, LaysOutAgainOnlyWhatAMarkOrAChangedConstraintReaches) {
    struct Case {
        const char* name;
        std::function<void(RelayoutTest&)> change;
        BoxConstraints constraints;
        std::vector<int> laidOut;
        double middleWidth;
    };
    const BoxConstraints first{0, 400, 0, 100};
    const std::vector<Case> cases{
        {"nothing changed", [](RelayoutTest&) {}, first, {0, 0, 0}, 200},
        {"a leaf marked", [](RelayoutTest& t) { t.leaves[2]->markNeedsLayout(); }, first, {0, 0, 1}, 200},
        // The row is laid out unbounded either way: only its percentages change with the root's width.
        {"the width above the row changed", [](RelayoutTest&) {}, {0, 600, 0, 100}, {1, 1, 1}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayoutTest& t = *this;
        t.root->layout(first);
        const std::vector<int> before = t.layouts();
        c.change(t);
        t.root->relayout(c.constraints);
        EXPECT_EQ(t.layoutsSince(before), c.laidOut);
        EXPECT_EQ(t.leaves[1]->size().width, c.middleWidth);
        EXPECT_EQ(t.leaves[2]->offset().dx, 10 + c.middleWidth);
        EXPECT_FALSE(t.root->needsLayout());
    }
}

TEST_F(RelayoutTest, ASubtreeMovedUnderAnotherParentTakesItsPercentagesThere) {
    root->layout({0, 400, 0, 100});
    ASSERT_EQ(leaves[1]->size().width, 200);
    // The row moves to an unbounded node under a narrower root; its own constraints stay unbounded.
    auto* unbounded = static_cast<RenderUnbounded*>(static_cast<RenderPadding&>(*root).child());
    std::unique_ptr<RenderBox> taken = unbounded->takeChild();
    auto other = std::make_unique<RenderPadding>(EdgeInsets{}, std::make_unique<RenderUnbounded>(std::move(taken)));
    other->layout({0, 100, 0, 100});
    const std::vector<int> before = layouts();
    other->relayout({0, 100, 0, 100});
    EXPECT_EQ(layoutsSince(before), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(leaves[1]->size().width, 50);
    unbounded->setChild(static_cast<RenderUnbounded*>(other->child())->takeChild());
    root->relayout({0, 400, 0, 100});
    EXPECT_EQ(leaves[1]->size().width, 200);
    EXPECT_EQ(leaves[2]->offset().dx, 210);
}

TEST_F(RelayoutTest, ALayoutOutsideARelayoutLaysEverythingOut) {
    root->layout({0, 400, 0, 100});
    const std::vector<int> before = layouts();
    root->layout({0, 400, 0, 100});
    EXPECT_EQ(layoutsSince(before), (std::vector<int>{1, 1, 1}));
}

} // namespace
} // namespace vyn::test
