/*
 * Holds colours as 32-bit ARGB numbers, with a table of named colours, readers that turn text into
 * colours and a lightness shift. The table is built once from the palette arrays and keeps the
 * same entries twice: as an ordered list, which "random" also draws from, and as a hash for
 * lookups by name. The text readers try the names first and then hexadecimal digits at fixed
 * positions; six digits give an opaque colour, eight bring their own alpha. A Color object never
 * changes, which lets Color::value hand out one object for equal colours.
 */
#include "observable/color.h"

#include "helper/log.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>

namespace vyn {

namespace {

// One hue of the palette: shades 50, 100, 200 ... 900, then accents A100, A200, A400, A700.
struct Hue {
    const char* name;
    // Parallel to kShadeSteps: index 5 is shade 500, which also serves as the plain colour.
    std::array<quint32, 10> shades;
    // Parallel to kAccentSteps: index 1 is A200, which also serves as the plain accent.
    std::array<quint32, 4> accents;
};

// clang-format off
const std::array<Hue, 16> kHues = {{
    {"red", {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C},
     {0xFF8A80, 0xFF5252, 0xFF1744, 0xD50000}},
    {"pink", {0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63, 0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F},
     {0xFF80AB, 0xFF4081, 0xF50057, 0xC51162}},
    {"purple", {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C},
     {0xEA80FC, 0xE040FB, 0xD500F9, 0xAA00FF}},
    {"deeppurple", {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2, 0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92},
     {0xB388FF, 0x7C4DFF, 0x651FFF, 0x6200EA}},
    {"indigo", {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E},
     {0x8C9EFF, 0x536DFE, 0x3D5AFE, 0x304FFE}},
    {"blue", {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1},
     {0x82B1FF, 0x448AFF, 0x2979FF, 0x2962FF}},
    {"lightblue", {0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6, 0x03A9F4, 0x039BE5, 0x0288D1, 0x0277BD, 0x01579B},
     {0x80D8FF, 0x40C4FF, 0x00B0FF, 0x0091EA}},
    {"cyan", {0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4, 0x00ACC1, 0x0097A7, 0x00838F, 0x006064},
     {0x84FFFF, 0x18FFFF, 0x00E5FF, 0x00B8D4}},
    {"teal", {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40},
     {0xA7FFEB, 0x64FFDA, 0x1DE9B6, 0x00BFA5}},
    {"green", {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20},
     {0xB9F6CA, 0x69F0AE, 0x00E676, 0x00C853}},
    {"lightgreen", {0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65, 0x8BC34A, 0x7CB342, 0x689F38, 0x558B2F, 0x33691E},
     {0xCCFF90, 0xB2FF59, 0x76FF03, 0x64DD17}},
    {"lime", {0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39, 0xC0CA33, 0xAFB42B, 0x9E9D24, 0x827717},
     {0xF4FF81, 0xEEFF41, 0xC6FF00, 0xAEEA00}},
    {"yellow", {0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58, 0xFFEB3B, 0xFDD835, 0xFBC02D, 0xF9A825, 0xF57F17},
     {0xFFFF8D, 0xFFFF00, 0xFFEA00, 0xFFD600}},
    {"amber", {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28, 0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00},
     {0xFFE57F, 0xFFD740, 0xFFC400, 0xFFAB00}},
    {"orange", {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100},
     {0xFFD180, 0xFFAB40, 0xFF9100, 0xFF6D00}},
    {"deeporange", {0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043, 0xFF5722, 0xF4511E, 0xE64A19, 0xD84315, 0xBF360C},
     {0xFF9E80, 0xFF6E40, 0xFF3D00, 0xDD2C00}},
}};
// Brown and grey have no accents, so they stand outside kHues and are added by loops of their own.
const std::array<quint32, 10> kBrown = {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548, 0x6D4C41, 0x5D4037,
                                        0x4E342E, 0x3E2723};
const std::array<quint32, 10> kGrey = {0xFAFAFA, 0xF5F5F5, 0xEEEEEE, 0xE0E0E0, 0xBDBDBD, 0x9E9E9E, 0x757575, 0x616161,
                                       0x424242, 0x212121};
// clang-format on
constexpr quint32 kBlueGrey = 0x607D8B;
// The order and length must match the shade arrays, because the table's constructor indexes both
// with the same i.
constexpr std::array<int, 10> kShadeSteps = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
constexpr std::array<int, 4> kAccentSteps = {100, 200, 400, 700};

constexpr quint32 opaque(quint32 rgb) {
    // The palette numbers hold only RRGGBB, so full alpha is added here: 0xF44336 becomes
    // 0xFFF44336.
    return 0xFF000000u | rgb;
}

// The order of the add calls is the order that ColorHelper::colors shows. The series palette comes
// last because it finds its colours in byName.
struct ColorTable {
    std::vector<std::pair<QString, quint32>> entries;
    QHash<QString, quint32> byName;
    std::vector<quint32> nice;

