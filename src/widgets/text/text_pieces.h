#pragma once

#include "eval/text_parser.h"
#include "widgets/text/text_paragraph.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vyn {

class StyledTextModel;
class TextModel;

/// The theme colours and font that texts fall back to.
struct TextTheme {
    QColor onBackground{0x1C, 0x1B, 0x1F};
    QColor onSurface{0x1C, 0x1B, 0x1F};
    QColor outline{0x79, 0x74, 0x7E};
    QColor surfaceVariant{0xE7, 0xE0, 0xEC};
    QString font = TextStyles::defaultFamily();

    bool operator==(const TextTheme&) const = default;
};

/// How a text model's value becomes the styled pieces of a paragraph.
class TextPieces final {
public:
    /// The most characters of a rich text's value that are prepared: several times what a paragraph
    /// lays out, so that markers and short codes do not leave it short of text to show.
    static constexpr qsizetype kMaxPrepared = 8 * TextParagraph::kMaxLength;
    /// The runs of a rich text's value (see `TextParser::prepare`); of a value longer than
    /// `kMaxPrepared` only its start, ending in an ellipsis.
    static QList<TextValue> prepare(const std::optional<QString>& value);
    /// The paragraph style of a rich text: its colour (else the theme's on-background colour), its size
    /// (else its theme style's), bold or the theme style's weight, italic, and its decoration.
    static TextPieceStyle paragraphStyle(const TextModel& model, const TextTheme& theme);
    /// The style of a raw text: the text's family (once the fonts are ready), decoration, italic, weight
    /// 700 or 400, line height, spacing, shadow and size, in the theme's text colour.
    static TextPieceStyle rawStyle(const TextModel& model, const TextTheme& theme, bool fontsReady);
    /// The pieces of a rich text's runs: escapes expanded, one space in front of each when the model
    /// has its leading space, code in the code family on the code background (once the fonts are
    /// ready), sub- and superscripts as small raised or lowered pieces.
    static std::vector<TextPiece> richPieces(const TextModel& model, const QList<TextValue>& runs,
                                             const TextTheme& theme, bool fontsReady);
    /// The family a text is drawn in: its own, else the theme font; an unknown family falls back to
    /// the theme font (see `FontService::family`).
    static QString family(const TextModel& model, const TextTheme& theme);
    /// The shadow of a text with the theme's colour as its fallback.
    static std::optional<TextShadow> shadow(const StyledTextModel& model, const TextTheme& theme,
                                            bool anyNonZero = false);
    /// The paragraph style of a span: bold (or the "weight" number), spacing, line height, shadow and
    /// decoration.
    static TextPieceStyle spanStyle(const StyledTextModel& model, const TextTheme& theme);
};

} // namespace vyn
