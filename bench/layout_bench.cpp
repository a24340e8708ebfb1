/*
 * Times the layout engine alone, on render trees built in memory without widgets or markup. The
 * nested trees come from a recursive builder that creates a layout model and a render object for
 * each element, and the wrap case fills one flat container in the same way. Models are owned apart
 * from the render objects that are given their addresses, so they must stay in place as long as
 * the tree is used. Building happens before the timed loops, which then only lay out or measure.
 */
#include "layout/flex_renderer.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "layout/wrap_renderer.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

namespace {

using namespace vyn;

/// A box that expands and optionally flexes, or a leaf with a percentage width.
struct BenchModel : ILayoutModel {
    std::optional<int> flex;
    std::optional<double> widthPercent;
    bool expands = true;

    bool visible() const override { return true; }
    bool hasBoundedWidth() const override { return widthPercent.has_value(); }
    bool hasBoundedHeight() const override { return false; }
    std::optional<double> getWidth(double parentWidth) const override {
        // With 10 percent and a parent 400 wide this gives 40; without a percentage the model sets
        // no width.
        return widthPercent ? std::optional<double>(*widthPercent / 100 * parentWidth) : std::nullopt;
    }
    std::optional<double> getHeight(double) const override { return std::nullopt; }
    std::optional<double> getMinWidth(std::optional<double>) const override { return std::nullopt; }
    std::optional<double> getMaxWidth(std::optional<double>) const override { return std::nullopt; }
    std::optional<double> getMinHeight(std::optional<double>) const override { return std::nullopt; }
    std::optional<double> getMaxHeight(std::optional<double>) const override { return std::nullopt; }
    // A percentage width wins over flex: such a model reports no horizontal flex and does not
    // expand horizontally. Its height is never bounded, so the vertical answers ignore the
    // percentage.
    std::optional<int> flexWidth() const override { return hasBoundedWidth() ? std::nullopt : flex; }
    std::optional<int> flexHeight() const override { return flex; }
    std::optional<FlexFit> flexFit() const override { return std::nullopt; }
    bool expandHorizontally() const override { return expands && !hasBoundedWidth(); }
    bool expandVertically() const override { return expands; }
};

// The models sit in a deque because adding to its end leaves references to earlier elements valid,
// which a vector would not. The root is declared after them and is therefore destroyed first. The
// element count leaves out the root box.
struct Tree {
    std::deque<BenchModel> models;
    std::unique_ptr<RenderBox> root;
    int elements = 0;
};

/// Nested rows and columns, as a box view builds them: each box is a layout-builder boundary around a
/// padding and a flex renderer; the innermost boxes hold fixed leaves and percentage leaves.
std::unique_ptr<RenderBox> buildBox(Tree& tree, BenchModel& model, int depth, int fanout, bool row) {
    auto renderer =
        std::make_unique<FlexRenderer>(model, row ? Axis::horizontal : Axis::vertical,
                                       MainAxisAlignment::spaceBetween, CrossAxisAlignment::center);
    for (int i = 0; i < fanout; ++i) {
        // The reference stays good while the recursive call below adds more models to the same
        // deque.
        BenchModel& child = tree.models.emplace_back();
        ++tree.elements;
        if (depth == 0) {
            child.expands = false;
            // Leaves alternate: those at even positions keep their fixed size alone, those at odd
            // positions also ask for 10 percent of the parent's width.
            if (i % 2) {
                child.widthPercent = 10;
            }
            renderer->addChild(std::make_unique<RenderLeaf>(Size{20, 12}), {&child});
        } else {
            // Every third child flexes. With a fan-out of 6, child 0 gets flex 1, child 3 gets
            // flex 2, and children 1, 2, 4 and 5 have none. The axis flips at each level, so rows
            // hold columns and columns hold rows.
            child.flex = i % 3 == 0 ? std::optional<int>(1 + i % 2) : std::nullopt;
            renderer->addChild(buildBox(tree, child, depth - 1, fanout, !row), {&child});
        }
    }
    auto padding = std::make_unique<RenderPadding>(EdgeInsets::all(2), std::move(renderer));
    return std::make_unique<RenderLayoutBuilder>(RenderLayoutBuilder::Builder{}, std::move(padding));
}

// Depth 0 is one box of leaves, and each further depth adds a level. Fan-out 6 at depth 3 gives 6
// + 36 + 216 + 1,296 = 1,554 elements.
Tree buildTree(int depth, int fanout) {
    Tree tree;
    BenchModel& rootModel = tree.models.emplace_back();
    tree.root = buildBox(tree, rootModel, depth, fanout, false);
    return tree;
}

// With fan-out 6, depth 3 gives about 1,550 boxes and leaves and depth 4 about 9,300.
void BM_NestedFlexLayout(benchmark::State& state) {
    Tree tree = buildTree(int(state.range(0)), 6);
    for (auto _ : state) {
        tree.root->layout({0, 1280, 0, 800});
        benchmark::DoNotOptimize(tree.root->size());
    }
    state.counters["elements"] = tree.elements;
    // The rate would be elements per second; inverted, it is the time for one element. A pass of 1
    // ms over 1,554 elements shows as about 0.64 microseconds.
    state.counters["per_element"] =
        benchmark::Counter(double(tree.elements) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NestedFlexLayout)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_WrapLayout(benchmark::State& state) {
    const int count = int(state.range(0));
    std::deque<BenchModel> models;
    WrapRenderer wrap(Axis::horizontal, WrapAlignment::spaceEvenly, WrapCrossAlignment::center);
    for (int i = 0; i < count; ++i) {
        BenchModel& model = models.emplace_back();
        model.expands = false;
        // Widths run from 20 to 69 and heights from 10 to 16, so lines hold differing numbers of
        // children of mixed height. Child 57 is 27 wide and 11 high.
        wrap.addChild(std::make_unique<RenderLeaf>(Size{double(20 + i % 50), double(10 + i % 7)}), {&model});
    }
    for (auto _ : state) {
        // The height is unbounded, so the container can add as many lines as the children need.
        wrap.layout({0, 1280, 0, kInfinity});
        benchmark::DoNotOptimize(wrap.size());
    }
    state.counters["per_element"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WrapLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_NestedFlexIntrinsicSizes(benchmark::State& state) {
    Tree tree = buildTree(4, 6);
    tree.root->layout({0, 1280, 0, 800});
    for (auto _ : state) {
        // A layout clears every cached measurement, so each pass measures the whole tree again.
        state.PauseTiming();
        tree.root->layout({0, 1280, 0, 800});
        state.ResumeTiming();
        // Both queries are timed together: the width with no limit on the height, then the height
        // at the width used for the layout.
        benchmark::DoNotOptimize(tree.root->getMaxIntrinsicWidth(kInfinity));
        benchmark::DoNotOptimize(tree.root->getMinIntrinsicHeight(1280));
    }
    state.counters["elements"] = tree.elements;
}
BENCHMARK(BM_NestedFlexIntrinsicSizes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
