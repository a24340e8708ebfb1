// The frame driver with stand-in models and views: what a frame builds, where it puts the widgets, what
// it hides and restacks, and what runs after it.

#include "layout/plain_column.h"
#include "layout/render_leaf.h"
#include "views/frame_scheduler.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/widget/widget_fixture.h"
#include "widgets/widget/widget_view.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace vyn::test {
namespace {

/// A model with a size and a visibility that views read.
class SizedModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
    // Read when the view builds, so a new value has no effect on the screen until change() is
    // called and a frame has run.
    Size size{10, 10};
    bool shown = true;
    // Tells the listeners that something changed but carries no value; set size or shown first, as
    // the view reads them from the model at its next build.
    void change() { notifyListeners(QStringLiteral("x.size"), Value()); }
};

/// A leaf of the model's size, or off stage when hidden.
class LeafView final : public WidgetView {
public:
    LeafView(std::shared_ptr<SizedModel> model, QWidget* parent)
        : WidgetView(model, parent) {}
    // Counts the calls of layoutCompleted(), so a test can tell a frame that built this view from
    // one that did not.
    int completed = 0;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override {
        // The cast is unchecked: a model given later through setModel() must be a SizedModel too.
        auto* m = static_cast<SizedModel*>(model());
        if (!m->shown)
            return offstage();
        // A hidden model has returned by now, so onLayout() is called just for builds that produce
        // a leaf.
        onLayout(constraints);
        return std::make_unique<RenderLeaf>(m->size);
    }
    void layoutCompleted() override { ++completed; }
};

/// A column of the views of its children.
class ColumnModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};
class ColumnView final : public WidgetView {
public:
    ColumnView(std::shared_ptr<ColumnModel> model, QWidget* parent)
        : WidgetView(model, parent) {}

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override {
        auto column = std::make_unique<RenderPlainColumn>();
        for (const auto& child : model()->children()) {
            // A child without a node is skipped and takes no place in the column.
            if (auto node = childNode(child))
                column->addChild(std::move(node));
        }
        return column;
    }
};

class FrameSchedulerTest : public ::testing::Test {
protected:
    // The views are registered before create() needs them. The leaves are 20, 30 and 40 wide and
    // 10 high, so each has its own centred position in the 200 wide window.
    void SetUp() override {
        ViewFactory::registerView<SizedModel, LeafView>();
        ViewFactory::registerView<ColumnModel, ColumnView>();
        root = std::make_shared<ColumnModel>(nullptr, QStringLiteral("root"));
        for (int i = 0; i < 3; ++i) {
            auto leaf = std::make_shared<SizedModel>(root.get(), QStringLiteral("leaf%1").arg(i));
            // 20.0 makes the width a double; an int computed from i would be a narrowing
            // conversion inside the braces.
            leaf->size = {20.0 + 10 * i, 10};
            root->insertChild(leaf);
        }
        window.resize(200, 100);
        window.setRootView(ViewFactory::create(root, nullptr));
    }
    SizedModel* leaf(int i) const { return static_cast<SizedModel*>(root->children().at(i).get()); }
    // Looks the view up by its model through the root view, so it follows the tree as it is now.
    WidgetView* view(int i) const { return window.rootView()->childViewOf(leaf(i)); }

    // Members are destroyed in reverse order: the window goes first, then the models, and the
    // application last, as widgets need it for as long as they live.
    TestApplication app;
    std::shared_ptr<ColumnModel> root;
    ViewWindow window;
};

TEST_F(FrameSchedulerTest, AFramePlacesEachViewWhereTheLayoutPutsIt) {
    FrameScheduler::instance().pumpFrame();
    ASSERT_NE(view(0), nullptr);
    EXPECT_EQ(window.rootView()->geometry(), QRect(0, 0, 200, 100));
    // Centred across the column, one under the other.
    EXPECT_EQ(view(0)->geometry(), QRect(90, 0, 20, 10));
    // (200 - 30) / 2 = 85 across, and 10 down, below the first leaf.
    EXPECT_EQ(view(1)->geometry(), QRect(85, 10, 30, 10));
    EXPECT_EQ(view(2)->geometry(), QRect(80, 20, 40, 10));
    EXPECT_FALSE(view(2)->isHidden());
    EXPECT_EQ(view(1)->buildContext(), view(1));
    ASSERT_TRUE(view(1)->layoutRect().has_value());
    EXPECT_EQ(view(1)->layoutRect()->top, 10);
}