    ColorTable() {
        auto add = [this](const QString& name, quint32 argb) {
            entries.emplace_back(name, argb);
            byName.insert(name, argb);
        };
        for (const Hue& hue : kHues) {
            // Plain names come first: "red" is 0xFFF44336 and "redaccent" is 0xFFFF5252.
            add(QLatin1String(hue.name), opaque(hue.shades[5]));
            add(QLatin1String(hue.name) + QLatin1String("accent"), opaque(hue.accents[1]));
        }
        add(QStringLiteral("brown"), opaque(kBrown[5]));
        add(QStringLiteral("black"), 0xFF000000u);
        add(QStringLiteral("bluegrey"), opaque(kBlueGrey));
        add(QStringLiteral("grey"), opaque(kGrey[5]));
        add(QStringLiteral("white"), 0xFFFFFFFFu);
        // White with alpha 0x1A, 26 of 255 or about a tenth; it carries its own alpha and so
        // bypasses opaque.
        add(QStringLiteral("blur"), 0x1AFFFFFFu);
        // The number 0 is a real entry, so a failed lookup has to be told by an empty optional,
        // not by a zero.
        add(QStringLiteral("transparent"), 0x00000000u);
        for (const Hue& hue : kHues) {
            const QString name = QLatin1String(hue.name);
            // For red and i = 7 this adds "red700" as 0xFFD32F2F.
            for (size_t i = 0; i < kShadeSteps.size(); ++i)
                add(name + QString::number(kShadeSteps[i]), opaque(hue.shades[i]));
            for (size_t i = 0; i < kAccentSteps.size(); ++i)
                add(name + QLatin1String("accent") + QString::number(kAccentSteps[i]),
                    opaque(hue.accents[i]));
        }
        for (size_t i = 0; i < kShadeSteps.size(); ++i)
            add(QLatin1String("brown") + QString::number(kShadeSteps[i]), opaque(kBrown[i]));
        for (size_t i = 0; i < kShadeSteps.size(); ++i)
            add(QLatin1String("grey") + QString::number(kShadeSteps[i]), opaque(kGrey[i]));

        // Each name must be one added above: QHash::value answers 0 for an unknown one, which
        // would put a transparent colour into the series.
        for (const char* name : {"blue600",    "lightblue",        "cyan",     "teal",
                                 "green",      "lightgreen",       "lime700",  "amber",
                                 "orange",     "deeporangeaccent", "red",      "pink",
                                 "pinkaccent", "purpleaccent",     "purple",   "deeppurpleaccent",
                                 "indigo",     "indigoaccent",     "bluegrey", "brown"})
            nice.push_back(byName.value(QLatin1String(name)));
    }
};

const ColorTable& colorTable() {
    // Built on the first call and constant afterwards, so the references that ColorHelper returns
    // stay valid while the program runs.
    static const ColorTable t;
    return t;
}

/// Reads exactly `count` hexadecimal digits of `text` from `from`; nothing when one is not a digit.
std::optional<quint32> readHex(const QString& text, qsizetype from, qsizetype count) {
    if (from < 0 || from + count > text.size())
        return std::nullopt;
    quint32 result = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit moves the earlier ones up four bits; eight digits fill the 32 bits exactly,
        // so a larger count would lose the first ones.
        result = (result << 4) | quint32(digit);
    }
    return result;
}

std::optional<quint32> rgb(const QString& text, qsizetype from) {
    const auto v = readHex(text, from, 6);
    return v ? std::optional(opaque(*v)) : std::nullopt;
}

} // namespace

QString Color::toText() const {
    // The zero-filled width of 8 keeps the text at 17 characters, the length toColor requires to
    // read it back.
    return QStringLiteral("Color(0x%1)").arg(m_argb, 8, 16, QLatin1Char('0'));
}

bool Color::equals(const Object& other) const {
    const auto* c = dynamic_cast<const Color*>(&other);
    return c && c->m_argb == m_argb;
}

Value Color::value(quint32 argb) {
    // A page repeats a few colours over many elements, and a colour never changes: the values of each
    // colour of a recent few share one object. The table of a thread goes with the thread.
    constexpr int kKeptBits = 6;
    thread_local std::array<std::shared_ptr<Color>, size_t(1) << kKeptBits> kept;
    // The product wraps at 32 bits and its top six bits choose one of the 64 slots: colour 0 lands
    // in slot 0, colour 1 in slot 39.
    std::shared_ptr<Color>& slot = kept[size_t(quint32(argb * 2654435761u) >> (32 - kKeptBits))];
    // Another colour in the slot is displaced, not altered, so whoever still shares the old object
    // keeps its colour.
    if (!slot || slot->m_argb != argb)
        slot = std::make_shared<Color>(argb);
    return Value(slot);
}

std::optional<quint32> Color::of(const Value& v) {
    if (const auto c = v.object<Color>())
        return c->argb();
    return std::nullopt;
}

const std::vector<std::pair<QString, quint32>>& ColorHelper::colors() {
    return colorTable().entries;
}

std::optional<quint32> ColorHelper::named(const QString& lowerName) {
    const auto& byName = colorTable().byName;
    // The lookup is case-sensitive: "red" is found, "Red" is not, so callers lower the text first.
    const auto it = byName.constFind(lowerName);
    return it == byName.constEnd() ? std::nullopt : std::optional(*it);
}

