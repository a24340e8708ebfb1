/*
 * Builds a theme's colours from one seed by way of CIELAB lightness, chroma and hue. fromSeed
 * measures the seed with toLch, sets up six palettes, and asks one of them for the tone that
 * kTones lists for each role in the chosen brightness; black roles skip the palettes. toLch and
 * lchToRgb are inverse conversions, so their matrices and white point must change together. A
 * row's position in kTones is also the index into a scheme's colors, which roles, role, setRole
 * and fromSeed all rely on.
 */
#include "theme/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

// D65 white point.
constexpr double kXn = 95.047;
constexpr double kYn = 100.0;
constexpr double kZn = 108.883;

// Undoes the sRGB transfer curve and scales to 0 to 1. Channel 10 is 0.0392 and stays on the
// straight part; 11 is 0.0431 and takes the power curve.
double toLinear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double linear) {
    // Colours the screen cannot show arrive below 0 or above 1. Negative values take the straight
    // branch and stay negative for inGamut to see; std::pow would turn them into NaN.
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return c * 255.0;
}

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // The two branches meet without a step: at t = 216/24389, k * t is 8, and (8 + 16) / 116 is
    // 6/29, which is also the cube root.
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

double labFInverse(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = ft * ft * ft;
    return cube > e ? cube : (116 * ft - 16) / k;
}

/// The sRGB channels (0 to 255, unclamped) of a CIELAB LCh colour.
std::array<double, 3> lchToRgb(double l, double c, double hDegrees) {
    const double h = hDegrees * std::numbers::pi / 180.0;
    const double a = c * std::cos(h);
    const double b = c * std::sin(h);
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    // White has y = 1 here, not 100 as in toLch, because the matrix below yields linear channels
    // from 0 to 1.
    const double x = labFInverse(fx) * kXn / 100;
    const double y = labFInverse(fy) * kYn / 100;
    const double z = labFInverse(fz) * kZn / 100;
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return {fromLinear(r), fromLinear(g), fromLinear(bl)};
}

bool inGamut(const std::array<double, 3>& rgb) {
    // The half step of slack accepts whatever toColor brings to a valid channel by rounding and
    // clamping: 255.4 becomes 255 and -0.3 becomes 0.
    return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -0.5 && v <= 255.5; });
}

QColor toColor(const std::array<double, 3>& rgb) {
    const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// One row per role. The table needs kRoles rows, since the loops below index it up to that count
// without looking at its size.
struct Tones {
    const char* role;
    char palette; // p primary, s secondary, t tertiary, n neutral, v neutral variant, e error, k black
    double light;
    double dark;
};

// Role -> palette and tone in each brightness.
constexpr Tones kTones[] = {
    {"background", 'n', 99, 10},
    {"onbackground", 'n', 10, 90},
    {"shadow", 'k', 0, 0},
    {"outline", 'v', 50, 60},
    {"surface", 'n', 99, 10},
    {"onsurface", 'n', 10, 90},
    {"surfacevariant", 'v', 90, 30},
    {"onsurfacevariant", 'v', 30, 80},
    {"inversesurface", 'n', 20, 90},
    {"oninversesurface", 'n', 95, 20},
    {"primary", 'p', 40, 80},
    {"onprimary", 'p', 100, 20},
    {"primarycontainer", 'p', 90, 30},
    {"onprimarycontainer", 'p', 10, 90},
    {"inverseprimary", 'p', 80, 40},
    {"secondary", 's', 40, 80},
    {"onsecondary", 's', 100, 20},
    {"secondarycontainer", 's', 90, 30},
    {"onsecondarycontainer", 's', 10, 90},
    {"tertiarycontainer", 't', 90, 30},
    {"ontertiarycontainer", 't', 10, 90},
    {"error", 'e', 40, 80},
    {"onerror", 'e', 100, 20},
    {"errorcontainer", 'e', 90, 30},
    {"onerrorcontainer", 'e', 10, 80},
};

} // namespace

// Adding a turn before the remainder wraps hues from -360 up: -30 becomes 330, and a tertiary hue
// of 350 + 60 becomes 50. A negative chroma counts as grey.
TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(std::fmod(hue + 360.0, 360.0))
    , m_chroma(std::max(0.0, chroma)) {}

TonalPalette TonalPalette::fromColor(const QColor& color) {
    const Lch lch = toLch(color);
    return TonalPalette(lch.h, lch.c);
}

