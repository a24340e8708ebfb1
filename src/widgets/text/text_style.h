#pragma once

#include "eval/text_parser.h"

#include <QString>

#include <optional>

namespace vyn {

/// The text styles of the theme's type scale.
enum class TypeScaleRole {
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};

/// One style of the type scale: size in logical pixels, weight (400 normal, 700 bold), and letter
/// spacing in logical pixels.
struct TypeScaleStyle {
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;

    bool operator==(const TypeScaleStyle&) const = default;
};

enum class TextAlign { Start, Left, Right, Center, Justify };
enum class TextOverflowMode { Visible, Ellipsis, Fade, Clip };
enum class DecorationStyle { Solid, Dashed, Dotted, Double, Wavy };

/// A text shadow: colour (ARGB), offset and blur radius in logical pixels.
struct TextShadow {
    quint32 argb = 0;
    double dx = 0;
    double dy = 0;
    double blur = 0;

    bool operator==(const TextShadow&) const = default;
};

/// The words of the text attributes and what they select. Every word is matched in any case.
class TextStyles final {
public:
    /// The role a "style" name selects ("h1", "headline1", "displaylarge", ..., "caption", "button",
    /// "overline"); anything else, or none, is body medium.
    static TypeScaleRole role(const std::optional<QString>& style);
    /// The size, weight and spacing of a role.
    static TypeScaleStyle scale(TypeScaleRole role);

    /// "start"/"left" left, "end"/"right" right, "center", "justify"; anything else is the start of
    /// the line (the text element) or left (`otherwiseLeft`, the span).
    static TextAlign align(const std::optional<QString>& halign, bool otherwiseLeft = false);
    /// "wrap" visible, "ellipsis"/"ellipses" ellipsis, "fade", "clip"; anything else visible. The span
    /// knows only "ellipses" (`spanWords`).
    static TextOverflowMode overflow(const std::optional<QString>& overflow, bool spanWords = false);
    static TextDecoration decoration(const std::optional<QString>& decoration);
    static DecorationStyle decorationStyle(const std::optional<QString>& style);

    /// The shadow of a text: none unless `elevation` is above 0 (the text element) or not 0 (the span,
    /// `anyNonZero`; a negative blur draws as none). Colour `shadowColor`, else `fallback` (the theme's
    /// outline colour) at 40 % opacity; offset (`dx`, `dy`) with 2 for a missing one.
    static std::optional<TextShadow> shadow(std::optional<double> elevation,
                                            std::optional<quint32> shadowColor, std::optional<double> dx,
                                            std::optional<double> dy, quint32 fallback,
                                            bool anyNonZero = false);

    /// The family of the theme font when the theme names none.
    static QString defaultFamily() { return QStringLiteral("Roboto"); }
    /// The application theme's font: the value "font" of the current application's scope THEME when it
    /// is a text that is not blank, else `defaultFamily`.
    static QString themeFont();
    /// The family of code runs.
    static QString codeFamily() { return QStringLiteral("Inconsolata"); }
    /// Alpha of the code background (over the theme's surface-variant colour).
    static constexpr int kCodeBackgroundAlpha = 179;
    /// Scale and offsets of sub- and superscript blocks.
    static constexpr double kScriptScale = 0.7;
    static constexpr double kScriptDx = 2;
    static constexpr double kScriptDy = 4;
};

} // namespace vyn
