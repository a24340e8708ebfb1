/*
 * Fits the table's columns to the width at hand, working on a map of current widths by column, a
 * second map of the widths each column was given, and a map of paddings. One order holds it
 * together: the given widths are restored first, then the spare width is padded out or shrunk
 * away, and only then are cell positions read. Shrinking touches the current widths alone, so the
 * given ones stay as the base of the next fit.
 */
#include "widgets/table/table_model.h"

#include <cmath>

namespace vyn {

double TableModel::getContentWidth() const {
    double sum = 0;
    for (const auto& [column, width] : m_widths)
        sum += width;
    return sum;
}

// With columns of 100 and 300 and a spare of 40, evenly adds 20 to each, while proportionately
// adds 10 and 30.
void TableModel::calculatePadding(double spare) {
    m_paddings.clear();
    if (spare == 0 || !std::isfinite(spare))
        return;
    if (spare < 0) {
        shrinkBy(spare);
        return;
    }
    const int n = int(m_widths.size());
    if (n == 0)
        return;
    PaddingType type = m_padding;
    const double total = getContentWidth();
    // Proportions of nothing: the spare width is shared evenly instead.
    if (type == PaddingType::proportionately && total <= 0)
        type = PaddingType::evenly;
    switch (type) {
    case PaddingType::none:
        break;
    case PaddingType::first:
        m_paddings[0] = spare;
        break;
    case PaddingType::last:
        m_paddings[n - 1] = spare;
        break;
    case PaddingType::evenly:
        for (const auto& [column, width] : m_widths)
            m_paddings[column] = spare / n;
        break;
    case PaddingType::proportionately:
        for (const auto& [column, width] : m_widths)
            m_paddings[column] = spare * (width / total);
        break;
    }
}

// Only the size of the argument counts, not its sign: 60 off columns of 100 and 200 scales both by
// 0.8, to 80 and 160.
void TableModel::shrinkBy(double width) {
    const double content = getContentWidth();
    const double by = std::abs(width);
    if (content <= 0)
        return;
    const int n = int(m_widths.size());
    for (int i = 0; i < n; ++i) {
        const auto found = m_widths.find(i);
        if (found == m_widths.end())
            continue;
        // Halves round away from zero.
        found->second = std::round(((content - by) / content) * found->second);
    }
}

void TableModel::giveWidth(int column, double width) {
    m_givenWidths[column] = width;
    m_widths[column] = width;
}

void TableModel::restoreGivenWidths() {
    for (const auto& [column, width] : m_givenWidths)
        m_widths[column] = width;
}

// Columns without an entry count as zero, so a gap in the map shifts nothing.
double TableModel::getCellPosition(int column) const {
    double position = 0;
    for (int i = 0; i < column; ++i)
        position += getCellWidth(i) + getCellPadding(i);
    return position;
}

double TableModel::getCellWidth(int column) const {
    const auto found = m_widths.find(column);
    return found == m_widths.end() ? 0 : found->second;
}

double TableModel::getCellPadding(int column) const {
    const auto found = m_paddings.find(column);
    return found == m_paddings.end() ? 0 : found->second;
}

void TableModel::setCellWidth(int column, double width) {
    if (width >= 0 && column < int(m_widths.size()))
        m_widths[column] = width;
}

void TableModel::setCellPadding(int column) {
    if (column < int(m_paddings.size()))
        m_paddings[column] = 0;
}

} // namespace vyn
