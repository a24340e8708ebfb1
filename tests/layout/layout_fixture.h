/*
 * Gives layout tests inputs set by hand and results that compare as plain text or values. A test
 * sets sizes, limits and flags on the model through chained setters, and the getters work out each
 * answer from those fields at the time of the call, so a later change shows at the next query.
 * Percentages are taken of whatever reference the caller passes in. The paint context turns the
 * calls of a paint pass into an ordered list of strings, and the fixture keeps the shared screen
 * size from leaking between tests.
 */
#pragma once

#include "layout/box_data.h"
#include "layout/layout_model.h"
#include "layout/render_box.h"
#include "layout/render_leaf.h"
#include "layout/screen_size.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vyn::test {

/// A model with the size rules of the constraint model: a fixed or percentage size within a fixed or
/// percentage minimum and maximum (the maximum wins), never negative.
struct FakeModel : ILayoutModel {
    // Everything starts unset, which differs from zero: an unset size leaves the axis unbounded,
    // while a width of 0 is a real size.
    std::optional<double> width, widthPercent, height, heightPercent;
    std::optional<double> minWidth, minWidthPercent, maxWidth, maxWidthPercent;
    std::optional<double> minHeight, minHeightPercent, maxHeight, maxHeightPercent;
    std::optional<int> flex;
    std::optional<FlexFit> fit;
    bool shown = true;
    bool expandH = false;
    bool expandV = false;
    bool infiniteWide = false;
    bool infiniteHigh = false;

    // A fixed limit wins over a percentage, and 25 percent of a reference of 400 gives 100. A
    // percentage without a reference yields no limit at all, since counting it as 0 would turn a
    // maximum into a collapse.
    static std::optional<double> limit(std::optional<double> fixed, std::optional<double> percent,
                                       std::optional<double> reference) {
        std::optional<double> v = fixed;
        if (!v && percent && reference) {
            v = *percent / 100 * *reference;
        }
        if (v && *v < 0) {
            v = 0;
        }
        return v;
    }
    // Fifty percent of 400 is 200; a minimum of 250 raises that to 250, and a maximum of 220 then
    // brings it down to 220.
    static std::optional<double> resolve(std::optional<double> fixed, std::optional<double> percent,
                                         std::optional<double> min, std::optional<double> max,
                                         double reference) {
        // Limits alone don't make a size: with only a minimum set the result is still empty.
        if (!fixed && !percent) {
            return std::nullopt;
        }
        double v = fixed ? *fixed : *percent / 100 * reference;
        if (min && v < *min) {
            v = *min;
        }
        // This has to follow the minimum check, as the later clamp is the one that wins when the
        // two conflict.
        if (max && v > *max) {
            v = *max;
        }
        return std::max(0.0, v);
    }

    bool visible() const override { return shown; }
    // Tests whether a value is present, not what it is, so a width of 0 counts as bounded too.
    bool hasBoundedWidth() const override { return width || widthPercent; }
    bool hasBoundedHeight() const override { return height || heightPercent; }
    // The limits take their percentages of the same reference as the width itself.
    std::optional<double> getWidth(double x) const override {
        return resolve(width, widthPercent, getMinWidth(x), getMaxWidth(x), x);
    }
    std::optional<double> getHeight(double x) const override {
        return resolve(height, heightPercent, getMinHeight(x), getMaxHeight(x), x);
    }
    std::optional<double> getMinWidth(std::optional<double> x) const override {
        return limit(minWidth, minWidthPercent, x);
    }
    std::optional<double> getMaxWidth(std::optional<double> x) const override {
        return limit(maxWidth, maxWidthPercent, x);
    }
    std::optional<double> getMinHeight(std::optional<double> x) const override {
        return limit(minHeight, minHeightPercent, x);
    }
    std::optional<double> getMaxHeight(std::optional<double> x) const override {
        return limit(maxHeight, maxHeightPercent, x);
    }
    // A set width or a hidden model rules out flex before anything else is looked at. After that
    // an explicit flex beats the flags: flexOf(3) with expand(true, false) gives 3, and expand
    // alone gives 1.
    std::optional<int> flexWidth() const override {
        if (hasBoundedWidth() || !shown) {
            return std::nullopt;
        }
        if (flex) {
            return flex;
        }
        return expandH || infiniteWide ? std::optional<int>(1) : std::nullopt;
    }
    std::optional<int> flexHeight() const override {
        if (hasBoundedHeight() || !shown) {
            return std::nullopt;
        }
        // One flex field serves both axes, so flexOf(2) on a model with only a width set answers 2
        // here and nothing for the width.
        if (flex) {
            return flex;
        }
        return expandV || infiniteHigh ? std::optional<int>(1) : std::nullopt;
    }
    std::optional<FlexFit> flexFit() const override { return fit; }
    bool canExpandInfinitelyWide() const override { return infiniteWide; }
    bool canExpandInfinitelyHigh() const override { return infiniteHigh; }
    // Gives way to a set width, but unlike flexWidth it does not look at visibility.
    bool expandHorizontally() const override { return expandH && !hasBoundedWidth(); }
    bool expandVertically() const override { return expandV && !hasBoundedHeight(); }

