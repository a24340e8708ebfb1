#pragma once

#include "layout/layout_types.h"

#include <optional>

namespace vyn {

/// What the box renderers read of a drawn model: its sizes (fixed or a percentage of a reference length,
/// with minimum and maximum), its flex, its visibility and whether it grows. The constraint model
/// implements it; the layout core knows nothing else of models. Every reference length handed in is the
/// bounded width or height available above the child (see BoxMixin::widthOf).
class ILayoutModel {
public:
    virtual ~ILayoutModel() = default;

    virtual bool visible() const = 0;

    /// A fixed or percentage width is given (a width clamped to 0 still counts).
    virtual bool hasBoundedWidth() const = 0;
    virtual bool hasBoundedHeight() const = 0;

    /// The fixed width, or the percentage of `parentWidth`, within the minimum and maximum; none when
    /// the model has no width.
    virtual std::optional<double> getWidth(double parentWidth) const = 0;
    virtual std::optional<double> getHeight(double parentHeight) const = 0;
    virtual std::optional<double> getMinWidth(std::optional<double> parentWidth) const = 0;
    virtual std::optional<double> getMaxWidth(std::optional<double> parentWidth) const = 0;
    virtual std::optional<double> getMinHeight(std::optional<double> parentHeight) const = 0;
    virtual std::optional<double> getMaxHeight(std::optional<double> parentHeight) const = 0;

    /// The flex factor of the model in a row (column), none when it does not flex that way.
    virtual std::optional<int> flexWidth() const = 0;
    virtual std::optional<int> flexHeight() const = 0;
    /// None is read as tight by the flex renderer.
    virtual std::optional<FlexFit> flexFit() const = 0;

    /// Whether an unbounded maximum width (height) is replaced by the bounded width (height) above.
    virtual bool canExpandInfinitelyWide() const { return false; }
    virtual bool canExpandInfinitelyHigh() const { return false; }

    /// Whether a box grows to the space its parent allows (boxes answer it; other models do not grow).
    virtual bool expandHorizontally() const { return false; }
    virtual bool expandVertically() const { return false; }
};

} // namespace vyn
