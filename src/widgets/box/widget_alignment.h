#pragma once

#include "layout/geometry.h"
#include "layout/layout_types.h"

#include <QString>

#include <optional>

namespace vyn {

enum class LayoutType { none, row, column, stack };
enum class HorizontalAlignmentType { left, right, center, around, between, evenly };
enum class VerticalAlignmentType { top, bottom, center, around, between, evenly };

/// "LayoutType.row" and so on.
QString toString(LayoutType type);
QString toString(HorizontalAlignmentType type);
QString toString(VerticalAlignmentType type);

/// The alignments of a view, made from its layout type, its centre flag and its halign and valign words.
class WidgetAlignment {
public:
    WidgetAlignment(LayoutType layout, std::optional<bool> center, const std::optional<QString>& halign,
                    const std::optional<QString>& valign);

    /// The word (trimmed, any case): left/start, right/end, center, spacearound/around,
    /// spacebetween/between, spaceevenly/evenly; none for anything else.
    static std::optional<HorizontalAlignmentType>
    getHorizontalAlignmentType(const std::optional<QString>& text);
    /// top/start, bottom/end, center and the three spacing words.
    static std::optional<VerticalAlignmentType> getVerticalAlignmentType(const std::optional<QString>& text);
    /// The point of a box that a lower-case word names ("top", "topcenter", "centertop", "left",
    /// "lefttop", "bottomright", ...: a side, or a corner in either order); none for any other word.
    static std::optional<Alignment> pointNamed(const QString& word);

    /// Where the content sits in a larger box; also how a stack aligns its unpositioned children.
    Alignment alignment = Alignment::topLeft();
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    WrapAlignment wrapAlignment = MainAxisAlignment::start;
    WrapCrossAlignment wrapCrossAlignment = CrossAxisAlignment::start;

private:
    void setRowAlignment(HorizontalAlignmentType h, VerticalAlignmentType v);
    void setColumnAlignment(HorizontalAlignmentType h, VerticalAlignmentType v);
    void setBoxAlignment(bool center, HorizontalAlignmentType h, VerticalAlignmentType v);
};

} // namespace vyn
