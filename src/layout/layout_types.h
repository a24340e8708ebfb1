#pragma once

namespace vyn {

/// The main axis of a flex or wrap renderer; the vertical direction always runs top to bottom.
enum class Axis { horizontal, vertical };

/// Ambient text direction; `none` is treated as left-to-right wherever a side must be chosen.
enum class TextDirection { none, ltr, rtl };

enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };

enum class CrossAxisAlignment { start, end, center };

/// Distribution of free space within a run and between the runs of a wrap: the same six values.
using WrapAlignment = MainAxisAlignment;
using WrapCrossAlignment = CrossAxisAlignment;

/// Whether a flexible child is counted with its whole share (tight) or with what it used of it (loose).
enum class FlexFit : unsigned char { tight, loose };

/// How a flex renderer sizes itself along one axis.
enum class FlexType { shrinking, fixed, expanding };

enum class Clip { none, hardEdge, antiAlias, antiAliasWithSaveLayer };

/// Leading space and space between items when `free` space is shared among `count` items.
struct SpaceDistribution {
    double leading = 0;
    double between = 0;
};

inline SpaceDistribution distributeSpace(MainAxisAlignment alignment, double free, int count) {
    switch (alignment) {
    case MainAxisAlignment::start:
        return {0, 0};
    case MainAxisAlignment::end:
        return {free, 0};
    case MainAxisAlignment::center:
        return {free / 2, 0};
    case MainAxisAlignment::spaceBetween:
        return {0, count < 2 ? 0 : free / (count - 1)};
    case MainAxisAlignment::spaceAround: {
        const double between = count < 1 ? 0 : free / count;
        return {between / 2, between};
    }
    case MainAxisAlignment::spaceEvenly: {
        const double between = count < 1 ? 0 : free / (count + 1);
        return {between, between};
    }
    }
    return {};
}

} // namespace vyn
