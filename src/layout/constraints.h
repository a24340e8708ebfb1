#pragma once

#include <optional>

namespace vyn {

/// Sizes as a model states them: six optional reals. Writers store values as given, infinities
/// included; every getter answers no value for an absent, infinite or negative entry (0 is a value).
class Constraints {
public:
    std::optional<double> width() const { return read(m_width); }
    std::optional<double> minWidth() const { return read(m_minWidth); }
    std::optional<double> maxWidth() const { return read(m_maxWidth); }
    std::optional<double> height() const { return read(m_height); }
    std::optional<double> minHeight() const { return read(m_minHeight); }
    std::optional<double> maxHeight() const { return read(m_maxHeight); }

    void setWidth(std::optional<double> v) { m_width = v; }
    void setMinWidth(std::optional<double> v) { m_minWidth = v; }
    void setMaxWidth(std::optional<double> v) { m_maxWidth = v; }
    void setHeight(std::optional<double> v) { m_height = v; }
    void setMinHeight(std::optional<double> v) { m_minHeight = v; }
    void setMaxHeight(std::optional<double> v) { m_maxHeight = v; }

    /// Something limits growth: a width, or failing it a maximum width.
    bool hasHorizontalExpansionConstraints() const { return width() || maxWidth(); }
    /// Something limits shrinking: a width, or failing it a minimum width (a minimum of 0 counts).
    bool hasHorizontalContractionConstraints() const { return width() || minWidth(); }
    bool hasHorizontalConstraints() const {
        return hasHorizontalExpansionConstraints() || hasHorizontalContractionConstraints();
    }
    bool hasVerticalExpansionConstraints() const { return height() || maxHeight(); }
    bool hasVerticalContractionConstraints() const { return height() || minHeight(); }
    bool hasVerticalConstraints() const {
        return hasVerticalExpansionConstraints() || hasVerticalContractionConstraints();
    }
    bool isNotEmpty() const { return hasVerticalConstraints() || hasHorizontalConstraints(); }
    bool isEmpty() const { return !isNotEmpty(); }

private:
    static std::optional<double> read(const std::optional<double>& v);

    std::optional<double> m_width;
    std::optional<double> m_minWidth;
    std::optional<double> m_maxWidth;
    std::optional<double> m_height;
    std::optional<double> m_minHeight;
    std::optional<double> m_maxHeight;
};

} // namespace vyn