const std::vector<quint32>& ColorHelper::niceColors() {
    return colorTable().nice;
}

std::optional<quint32> ColorHelper::toColor(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QString lower = text.toLower();
    if (const auto c = named(lower))
        return c;
    if (lower == QLatin1String("random")) {
        const auto& entries = colors();
        // bounded excludes its argument, so the index stays inside the table; "transparent" and
        // "blur" can be drawn as well.
        return entries[size_t(QRandomGenerator::global()->bounded(quint32(entries.size())))].second;
    }
    // The prefixes are matched as written; only the digits may be in either case.
    const qsizetype n = text.size();
    // Length and prefix together choose one form, and a bad digit in it then gives nothing.
    // "#FF0000" becomes 0xFFFF0000, while "#80FF0000" keeps its alpha 0x80.
    if (n == 7 && text.startsWith(QLatin1Char('#')))
        return rgb(text, 1);
    if (n == 9 && text.startsWith(QLatin1Char('#')))
        return readHex(text, 1, 8);
    if (n == 8 && text.startsWith(QLatin1String("0x")))
        return rgb(text, 2);
    if (n == 10 && text.startsWith(QLatin1String("0x")))
        return readHex(text, 2, 8);
    // The digits start where the prefix ends, at 8 here and at 37 and 43 below. The lengths add
    // eight digits and the closing characters, which are counted but not compared: 37 + 8 + 2 =
    // 47.
    if (n == 17 && text.startsWith(QLatin1String("Color(0x")))
        return readHex(text, 8, 8);
    if (n == 47 && text.startsWith(QLatin1String("MaterialColor(primary value: Color(0x")))
        return readHex(text, 37, 8);
    if (n == 53 && text.startsWith(QLatin1String("MaterialAccentColor(primary value: Color(0x")))
        return readHex(text, 43, 8);
    return std::nullopt;
}

std::optional<quint32> ColorHelper::toThemeColor(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    if (const auto c = named(text->toLower()))
        return c;
    std::optional<quint32> result;
    if (text->size() == 7)
        result = rgb(*text, 1);
    else if (text->size() == 9)
        result = readHex(*text, 1, 8);
    else
        return std::nullopt;
    // Only a text of a fitting length with a bad digit is logged; other lengths have already
    // returned silently.
    if (!result)
        Log::debug(QStringLiteral("Invalid colour ") + *text, QStringLiteral("S.toColor"));
    return result;
}

std::optional<quint32> ColorHelper::toRoleColor(const QString& text) {
    if (const auto argb = toColor(text))
        return argb;
    // Adds the texts of seven or nine characters that start with something other than "#". A text
    // both readers reject for its digits is logged there.
    return toThemeColor(text);
}

// Converts to hue, saturation and lightness, moves the lightness and converts back. 0xFFFF0000
// with 0.2 has hue 0, saturation 1 and lightness 0.5; at 0.7 chroma is 0.6, x is 0 and m is 0.4,
// which gives 0xFFFF6666.
quint32 ColorHelper::lighten(quint32 argb, double amount) {
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double delta = maxC - minC;
    double hue = 0;
    // A grey has no hue, and dividing by its zero delta is avoided; hue stays 0.
    if (delta > 0) {
        if (maxC == r)
            hue = 60 * std::fmod((g - b) / delta, 6);
        else if (maxC == g)
            hue = 60 * ((b - r) / delta + 2);
        else
            hue = 60 * ((r - g) / delta + 4);
    }
    // fmod keeps the sign, so a red with more blue than green comes out negative: -30 becomes 330.
    if (hue < 0)
        hue += 360;
    const double lightness = (maxC + minC) / 2;
    // Black and white would divide zero by zero here, so a zero delta gives saturation 0; the
    // clamp takes up rounding errors.
    const double saturation =
        delta == 0 ? 0 : std::clamp(delta / (1 - std::abs(2 * lightness - 1)), 0.0, 1.0);

    const double l = std::clamp(lightness + amount, 0.0, 1.0);
    const double chroma = (1 - std::abs(2 * l - 1)) * saturation;
    const double x = chroma * (1 - std::abs(std::fmod(hue / 60, 2) - 1));
    const double m = l - chroma / 2;
    double rr = 0, gg = 0, bb = 0;
    // In each 60-degree sector the strongest channel gets chroma, the second x and the third 0; m,
    // added to all three below, brings them to the wanted lightness.
    if (hue < 60)
        rr = chroma, gg = x;
    else if (hue < 120)
        rr = x, gg = chroma;
    else if (hue < 180)
        gg = chroma, bb = x;
    else if (hue < 240)
        gg = x, bb = chroma;
    else if (hue < 300)
        rr = x, bb = chroma;
    else
        rr = chroma, bb = x;
    auto channel = [](double c) { return quint32(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    return (argb & 0xFF000000u) | (channel(rr + m) << 16) | (channel(gg + m) << 8) | channel(bb + m);
}

} // namespace vyn
