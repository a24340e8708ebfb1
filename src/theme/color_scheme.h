#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace vyn {

/// A colour of a given hue and chroma at any tone, tone being CIELAB lightness (0 black, 100 white).
/// Colours that the screen cannot show at the asked chroma keep their hue and tone and lose chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);
    static TonalPalette fromColor(const QColor& color);
    QColor tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

    /// CIELAB lightness, chroma and hue (degrees) of an sRGB colour.
    struct Lch {
        double l = 0;
        double c = 0;
        double h = 0;
    };
    static Lch toLch(const QColor& color);

private:
    double m_hue;
    double m_chroma;
};

/// The 25 colour roles of a theme, in the order the THEME bindings list them.
struct ColorScheme {
    static constexpr std::size_t kRoles = 25;
    static const std::array<const char*, kRoles>& roles();

    bool dark = false;
    std::array<QColor, kRoles> colors;

    /// A role by its lower-case name; none for an unknown name.
    std::optional<QColor> role(const QString& name) const;
    void setRole(const QString& name, const QColor& color);
    QColor primary() const { return *role(QStringLiteral("primary")); }

    /// The scheme a seed colour gives in a brightness: a primary palette of the seed's hue, quieter
    /// secondary and neutral palettes of that hue, a tertiary palette a sixth of a turn away, and a
    /// red error palette; each role takes its tone for the brightness.
    static ColorScheme fromSeed(const QColor& seed, bool dark);
    /// The scheme used when no seed colour is known.
    static ColorScheme fallback(bool dark);
    /// "Color(0x" + eight lower-case hex digits (alpha, red, green, blue) + ")".
    static QString toText(const QColor& color);
};

} // namespace vyn