TEST_F(FrameSchedulerTest, AModelChangeRebuildsOnlyItsViewAtTheNextFrame) {
    FrameScheduler::instance().pumpFrame();
    // Taken after the first frame, so that later differences are due to the change alone.
    const int rootBuilds = window.rootView()->buildCount();
    const int otherBuilds = view(0)->buildCount();
    leaf(1)->size = {60, 30};
    leaf(1)->change();
    leaf(1)->change();
    EXPECT_TRUE(view(1)->needsBuild());
    EXPECT_EQ(view(1)->geometry().size(), QSize(30, 10)); // nothing happens before the frame
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(view(1)->geometry(), QRect(70, 10, 60, 30));
    // The column starts its third leaf at 10 + 30 = 40. It moves although the root's build count
    // stays the same: a new layout does not need a new build of the parent.
    EXPECT_EQ(view(2)->geometry().top(), 40); // the sibling below moved
    EXPECT_EQ(window.rootView()->buildCount(), rootBuilds);
    EXPECT_EQ(view(0)->buildCount(), otherBuilds);
    // Both leaves were built equally often before the change, so the count of leaf 0 serves as the
    // baseline for leaf 1.
    EXPECT_EQ(view(1)->buildCount(), otherBuilds + 1); // two changes, one build
}

TEST_F(FrameSchedulerTest, PostFrameCallbacksRunAfterTheFrameThatBuiltTheView) {
    FrameScheduler::instance().pumpFrame();
    auto* leafView = static_cast<LeafView*>(view(0));
    EXPECT_EQ(leafView->completed, 1);
    FrameScheduler::instance().pumpFrame(); // nothing built: nothing measured again
    EXPECT_EQ(leafView->completed, 1);
    leaf(0)->change();
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(leafView->completed, 2);

    // The callbacks hold these locals by reference, and the scheduler is shared, so both frames
    // must run before the test ends. The outer callback stores 1 and the inner one 10 + 2 = 12,
    // which tells them apart.
    int order = 0;
    int ran = 0;
    FrameScheduler::instance().addPostFrameCallback([&] {
        ran = ++order;
        // Added while callbacks run: waits for the next frame.
        FrameScheduler::instance().addPostFrameCallback([&] { ran = 10 + ++order; });
    });
    EXPECT_EQ(ran, 0);
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(ran, 1);
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(ran, 12);
}

TEST_F(FrameSchedulerTest, AViewTheLayoutLeavesOutIsHiddenAndComesBack) {
    FrameScheduler::instance().pumpFrame();
    leaf(1)->shown = false;
    leaf(1)->change();
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(view(1)->geometry().size(), QSize(0, 0));
    // The hidden leaf takes no height, so the third moves up from 20 to 10.
    EXPECT_EQ(view(2)->geometry().top(), 10);

    // A child the parent no longer builds is hidden, and kept while its model is a child.
    window.rootView()->markNeedsBuild();
    // Holding the model keeps it alive, so the view's end follows from the removal from the tree
    // and not from the model's destruction.
    auto removed = root->children().at(2);
    // A QPointer turns null when its object is deleted, so it can be checked afterwards where a
    // plain pointer would dangle.
    QPointer<WidgetView> removedView = view(2);
    root->removeChildAt(2);
    root->notifyListeners(QStringLiteral("rebuild"), Value(QStringLiteral("true")));
    FrameScheduler::instance().pumpFrame();
    EXPECT_TRUE(removedView.isNull()); // its model is gone: the view is deleted
    EXPECT_NE(view(0), nullptr);

    leaf(1)->shown = true;
    leaf(1)->change();
    FrameScheduler::instance().pumpFrame();
    // Back at its old place, (200 - 30) / 2 = 85.
    EXPECT_EQ(view(1)->geometry(), QRect(85, 10, 30, 10));
}

TEST_F(FrameSchedulerTest, AResizedWindowIsLaidOutAgain) {
    FrameScheduler::instance().pumpFrame();
    window.resize(100, 50);
    FrameScheduler::instance().pumpFrame();
    EXPECT_EQ(window.rootView()->geometry(), QRect(0, 0, 100, 50));
    // Centred anew in the narrower window: (100 - 20) / 2 = 40.
    EXPECT_EQ(view(0)->geometry(), QRect(40, 0, 20, 10));
}

TEST_F(FrameSchedulerTest, ReplacingTheModelMovesTheRegistration) {
    FrameScheduler::instance().pumpFrame();
    WidgetView* v = view(0);
    auto other = std::make_shared<SizedModel>(nullptr, QStringLiteral("other"));
    v->setModel(other);
    // The old model must let go of the view, or its changes would still reach a view that no
    // longer shows it.
    EXPECT_TRUE(leaf(0)->listeners().isEmpty());
    EXPECT_EQ(other->listeners().size(), 1);
    EXPECT_TRUE(v->needsBuild());
}

TEST_F(FrameSchedulerTest, FramesRunFromTheEventLoopOncePerRequest) {
    // Uses up the frame that the setup asked for, so the count below starts from rest.
    FrameScheduler::instance().pumpFrame();
    const qint64 before = FrameScheduler::instance().frameNumber();
    leaf(0)->change();
    leaf(1)->change();
    EXPECT_TRUE(FrameScheduler::instance().hasScheduledFrame());
    // The frame comes from the event loop here, not from pumpFrame(); two changes before it add
    // one to the frame number, not two.
    QCoreApplication::processEvents();
    EXPECT_EQ(FrameScheduler::instance().frameNumber(), before + 1);
    EXPECT_FALSE(view(0)->needsBuild());
}

} // namespace
} // namespace vyn::test
