/*
 * Turns halign and valign words, the centre flag and the layout type into the values the layout
 * renderers take. Words first become an index in one shared order, so the same mapping serves
 * either axis: a row takes its main axis from halign and its cross axis from valign, and a column
 * swaps them. The constructor settles both directions, sets the flex and wrap values for rows and
 * columns, and then sets the box alignment for every layout type.
 */
#include "widgets/box/widget_alignment.h"

#include <QHash>

namespace vyn {

namespace {

// Both alignment types share one order: start, end, center, around, between, evenly.
int indexOf(HorizontalAlignmentType h) {
    // The cast is the index, so the enumerators have to keep the order that `word`, `mainAxis` and
    // `crossAxis` count in.
    return int(h);
}
int indexOf(VerticalAlignmentType v) {
    return int(v);
}

// Index 0 has no case of its own: it falls to the default, start, as does any index outside 1 to
// 5.
MainAxisAlignment mainAxis(int index) {
    switch (index) {
    case 1:
        return MainAxisAlignment::end;
    case 2:
        return MainAxisAlignment::center;
    case 3:
        return MainAxisAlignment::spaceAround;
    case 4:
        return MainAxisAlignment::spaceBetween;
    case 5:
        return MainAxisAlignment::spaceEvenly;
    default:
        return MainAxisAlignment::start;
    }
}

// A cross axis has no spacing values, so indexes 3 to 5 fall back to start: valign "between" in a
// row gives index 4 and aligns the children at the top.
CrossAxisAlignment crossAxis(int index) {
    switch (index) {
    case 1:
        return CrossAxisAlignment::end;
    case 2:
        return CrossAxisAlignment::center;
    default:
        return CrossAxisAlignment::start;
    }
}

/// The index of the word in the order of the alignment types, -1 for any other text.
int word(const std::optional<QString>& text, const char* startWord, const char* endWord) {
    // Missing text and an unknown word both give -1, so callers treat them alike and use their
    // default.
    if (!text)
        return -1;
    const QString w = text->trimmed().toLower();
    if (w == QLatin1String(startWord) || w == QLatin1String("start"))
        return 0;
    if (w == QLatin1String(endWord) || w == QLatin1String("end"))
        return 1;
    if (w == QLatin1String("center"))
        return 2;
    if (w == QLatin1String("spacearound") || w == QLatin1String("around"))
        return 3;
    if (w == QLatin1String("spacebetween") || w == QLatin1String("between"))
        return 4;
    if (w == QLatin1String("spaceevenly") || w == QLatin1String("evenly"))
        return 5;
    return -1;
}

} // namespace

QString toString(LayoutType type) {
    static const char* const names[] = {"none", "row", "column", "stack"};
    // The enum value indexes the table directly, so the names must stay in the order of the
    // enumerators; the same holds for the two tables below.
    return QStringLiteral("LayoutType.") + QLatin1String(names[int(type)]);
}

QString toString(HorizontalAlignmentType type) {
    static const char* const names[] = {"left", "right", "center", "around", "between", "evenly"};
    return QStringLiteral("HorizontalAlignmentType.") + QLatin1String(names[int(type)]);
}

QString toString(VerticalAlignmentType type) {
    static const char* const names[] = {"top", "bottom", "center", "around", "between", "evenly"};
    return QStringLiteral("VerticalAlignmentType.") + QLatin1String(names[int(type)]);
}

std::optional<HorizontalAlignmentType>
WidgetAlignment::getHorizontalAlignmentType(const std::optional<QString>& text) {
    // Any index that is not negative is a valid enumerator, because `word` returns at most 5 and
    // the enum has six values.
    const int i = word(text, "left", "right");
    return i < 0 ? std::nullopt : std::optional(HorizontalAlignmentType(i));
}

std::optional<VerticalAlignmentType>
WidgetAlignment::getVerticalAlignmentType(const std::optional<QString>& text) {
    const int i = word(text, "top", "bottom");
    return i < 0 ? std::nullopt : std::optional(VerticalAlignmentType(i));
}

WidgetAlignment::WidgetAlignment(LayoutType layout, std::optional<bool> center,
                                 const std::optional<QString>& halign, const std::optional<QString>& valign) {
    // The flag only supplies the default for a direction without a usable word: centre with halign
    // "right" and no valign gives right and center, while no flag and no words give left and top.
    const bool centred = center.value_or(false);
    const HorizontalAlignmentType h = getHorizontalAlignmentType(halign).value_or(
        centred ? HorizontalAlignmentType::center : HorizontalAlignmentType::left);
    const VerticalAlignmentType v = getVerticalAlignmentType(valign).value_or(
        centred ? VerticalAlignmentType::center : VerticalAlignmentType::top);
    // For none and stack the flex and wrap values keep their start defaults from the class.
    if (layout == LayoutType::row)
        setRowAlignment(h, v);
    else if (layout == LayoutType::column)
        setColumnAlignment(h, v);
    setBoxAlignment(centred, h, v);
}

void WidgetAlignment::setRowAlignment(HorizontalAlignmentType h, VerticalAlignmentType v) {
    // Flex and wrap share these values, so a row lines up the same way whether or not it wraps.
    mainAxisAlignment = wrapAlignment = mainAxis(indexOf(h));
    crossAxisAlignment = wrapCrossAlignment = crossAxis(indexOf(v));
}

void WidgetAlignment::setColumnAlignment(HorizontalAlignmentType h, VerticalAlignmentType v) {
    // The main axis now runs down, so valign spreads the children and halign only places them
    // across: halign "evenly" reads as left here.
    mainAxisAlignment = wrapAlignment = mainAxis(indexOf(v));
    crossAxisAlignment = wrapCrossAlignment = crossAxis(indexOf(h));
}

void WidgetAlignment::setBoxAlignment(bool center, HorizontalAlignmentType h, VerticalAlignmentType v) {
    // Across, the spacing words read as left.
    double x = -1;
    // Alignment coordinates run from -1 (left or top) through 0 (centre) to 1 (right or bottom),
    // so right with bottom gives {1, 1}.
    if (h == HorizontalAlignmentType::center)
        x = 0;
    else if (h == HorizontalAlignmentType::right)
        x = 1;
    switch (v) {
    case VerticalAlignmentType::top:
        alignment = {x, -1};
        break;
    case VerticalAlignmentType::bottom:
        alignment = {x, 1};
        break;
    case VerticalAlignmentType::center:
        alignment = {x, 0};
        break;
    default:
        // A vertical spacing word sets both coordinates and drops `x`: halign "right" with valign
        // "between" gives the centre with the flag and the top left without it.
        alignment = center ? Alignment::center() : Alignment::topLeft();
        break;
    }
}

std::optional<Alignment> WidgetAlignment::pointNamed(const QString& word) {
    // Built once, on the first call. The lookup is exact, so the caller has to trim and lower-case
    // the word; "center" alone is not a key and gives none.
    static const QHash<QString, Alignment> points = {
        {QStringLiteral("top"), Alignment::topCenter()},
        {QStringLiteral("topcenter"), Alignment::topCenter()},
        {QStringLiteral("centertop"), Alignment::topCenter()},
        {QStringLiteral("bottom"), Alignment::bottomCenter()},
        {QStringLiteral("bottomcenter"), Alignment::bottomCenter()},
        {QStringLiteral("centerbottom"), Alignment::bottomCenter()},
        {QStringLiteral("left"), Alignment::centerLeft()},
        {QStringLiteral("leftcenter"), Alignment::centerLeft()},
        {QStringLiteral("centerleft"), Alignment::centerLeft()},
        {QStringLiteral("right"), Alignment::centerRight()},
        {QStringLiteral("rightcenter"), Alignment::centerRight()},
        {QStringLiteral("centerright"), Alignment::centerRight()},
        {QStringLiteral("topleft"), Alignment::topLeft()},
        {QStringLiteral("lefttop"), Alignment::topLeft()},
        {QStringLiteral("topright"), Alignment::topRight()},
        {QStringLiteral("righttop"), Alignment::topRight()},
        {QStringLiteral("bottomleft"), Alignment::bottomLeft()},
        {QStringLiteral("leftbottom"), Alignment::bottomLeft()},
        {QStringLiteral("bottomright"), Alignment::bottomRight()},
        {QStringLiteral("rightbottom"), Alignment::bottomRight()},
    };
    const auto it = points.constFind(word);
    if (it == points.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace vyn
