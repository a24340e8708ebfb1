/*
 * Turns text models and a theme into the styles and pieces that a TextParagraph lays out. A value
 * first goes through prepare, which cuts and parses it into runs; richPieces then makes one piece
 * of each run, in order. The paragraph-level styles supply what those pieces leave unset, so an
 * unset field here means "inherit", not "off". Nothing is kept between calls: each result depends
 * on the model, the theme and, where it is passed, whether fonts are ready.
 */
#include "widgets/text/text_pieces.h"

#include "observable/color.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_model.h"

#include <cmath>

namespace vyn {

namespace {

// Keeps the alpha byte, which the plain QColor(QRgb) constructor would drop: 0x80FF0000 becomes
// red at alpha 128.
std::optional<QColor> colorOf(const std::optional<quint32>& argb) {
    return argb ? std::optional(QColor::fromRgba(*argb)) : std::nullopt;
}

std::optional<QColor> modelColor(const DecoratedWidgetModel& model) {
    return colorOf(Color::of(model.color()));
}

// None becomes unset, so a piece without a decoration still shows the one its paragraph has.
std::optional<TextDecoration> decorationOf(const std::optional<QString>& word) {
    const TextDecoration decoration = TextStyles::decoration(word);
    return decoration == TextDecoration::None ? std::nullopt : std::optional(decoration);
}

// The decoration line's own colour, style and thickness.
void setDecorationLine(TextPieceStyle& style, const StyledTextModel& model) {
    // Set even when the style has no decoration, so that a line inherited from the paragraph can
    // still take them.
    style.decorationColor = colorOf(model.decorationColor());
    style.decorationStyle = TextStyles::decorationStyle(model.decorationStyle());
    style.decorationThickness = model.decorationWeight();
}

} // namespace

// The cut comes before parsing, so a closing marker beyond it never reaches the parser. A missing
// value is parsed as empty text.
QList<TextValue> TextPieces::prepare(const std::optional<QString>& value) {
    // Only the start of a long value is shown: pairing the markers of megabytes of text from a server
    // held the window still for seconds and made runs of all of it.
    return TextParser::prepare(TextParagraph::cutText(value.value_or(QString()), kMaxPrepared));
}

std::optional<TextShadow> TextPieces::shadow(const StyledTextModel& model, const TextTheme& theme,
                                             bool anyNonZero) {
    return model.shadow(theme.outline.rgba(), anyNonZero);
}

// A family name of only spaces counts as unset and gives way to the theme's font.
QString TextPieces::family(const TextModel& model, const TextTheme& theme) {
    const std::optional<QString> own = model.fontAttribute();
    const QString requested = own && !own->trimmed().isEmpty() ? *own : theme.font;
    return FontService::family(requested, theme.font);
}

TextPieceStyle TextPieces::paragraphStyle(const TextModel& model, const TextTheme& theme) {
    const TypeScaleStyle scale = TextStyles::scale(TextStyles::role(model.style()));
    TextPieceStyle style;
    style.color = modelColor(model).value_or(theme.onBackground);
    style.size = model.size().value_or(scale.size);
    style.weight = model.bold() ? 700 : scale.weight;
    style.italic = model.italic();
    style.decoration = decorationOf(model.decoration());
    return style;
}

// Until fonts are ready both family and size stay unset, so the caller has to build the style
// again once they are.
TextPieceStyle TextPieces::rawStyle(const TextModel& model, const TextTheme& theme, bool fontsReady) {
    TextPieceStyle style;
    style.color = theme.onSurface;
    style.decoration = decorationOf(model.decoration());
    setDecorationLine(style, model);
    style.italic = model.italic();
    style.weight = model.bold() ? 700 : 400;
    style.lineHeight = model.lineHeight();
    style.letterSpacing = model.letterSpace();
    style.shadow = shadow(model, theme);
    style.wordSpacing = model.wordSpace();
    if (fontsReady) {
        style.family = family(model, theme);
        style.size = model.size().value_or(TextStyles::scale(TextStyles::role(model.style())).size);
    }
    return style;
}

std::vector<TextPiece> TextPieces::richPieces(const TextModel& model, const QList<TextValue>& runs,
                                              const TextTheme& theme, bool fontsReady) {
    std::vector<TextPiece> pieces;
    pieces.reserve(runs.size());
    // Shadow and family depend on the model and theme alone, so they are worked out once for all
    // runs.
    const std::optional<TextShadow> textShadow = shadow(model, theme);
    const QString textFamily = fontsReady ? family(model, theme) : QString();
    for (const TextValue& run : runs) {
        const RunStyle runStyle = TextParser::runStyle(run.styles);
        TextPiece piece;
        piece.text = TextParser::expandEscapes(run.text);
        // Added after the escapes are expanded, and to every run, not just the first.
        if (model.leadingSpace())
            piece.text.prepend(QLatin1Char(' '));
        TextPieceStyle& style = piece.style;
        if (runStyle.decoration != TextDecoration::None)
            style.decoration = runStyle.decoration;
        setDecorationLine(style, model);
        style.weight = runStyle.weight;
        // Set only when true, because an explicit false would override an italic paragraph.
        if (runStyle.italic)
            style.italic = true;
        style.lineHeight = model.lineHeight();
        style.letterSpacing = model.letterSpace();
        style.wordSpacing = model.wordSpace();
        style.shadow = textShadow;
        // Script wins over code: a run with both gets no code font or background. Its size is set
        // even before fonts are ready.
        if (runStyle.script != TextScript::Normal) {
            // A separate small block in the text colour at the page's default size.
            style.script = runStyle.script;
            style.color = modelColor(model).value_or(theme.onSurface);
            style.size = TextStyles::scale(TypeScaleRole::BodyMedium).size;
        } else if (fontsReady) {
            style.family = runStyle.code ? TextStyles::codeFamily() : textFamily;
            if (runStyle.code) {
                QColor background = theme.surfaceVariant;
                background.setAlpha(TextStyles::kCodeBackgroundAlpha);
                style.background = background;
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

TextPieceStyle TextPieces::spanStyle(const StyledTextModel& model, const TextTheme& theme) {
    TextPieceStyle style;
    // Bold wins over a numeric weight, which is rounded and then clamped: 449.6 gives 450 and 950
    // gives 900. A NaN or infinite weight leaves the field unset.
    if (model.bold())
        style.weight = 700;
    else if (const std::optional<double> weight = model.weight(); weight && std::isfinite(*weight))
        style.weight = std::clamp(int(std::lround(*weight)), 100, 900);
    style.letterSpacing = model.letterSpace();
    style.wordSpacing = model.wordSpace();
    style.lineHeight = model.lineHeight();
    style.shadow = shadow(model, theme, true);
    style.decoration = decorationOf(model.decoration());
    setDecorationLine(style, model);
    return style;
}

} // namespace vyn
