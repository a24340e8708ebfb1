#pragma once

#include "widgets/text/text_style.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace vyn {

/// How a piece of a paragraph (or the paragraph itself) is drawn. What a piece leaves unset comes from
/// the paragraph's style.
struct TextPieceStyle {
    /// No family: the application's default font.
    std::optional<QString> family;
    /// Logical pixels.
    std::optional<double> size;
    /// 100 to 900; 400 normal, 700 bold.
    std::optional<int> weight;
    std::optional<bool> italic;
    std::optional<QColor> color;
    std::optional<QColor> background;
    std::optional<TextDecoration> decoration;
    std::optional<QColor> decorationColor;
    std::optional<DecorationStyle> decorationStyle;
    std::optional<double> decorationThickness;
    std::optional<double> letterSpacing;
    std::optional<double> wordSpacing;
    /// A multiple of the font size.
    std::optional<double> lineHeight;
    std::optional<TextShadow> shadow;
    TextScript script = TextScript::Normal;

    /// This style with what it leaves unset taken from `base`.
    TextPieceStyle over(const TextPieceStyle& base) const;
};

struct TextPiece {
    QString text;
    TextPieceStyle style;
};

/// A paragraph of styled pieces laid out in lines: wrapped at the width it is given, or cut to one line
/// that ends in an ellipsis; aligned, and painted with its shadow, backgrounds and decorations. Line
/// breaks in the pieces break lines.
class TextParagraph final {
public:
    /// The most characters a paragraph lays out; the rest is left out behind an ellipsis.
    static constexpr qsizetype kMaxLength = 64 * 1024;
    /// `text` cut to `room` characters and an ellipsis when it is longer; a pair of surrogates stays whole.
    static QString cutText(const QString& text, qsizetype room = kMaxLength);

    TextParagraph();
    ~TextParagraph();
    TextParagraph(const TextParagraph&) = delete;
    TextParagraph& operator=(const TextParagraph&) = delete;

    void setPieces(std::vector<TextPiece> pieces);
    const std::vector<TextPiece>& pieces() const { return m_pieces; }
    void setStyle(const TextPieceStyle& style);
    const TextPieceStyle& style() const { return m_style; }
    void setAlign(TextAlign align);
    TextAlign align() const { return m_align; }
    void setOverflow(TextOverflowMode overflow);
    TextOverflowMode overflow() const { return m_overflow; }
    /// The text of all pieces.
    QString text() const;

    /// The width of the longest line when nothing wraps.
    double maxIntrinsicWidth();
    /// The width of the longest word.
    double minIntrinsicWidth();
    /// The height of the paragraph laid out at `width`.
    double heightForWidth(double width);
    /// Lays the paragraph out within the width limits; answers its size (width = the widest line kept
    /// within the limits).
    QSizeF layout(double minWidth, double maxWidth);
    QSizeF size() const { return m_size; }
    /// The height of the laid-out lines, which may exceed `size` when the box was kept smaller.
    double contentHeight() const { return m_contentHeight; }
    /// What the laid-out lines show (the cut text and the ellipsis for an ellipsis paragraph).
    QString visibleText() const;
    int lineCount() const;
    /// The distance from the top to the first line's baseline, or none before layout or without lines.
    std::optional<double> firstBaseline() const;

    /// The text position nearest to `point` (in the paragraph's coordinates) in the laid-out lines.
    int positionAt(const QPointF& point) const;
    /// Marks the text between two positions as selected (in either order); equal positions select
    /// nothing.
    void setSelection(int anchor, int position);
    bool hasSelection() const { return m_selectionStart != m_selectionEnd; }
    /// The selected part of the drawn text, line breaks as "\n".
    QString selectedText() const;

    /// Paints the laid-out paragraph with its top-left corner at `origin`, within a box of `box` (the
    /// size it was given, for clipping and fading).
    void paint(QPainter& painter, const QPointF& origin, const QSizeF& box) const;

private:
    struct Built;
    std::unique_ptr<Built> build(double width, bool oneLine, bool wordsOnly = false) const;
    void invalidate();
    /// Whether the lines measured at no width limit are the lines at `width` as they stand.
    bool measuredServes(double width) const;

    std::vector<TextPiece> m_pieces;
    TextPieceStyle m_style;
    TextAlign m_align = TextAlign::Start;
    TextOverflowMode m_overflow = TextOverflowMode::Visible;
    std::optional<double> m_maxIntrinsic;
    std::optional<double> m_minIntrinsic;
    std::unique_ptr<Built> m_built;
    /// The lines the widest measure laid out, kept for the layout that follows it.
    std::unique_ptr<Built> m_measured;
    QSizeF m_size;
    double m_contentHeight = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

} // namespace vyn