    // Setters return the model itself for chaining, as in wp(50).maxW(120). Setting a fixed width
    // leaves an earlier percentage in place, merely outranked.
    FakeModel& w(double v) {
        width = v;
        return *this;
    }
    FakeModel& wp(double v) {
        widthPercent = v;
        return *this;
    }
    FakeModel& h(double v) {
        height = v;
        return *this;
    }
    FakeModel& hp(double v) {
        heightPercent = v;
        return *this;
    }
    FakeModel& minW(double v) {
        minWidth = v;
        return *this;
    }
    FakeModel& maxW(double v) {
        maxWidth = v;
        return *this;
    }
    FakeModel& minWp(double v) {
        minWidthPercent = v;
        return *this;
    }
    FakeModel& maxWp(double v) {
        maxWidthPercent = v;
        return *this;
    }
    FakeModel& minH(double v) {
        minHeight = v;
        return *this;
    }
    FakeModel& maxH(double v) {
        maxHeight = v;
        return *this;
    }
    FakeModel& minHp(double v) {
        minHeightPercent = v;
        return *this;
    }
    FakeModel& maxHp(double v) {
        maxHeightPercent = v;
        return *this;
    }
    FakeModel& flexOf(int v) {
        flex = v;
        return *this;
    }
    FakeModel& loose() {
        fit = FlexFit::loose;
        return *this;
    }
    FakeModel& hidden() {
        shown = false;
        return *this;
    }
    // Sets both flags at once, so a second call replaces the first rather than adding to it.
    FakeModel& expand(bool horizontal, bool vertical) {
        expandH = horizontal;
        expandV = vertical;
        return *this;
    }
    FakeModel& infinite(bool wide, bool high) {
        infiniteWide = wide;
        infiniteHigh = high;
        return *this;
    }
};

/// Lays its child out with an unbounded height, as a vertical scroller does.
class RenderUnboundedHeight : public RenderProxyBox {
public:
    using RenderProxyBox::RenderProxyBox;

protected:
    // Drops the incoming minimums but keeps the maximum width. The child goes first because its
    // size decides this one: under {0, 300, 0, 200} a child of 60x500 keeps that size while this
    // node becomes 60x200.
    void performLayout() override {
        const BoxConstraints c{0, constraints().maxWidth, 0, kInfinity};
        child()->layout(c);
        setSize(constraints().constrain(child()->size()));
    }
};

/// Writes what a paint pass announces as one line per event, e.g. "box 10,0 20x30", "clip 0,0 100x50".
class RecordingPaintContext : public PaintContext {
public:
    void paintBox(const RenderBox& box, const Offset& offset) override {
        painted.push_back(&box);
        std::ostringstream line;
        line << "box " << offset.dx << "," << offset.dy << " " << box.size().width << "x"
             << box.size().height;
        events.push_back(line.str());
    }
    // The clip mode is not recorded, so clips differing only in that read the same. Radii are
    // added only when they aren't all zero, which keeps plain clips short.
    void pushClip(const Rect& rect, const BorderRadius& radius, Clip) override {
        std::ostringstream line;
        line << "clip " << rect.left << "," << rect.top << " " << rect.width << "x" << rect.height;
        if (!radius.isZero()) {
            line << " r" << radius.topLeft << "," << radius.topRight << "," << radius.bottomLeft << ","
                 << radius.bottomRight;
        }
        events.push_back(line.str());
    }
    void popClip() override { events.emplace_back("endclip"); }
    // Cuts the six decimals of to_string to two without rounding: 0.5 reads "0.50" and 0.999 reads
    // "0.99".
    void pushOpacity(double alpha) override {
        events.push_back("opacity " + std::to_string(alpha).substr(0, 4));
    }
    void popOpacity() override { events.emplace_back("endopacity"); }

    std::vector<std::string> events;
    // Holds boxes only, so its indices don't match those of events once clips or opacities occur.
    // The pointers don't own, and the boxes must outlive any use of them.
    std::vector<const RenderBox*> painted;
};

inline std::unique_ptr<RenderLeaf> leaf(double width, double height) {
    return std::make_unique<RenderLeaf>(Size{width, height});
}

/// Resets the screen size around each test, which the percentage fallback reads.
class LayoutTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this has to call it, or its tests run without the 800x600
    // screen.
    void SetUp() override { ScreenSize::set({800, 600}); }
    void TearDown() override { ScreenSize::set({}); }
};

/// Where a child was placed and how large it is.
struct Placed {
    double x, y, width, height;
    // Compares doubles exactly, so expected places should be values the arithmetic reaches without
    // rounding.
    bool operator==(const Placed&) const = default;
};

// GoogleTest finds this through the namespace of Placed, so the two must stay together for
// failures to print readably.
inline void PrintTo(const Placed& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << " " << p.width << "x" << p.height << ")";
}

// Streams print six significant digits by default: 86.666667 reads "86.6667", and differences
// smaller than that vanish in the comparison.
inline std::string describe(const Offset& o) {
    std::ostringstream out;
    out << o.dx << "," << o.dy;
    return out.str();
}

inline std::string describe(const Size& s) {
    std::ostringstream out;
    out << s.width << "x" << s.height;
    return out.str();
}

} // namespace vyn::test
