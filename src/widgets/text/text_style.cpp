/*
 * Turns the words of text attributes into enum values, type-scale numbers and shadows, and finds
 * the theme's font. The word matchers work alike: they lower-case the input, compare it with fixed
 * words and fall back to a default, so a missing or unknown word still gives a usable result. A
 * style name takes two steps, first to a role and then to that role's numbers. Nothing is cached
 * but the table of style names; the font is read from the application's scope anew at each call.
 */
#include "widgets/text/text_style.h"

#include "observable/application_context.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"

#include <QHash>

#include <cmath>

namespace vyn {

namespace {

// A missing attribute becomes an empty string, which equals none of the words compared below, so
// it takes the same default as an unknown word. Blanks are kept: " center" does not match
// "center".
QString lowered(const std::optional<QString>& text) {
    return text ? text->toLower() : QString();
}

} // namespace

TypeScaleRole TextStyles::role(const std::optional<QString>& style) {
    using R = TypeScaleRole;
    // Built once, on the first call. The keys have to be lower case because the lookup lower-cases
    // its argument; a key with a capital would never be found. "H4", for example, is looked up as
    // "h4" and gives HeadlineMedium, which `scale` turns into size 28.
    static const QHash<QString, TypeScaleRole> names{
        {QStringLiteral("h1"), R::DisplayLarge},
        {QStringLiteral("headline1"), R::DisplayLarge},
        {QStringLiteral("displaylarge"), R::DisplayLarge},
        {QStringLiteral("h2"), R::DisplayMedium},
        {QStringLiteral("headline2"), R::DisplayMedium},
        {QStringLiteral("displaymedium"), R::DisplayMedium},
        {QStringLiteral("h3"), R::DisplaySmall},
        {QStringLiteral("headline3"), R::DisplaySmall},
        {QStringLiteral("displaysmall"), R::DisplaySmall},
        {QStringLiteral("h4"), R::HeadlineMedium},
        {QStringLiteral("headline4"), R::HeadlineMedium},
        {QStringLiteral("headlinemedium"), R::HeadlineMedium},
        {QStringLiteral("h5"), R::HeadlineSmall},
        {QStringLiteral("headline5"), R::HeadlineSmall},
        {QStringLiteral("headlinesmall"), R::HeadlineSmall},
        {QStringLiteral("h6"), R::TitleLarge},
        {QStringLiteral("headline6"), R::TitleLarge},
        {QStringLiteral("titlelarge"), R::TitleLarge},
        {QStringLiteral("s1"), R::TitleMedium},
        {QStringLiteral("sub1"), R::TitleMedium},
        {QStringLiteral("subtitle1"), R::TitleMedium},
        {QStringLiteral("titlemedium"), R::TitleMedium},
        {QStringLiteral("s2"), R::TitleSmall},
        {QStringLiteral("sub2"), R::TitleSmall},
        {QStringLiteral("subtitle2"), R::TitleSmall},
        {QStringLiteral("titlesmall"), R::TitleSmall},
        {QStringLiteral("b1"), R::BodyLarge},
        {QStringLiteral("body1"), R::BodyLarge},
        {QStringLiteral("bodytext1"), R::BodyLarge},
        {QStringLiteral("bodylarge"), R::BodyLarge},
        {QStringLiteral("b2"), R::BodyMedium},
        {QStringLiteral("body2"), R::BodyMedium},
        {QStringLiteral("bodytext2"), R::BodyMedium},
        {QStringLiteral("bodymedium"), R::BodyMedium},
        {QStringLiteral("caption"), R::BodySmall},
        {QStringLiteral("bodysmall"), R::BodySmall},
        {QStringLiteral("button"), R::LabelLarge},
        {QStringLiteral("labellarge"), R::LabelLarge},
        {QStringLiteral("overline"), R::LabelSmall},
        {QStringLiteral("labelsmall"), R::LabelSmall},
    };
    return names.value(lowered(style), R::BodyMedium);
}

// The switch has no default label, so a compiler with switch warnings on can report a role that
// was added without a case here.
TypeScaleStyle TextStyles::scale(TypeScaleRole role) {
    switch (role) {
    case TypeScaleRole::DisplayLarge:
        return {57, 400, -0.25};
    case TypeScaleRole::DisplayMedium:
        return {45, 400, 0};
    case TypeScaleRole::DisplaySmall:
        return {36, 400, 0};
    case TypeScaleRole::HeadlineLarge:
        return {32, 400, 0};
    case TypeScaleRole::HeadlineMedium:
        return {28, 400, 0};
    case TypeScaleRole::HeadlineSmall:
        return {24, 400, 0};
    case TypeScaleRole::TitleLarge:
        return {22, 400, 0};
    case TypeScaleRole::TitleMedium:
        return {16, 500, 0.15};
    case TypeScaleRole::TitleSmall:
        return {14, 500, 0.1};
    case TypeScaleRole::BodyLarge:
        return {16, 400, 0.5};
    case TypeScaleRole::BodyMedium:
        return {14, 400, 0.25};
    case TypeScaleRole::BodySmall:
        return {12, 400, 0.4};
    case TypeScaleRole::LabelLarge:
        return {14, 500, 0.1};
    case TypeScaleRole::LabelMedium:
        return {12, 500, 0.5};
    case TypeScaleRole::LabelSmall:
        return {11, 500, 0.5};
    }
    // Reached only for a value outside the enumerators. It yields the struct's own defaults: size
    // 14, weight 400, spacing 0.
    return {};
}

TextAlign TextStyles::align(const std::optional<QString>& halign, bool otherwiseLeft) {
    const QString word = lowered(halign);
    if (word == QLatin1String("start") || word == QLatin1String("left"))
        return TextAlign::Left;
    if (word == QLatin1String("end") || word == QLatin1String("right"))
        return TextAlign::Right;
    if (word == QLatin1String("center"))
        return TextAlign::Center;
    if (word == QLatin1String("justify"))
        return TextAlign::Justify;
    // An unknown word such as "middle" ends here as well as a missing one: Start for the text
    // element, Left for the span.
    return otherwiseLeft ? TextAlign::Left : TextAlign::Start;
}

TextOverflowMode TextStyles::overflow(const std::optional<QString>& overflow, bool spanWords) {
    const QString word = lowered(overflow);
    // With `spanWords`, "ellipsis" fails this test and the ones after it, and so ends as Visible;
    // "ellipses" gives an ellipsis in both modes.
    if (word == QLatin1String("ellipses") || (!spanWords && word == QLatin1String("ellipsis")))
        return TextOverflowMode::Ellipsis;
    if (word == QLatin1String("fade"))
        return TextOverflowMode::Fade;
    if (word == QLatin1String("clip"))
        return TextOverflowMode::Clip;
    // "wrap" has no test of its own: it gets its result from this default, as unknown words do.
    return TextOverflowMode::Visible;
}

TextDecoration TextStyles::decoration(const std::optional<QString>& decoration) {
    const QString word = lowered(decoration);
    if (word == QLatin1String("underline"))
        return TextDecoration::Underline;
    if (word == QLatin1String("strikethrough"))
        return TextDecoration::Strikethrough;
    if (word == QLatin1String("overline"))
        return TextDecoration::Overline;
    return TextDecoration::None;
}

DecorationStyle TextStyles::decorationStyle(const std::optional<QString>& style) {
    const QString word = lowered(style);
    if (word == QLatin1String("dashed"))
        return DecorationStyle::Dashed;
    if (word == QLatin1String("dotted"))
        return DecorationStyle::Dotted;
    if (word == QLatin1String("double"))
        return DecorationStyle::Double;
    if (word == QLatin1String("wavy"))
        return DecorationStyle::Wavy;
    // "solid" is not tested for either; it comes out right because it is the default.
    return DecorationStyle::Solid;
}

std::optional<TextShadow> TextStyles::shadow(std::optional<double> elevation,
                                             std::optional<quint32> shadowColor, std::optional<double> dx,
                                             std::optional<double> dy, quint32 fallback, bool anyNonZero) {
    // A missing elevation counts as 0, which gives no shadow in either mode.
    const double blur = elevation.value_or(0);
    // NaN needs its own test because it compares false with everything and would pass both `blur
    // == 0` and `blur <= 0`. An elevation of -3 gives no shadow normally, but with `anyNonZero` it
    // gives one.
    if (std::isnan(blur) || (anyNonZero ? blur == 0 : blur <= 0))
        return std::nullopt;
    // The fallback is the theme colour at 40 % of its own alpha.
    const quint32 fallbackAlpha = quint32(std::lround((fallback >> 24) * 0.4));
    // A given colour is used as it is, alpha included, even when it is 0. For the fallback
    // 0xFF79747E the alpha is 255 * 0.4 = 102 (0x66), so the shadow colour is 0x6679747E.
    const quint32 argb = shadowColor ? *shadowColor : ((fallbackAlpha << 24) | (fallback & 0x00FFFFFF));
    // An elevation of -3 that got this far is drawn with blur 0. Only a missing offset becomes 2;
    // a given 0 stays 0.
    return TextShadow{argb, dx.value_or(2), dy.value_or(2), std::max(0.0, blur)};
}

// Each step of the lookup can come up empty (no manager, no THEME scope, no such observable, a
// value that is not text), and all of these end at the default family.
QString TextStyles::themeFont() {
    if (ScopeManager* manager = ApplicationContext::scopeManager()) {
        if (const auto scope = manager->of(QStringLiteral("THEME"))) {
            if (const auto observable = scope->observable(QStringLiteral("font.value"))) {
                const Value v = observable->get();
                // The blank test and the result both use the trimmed text, so "  Inconsolata "
                // gives "Inconsolata" and a value of spaces alone gives the default.
                if (v.isText() && !v.toText().trimmed().isEmpty())
                    return v.toText().trimmed();
            }
        }
    }
    return defaultFamily();
}

} // namespace vyn