TonalPalette::Lch TonalPalette::toLch(const QColor& color) {
    const QColor rgb = color.toRgb();
    const double r = toLinear(rgb.red());
    const double g = toLinear(rgb.green());
    const double b = toLinear(rgb.blue());
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) * 100;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) * 100;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) * 100;
    const double fx = labF(x / kXn);
    const double fy = labF(y / kYn);
    const double fz = labF(z / kZn);
    const double l = 116 * fy - 16;
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2 answers from -180 to 180, so -90 becomes 270. For a grey both a and bb are close to
    // zero, and the hue is little more than rounding noise.
    if (h < 0)
        h += 360;
    return {l, std::hypot(a, bb), h};
}

QColor TonalPalette::tone(double tone) const {
    const double l = std::clamp(tone, 0.0, 100.0);
    // Both ends return exact black or white whatever the chroma, without a conversion or a search.
    if (l <= 0)
        return QColor(0, 0, 0);
    if (l >= 100)
        return QColor(255, 255, 255);
    auto rgb = lchToRgb(l, m_chroma, m_hue);
    if (inGamut(rgb))
        return toColor(rgb);
    // The most chroma the screen shows at this hue and tone.
    double low = 0;
    // Throughout the search low is the chroma taken as fitting, starting from grey, and high one
    // that does not fit, so the result is built from low. Twenty-four halvings narrow a range of
    // 48 to about 0.000003.
    double high = m_chroma;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (inGamut(lchToRgb(l, mid, m_hue)))
            low = mid;
        else
            high = mid;
    }
    return toColor(lchToRgb(l, low, m_hue));
}

const std::array<const char*, ColorScheme::kRoles>& ColorScheme::roles() {
    // Filled from kTones on the first call, so the names keep the same order as the colours.
    static const std::array<const char*, kRoles> names = [] {
        std::array<const char*, kRoles> out{};
        for (std::size_t i = 0; i < kRoles; ++i)
            out[i] = kTones[i].role;
        return out;
    }();
    return names;
}

std::optional<QColor> ColorScheme::role(const QString& name) const {
    const QString lower = name.toLower();
    for (std::size_t i = 0; i < kRoles; ++i)
        if (lower == QLatin1String(kTones[i].role))
            return colors[i];
    return std::nullopt;
}

void ColorScheme::setRole(const QString& name, const QColor& color) {
    const QString lower = name.toLower();
    // An unknown name leaves the scheme unchanged and reports nothing.
    for (std::size_t i = 0; i < kRoles; ++i)
        if (lower == QLatin1String(kTones[i].role))
            colors[i] = color;
}

ColorScheme ColorScheme::fromSeed(const QColor& seed, bool dark) {
    const TonalPalette::Lch lch = TonalPalette::toLch(seed);
    // A muted seed is lifted to a chroma of 48 and a stronger one keeps its own: 20 becomes 48, 70
    // stays 70. The palettes below take only the seed's hue.
    const TonalPalette primary(lch.h, std::max(lch.c, 48.0));
    const TonalPalette secondary(lch.h, 16);
    const TonalPalette tertiary(lch.h + 60, 24);
    const TonalPalette neutral(lch.h, 4);
    const TonalPalette neutralVariant(lch.h, 8);
    // Takes nothing from the seed, so the error roles are alike in all schemes of the same
    // brightness.
    const TonalPalette error(25, 84);
    ColorScheme scheme;
    scheme.dark = dark;
    for (std::size_t i = 0; i < kRoles; ++i) {
        const Tones& t = kTones[i];
        const double tone = dark ? t.dark : t.light;
        switch (t.palette) {
        case 'p':
            scheme.colors[i] = primary.tone(tone);
            break;
        case 's':
            scheme.colors[i] = secondary.tone(tone);
            break;
        case 't':
            scheme.colors[i] = tertiary.tone(tone);
            break;
        case 'n':
            scheme.colors[i] = neutral.tone(tone);
            break;
        case 'v':
            scheme.colors[i] = neutralVariant.tone(tone);
            break;
        case 'e':
            scheme.colors[i] = error.tone(tone);
            break;
        // Reached by the 'k' row, shadow, which is black in both brightnesses.
        default:
            scheme.colors[i] = QColor(0, 0, 0);
            break;
        }
    }
    return scheme;
}

ColorScheme ColorScheme::fallback(bool dark) {
    // A calm blue, the scheme of a program that was given no colour.
    return fromSeed(QColor(0x21, 0x96, 0xf3), dark);
}

QString ColorScheme::toText(const QColor& color) {
    // The number drops leading zeros, so the padding matters when alpha is below 16: a fully
    // transparent 2196f3 becomes 002196f3. The same colour opaque gives Color(0xff2196f3).
    return QStringLiteral("Color(0x%1)")
        .arg(QString::number(color.rgba(), 16).rightJustified(8, QLatin1Char('0')));
}

} // namespace vyn
