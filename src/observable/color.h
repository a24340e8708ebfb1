#pragma once

#include "data/value.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vyn {

/// A colour as a value: 32-bit ARGB, alpha in the top byte (0xFF is opaque).
class Color final : public Object {
public:
    explicit Color(quint32 argb)
        : m_argb(argb) {}

    quint32 argb() const { return m_argb; }
    int alpha() const { return int(m_argb >> 24); }
    int red() const { return int((m_argb >> 16) & 0xFF); }
    int green() const { return int((m_argb >> 8) & 0xFF); }
    int blue() const { return int(m_argb & 0xFF); }

    /// The printed form, "Color(0x" and eight lower-case hexadecimal digits and ")".
    QString toText() const override;
    bool equals(const Object& other) const override;

    /// A value holding the colour `argb`.
    static Value value(quint32 argb);
    /// The ARGB of a colour value, or nothing when `v` holds no colour.
    static std::optional<quint32> of(const Value& v);

private:
    quint32 m_argb;
};

/// The named colours, the series palette and the colour arithmetic.
class ColorHelper {
public:
    /// The named-colour table in its defined order (lower-case names).
    static const std::vector<std::pair<QString, quint32>>& colors();
    /// The colour of a lower-case name of the table.
    static std::optional<quint32> named(const QString& lowerName);
    /// The 20 colours a chart series gives its points when they have none of their own.
    static const std::vector<quint32>& niceColors();

    /// The colour of a markup attribute: a table name (any case), "random", "#RRGGBB", "#AARRGGBB",
    /// "0xRRGGBB", "0xAARRGGBB" or the printed form of a colour; nothing for anything else.
    static std::optional<quint32> toColor(const QString& text);
    /// The narrower reader of theme roles and tweens: a table name, or seven or nine characters whose
    /// first is skipped and whose rest is RRGGBB or AARRGGBB.
    static std::optional<quint32> toThemeColor(const std::optional<QString>& text);
    /// The colour of a theme role's text: what a markup attribute takes, else the theme reader's forms.
    static std::optional<quint32> toRoleColor(const QString& text);

    /// `argb` with its HSL lightness moved by `amount` (clamped to 0..1); alpha is kept.
    static quint32 lighten(quint32 argb, double amount);
};

} // namespace vyn
