#include "widgets/text/text_paragraph.h"

#include "widgets/decorated/image_blur.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vyn {

namespace {

constexpr double kDefaultSize = 14;
// Where a piece's format holds its decoration, which the paragraph draws.
constexpr int kDecorationKind = QTextFormat::UserProperty;
constexpr int kDecorationColor = QTextFormat::UserProperty + 1;
constexpr int kDecorationStyle = QTextFormat::UserProperty + 2;
constexpr int kDecorationThickness = QTextFormat::UserProperty + 3;
// A decoration is at most this many times as thick as its font's own line.
constexpr double kMaxThicknessMultiple = 100;
const QChar kEllipsis(0x2026);

template <class T> std::optional<T> either(const std::optional<T>& own, const std::optional<T>& base) {
    return own ? own : base;
}

QFont fontOf(const TextPieceStyle& style) {
    QFont font;
    if (style.family)
        font.setFamilies({*style.family});
    font.setPixelSize(std::max(1, int(std::lround(style.size.value_or(kDefaultSize)))));
    font.setWeight(QFont::Weight(std::clamp(style.weight.value_or(400), 1, 1000)));
    font.setItalic(style.italic.value_or(false));
    if (style.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    if (style.wordSpacing)
        font.setWordSpacing(*style.wordSpacing);
    return font;
}

QTextCharFormat formatOf(const TextPieceStyle& style) {
    QTextCharFormat format;
    QFont font = fontOf(style);
    if (style.script != TextScript::Normal) {
        // Sub- and superscripts are drawn at 0.7 of the size, 4 pixels below or above the baseline.
        font.setPixelSize(
            std::max(1, int(std::lround(style.size.value_or(kDefaultSize) * TextStyles::kScriptScale))));
        const double height = QFontMetricsF(font).height();
        if (height > 0)
            format.setBaselineOffset((style.script == TextScript::Superscript ? 1 : -1) *
                                     TextStyles::kScriptDy / height * 100);
    }
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color.value_or(QColor(Qt::black)));
    if (style.background)
        format.setBackground(*style.background);
    // The decoration is drawn by the paragraph (`paintDecorations`): the layout draws a line through
    // or over the text only solid, in the text's colour and the font's thickness.
    if (const TextDecoration decoration = style.decoration.value_or(TextDecoration::None);
        decoration != TextDecoration::None) {
        format.setProperty(kDecorationKind, int(decoration));
        format.setProperty(kDecorationColor,
                           style.decorationColor.value_or(style.color.value_or(QColor(Qt::black))));
        format.setProperty(kDecorationStyle, int(style.decorationStyle.value_or(DecorationStyle::Solid)));
        format.setProperty(kDecorationThickness, style.decorationThickness.value_or(1.0));
    }
    return format;
}

// How far a wavy line of `thickness` swings up and down.
double wave(double thickness) {
    return 2 * std::max(1.0, thickness);
}

// One decoration line from `from`, `width` long, `thickness` thick, in `style`; a double line's second
// line lies below the first.
void drawDecorationLine(QPainter& painter, const QPointF& from, double width, double thickness,
                        const QColor& color, DecorationStyle style) {
    QPen pen(color, thickness, Qt::SolidLine, Qt::FlatCap);
    switch (style) {
    case DecorationStyle::Dashed:
        pen.setStyle(Qt::DashLine);
        break;
    case DecorationStyle::Dotted:
        pen.setStyle(Qt::DotLine);
        break;
    case DecorationStyle::Solid:
    case DecorationStyle::Double:
    case DecorationStyle::Wavy:
        break;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF to = from + QPointF(width, 0);
    if (style == DecorationStyle::Wavy) {
        // Half waves as long as they swing, each a curve whose control point lies twice as far out.
        const double swing = wave(thickness);
        QPainterPath path(from);
        int up = -1;
        for (double x = from.x(); x < to.x(); x += swing, up = -up) {
            const double end = std::min(x + swing, to.x());
            path.quadTo(QPointF((x + end) / 2, from.y() + up * swing), QPointF(end, from.y()));
        }
        painter.drawPath(path);
        return;
    }
    painter.drawLine(from, to);
    if (style == DecorationStyle::Double) {
        const QPointF gap(0, 2 * thickness);
        painter.drawLine(from + gap, to + gap);
    }
}

// The decorations of the laid-out `layout` drawn at `at`: under, through or over each piece that has
// one, in its colour, style and thickness (a multiple of the font's own).
void paintDecorations(QPainter& painter, const QTextLayout& layout,
                      const QList<QTextLayout::FormatRange>& formats, const QPointF& at) {
    bool any = false;
    for (const QTextLayout::FormatRange& range : formats) {
        const QVariant kind = range.format.property(kDecorationKind);
        if (!kind.isValid())
            continue;
        const double multiple = range.format.doubleProperty(kDecorationThickness);
        if (!(multiple > 0))
            continue;
        if (!any) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            any = true;
        }
        const auto decoration = TextDecoration(kind.toInt());
        const auto style = DecorationStyle(range.format.intProperty(kDecorationStyle));
        const QColor color = range.format.colorProperty(kDecorationColor);
        const QFontMetricsF metrics(range.format.font());
        const double thickness =
            std::max(0.5, metrics.lineWidth()) * std::min(multiple, kMaxThicknessMultiple);
        // Only the lines the piece lies on: a long text has many lines and many pieces.
        const QTextLine first = layout.lineForTextPosition(range.start);
        for (int i = first.isValid() ? first.lineNumber() : 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.textStart() >= range.start + range.length)
                break;
            const int from = std::max(range.start, line.textStart());
            const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const double x1 = line.cursorToX(from);
            const double x2 = line.cursorToX(to);
            const double baseline = line.y() + line.ascent();
            // A line under or over the text hangs from where the font puts it, so that one over the
            // first line stays on the paragraph; a line through the text is centred on it.
            const double reach = thickness / 2 + (style == DecorationStyle::Wavy ? wave(thickness) : 0);
            double y = baseline + metrics.underlinePos() + reach;
            if (decoration == TextDecoration::Strikethrough)
                y = baseline - metrics.strikeOutPos();
            else if (decoration == TextDecoration::Overline)
                y = baseline - std::min(metrics.overlinePos(), line.ascent()) + reach;
            drawDecorationLine(painter, at + QPointF(std::min(x1, x2), y), std::abs(x2 - x1), thickness,
                               color, style);
        }
    }
    if (any)
        painter.restore();
}

// Line breaks in the text are line separators for the layout.
QString layoutText(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return result;
}

Qt::Alignment alignmentOf(TextAlign align) {
    switch (align) {
    case TextAlign::Left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlign::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlign::Center:
        return Qt::AlignHCenter;
    case TextAlign::Justify:
        return Qt::AlignJustify;
    case TextAlign::Start:
        break;
    }
    return Qt::AlignLeading;
}

// Draws a shadow's lines at `at`, blurred by `blur` logical pixels.
void drawShadow(QPainter& painter, const QTextLayout& layout, const QPointF& at, double blur) {
    if (blur < 0.5) {
        layout.draw(&painter, at);
        return;
    }
    const QRectF bounds = layout.boundingRect();
    const double margin = std::ceil(blur * 2);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF logical(bounds.width() + 2 * margin, bounds.height() + 2 * margin);
    if (logical.width() * logical.height() * ratio * ratio > 16e6) {
        layout.draw(&painter, at);
        return;
    }
    QImage image((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(painter.renderHints());
        layout.draw(&p, QPointF(margin - bounds.x(), margin - bounds.y()));
    }
    blurImage(image, int(std::lround(blur * ratio / 3)));
    painter.drawImage(at + bounds.topLeft() - QPointF(margin, margin), image);
}

// The most characters from the start of `text` whose pieces, each in its own format, take no more than
// `room`; a pair of surrogates stays whole. At most a few characters per pixel of `width` are tried.
int longestPrefixWithin(const QString& text, const QList<QTextLayout::FormatRange>& formats, double room,
                        double width) {
    const auto widthOf = [&](int length) {
        double total = 0;
        for (const auto& range : formats) {
            const int end = std::min(range.start + range.length, length);
            if (end > range.start)
                total += QFontMetricsF(range.format.font())
                             .horizontalAdvance(text.mid(range.start, end - range.start));
        }
        return total;
    };
    int low = 0;
    int high = int(std::min<qsizetype>(text.size(), qsizetype(std::max(0.0, width)) * 4 + 64));
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (widthOf(middle) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0 && low < text.size() && text.at(low - 1).isHighSurrogate())
        --low;
    return low;
}

// Whether the last strongly directed character before `end` runs right to left.
bool endsRightToLeft(const QString& text, int end) {
    for (int i = end - 1; i >= 0; --i) {
        switch (text.at(i).direction()) {
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        case QChar::DirL:
            return false;
        default:
            break;
        }
    }
    return false;
}

} // namespace

TextPieceStyle TextPieceStyle::over(const TextPieceStyle& base) const {
    TextPieceStyle merged;
    merged.family = either(family, base.family);
    merged.size = either(size, base.size);
    merged.weight = either(weight, base.weight);
    merged.italic = either(italic, base.italic);
    merged.color = either(color, base.color);
    merged.background = either(background, base.background);
    merged.decoration = either(decoration, base.decoration);
    merged.decorationColor = either(decorationColor, base.decorationColor);
    merged.decorationStyle = either(decorationStyle, base.decorationStyle);
    merged.decorationThickness = either(decorationThickness, base.decorationThickness);
    merged.letterSpacing = either(letterSpacing, base.letterSpacing);
    merged.wordSpacing = either(wordSpacing, base.wordSpacing);
    merged.lineHeight = either(lineHeight, base.lineHeight);
    merged.shadow = either(shadow, base.shadow);
    merged.script = script != TextScript::Normal ? script : base.script;
    return merged;
}

struct TextParagraph::Built {
    QString text;
    QTextLayout layout;
    QList<QTextLayout::FormatRange> formats;
    // The shadow of each piece that has one, over its range.
    struct ShadowLayout {
        std::unique_ptr<QTextLayout> layout;
        QPointF offset;
        double blur = 0;
    };
    std::vector<ShadowLayout> shadowLayouts;
    double width = 0;
    double height = 0;
    double naturalWidth = 0;
};

TextParagraph::TextParagraph() = default;
TextParagraph::~TextParagraph() = default;

QString TextParagraph::cutText(const QString& text, qsizetype room) {
    if (text.size() <= room)
        return text;
    qsizetype kept = std::max<qsizetype>(room, 0);
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + kEllipsis;
}

void TextParagraph::setPieces(std::vector<TextPiece> pieces) {
    m_pieces = std::move(pieces);
    invalidate();
}

void TextParagraph::setStyle(const TextPieceStyle& style) {
    m_style = style;
    invalidate();
}

void TextParagraph::setAlign(TextAlign align) {
    m_align = align;
    invalidate();
}

void TextParagraph::setOverflow(TextOverflowMode overflow) {
    m_overflow = overflow;
    invalidate();
}

void TextParagraph::invalidate() {
    m_selectionStart = m_selectionEnd = 0;
    m_maxIntrinsic.reset();
    m_minIntrinsic.reset();
    m_built.reset();
    m_measured.reset();
    m_size = {};
    m_contentHeight = 0;
}

QString TextParagraph::text() const {
    QString text;
    for (const TextPiece& piece : m_pieces)
        text += piece.text;
    return text;
}

std::unique_ptr<TextParagraph::Built> TextParagraph::build(double width, bool oneLine, bool wordsOnly) const {
    auto built = std::make_unique<Built>();
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<std::pair<QTextLayout::FormatRange, TextShadow>> shadows;
    std::optional<double> lineHeight = m_style.lineHeight;
    double fontSize = m_style.size.value_or(kDefaultSize);
    qsizetype room = kMaxLength;
    for (const TextPiece& piece : m_pieces) {
        QString pieceText = layoutText(piece.text);
        if (pieceText.isEmpty())
            continue;
        // Past the limit the paragraph ends in an ellipsis: laying out megabytes of text that came
        // from a server held the window still for minutes.
        const bool cut = pieceText.size() > room;
        if (cut)
            pieceText = cutText(pieceText, room);
        const TextPieceStyle style = piece.style.over(m_style);
        QTextLayout::FormatRange range{int(text.size()), int(pieceText.size()), formatOf(style)};
        formats.append(range);
        if (style.shadow)
            shadows.append({range, *style.shadow});
        if (style.lineHeight)
            lineHeight = style.lineHeight;
        fontSize = std::max(fontSize, style.size.value_or(kDefaultSize));
        text += pieceText;
        room -= pieceText.size();
        if (cut)
            break;
    }

    const auto layOutInto = [&](QTextLayout& layout, const QString& drawn,
                                const QList<QTextLayout::FormatRange>& ranges) {
        layout.clearLayout();
        // The glyphs shaped for the lines are kept for painting them, which would shape them again.
        layout.setCacheEnabled(true);
        layout.setText(drawn);
        layout.setFont(fontOf(m_style));
        layout.setFormats(ranges);
        QTextOption option(alignmentOf(m_align));
        option.setWrapMode(oneLine     ? QTextOption::NoWrap
                           : wordsOnly ? QTextOption::WordWrap
                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        double natural = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::isfinite(width) ? width : std::numeric_limits<int>::max() / 4.0);
            const double height = lineHeight ? *lineHeight * fontSize : line.height();
            // A taller line height puts the extra space above and below the text in equal parts.
            line.setPosition(QPointF(0, y + (height - line.height()) / 2));
            y += height;
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout.endLayout();
        return std::pair(y, natural);
    };
    const auto layOut = [&](const QString& drawn) {
        std::tie(built->height, built->naturalWidth) = layOutInto(built->layout, drawn, formats);
    };

    layOut(text);
    if (oneLine && std::isfinite(width) && built->naturalWidth > width && !text.isEmpty()) {
        // Cut the text where the ellipsis still fits and end it with the ellipsis, in the format of
        // the last character kept.
        const QTextLine line = built->layout.lineAt(0);
        QFont lastFont = fontOf(m_style);
        // On a line of left-to-right text a position's x is the width of the text before it; text that
        // runs right to left is measured piece by piece, as its start lies at the right end of its run.
        const bool leftToRight = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            const QChar::Direction direction = c.direction();
            return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
                   direction == QChar::DirRLO || direction == QChar::DirRLI;
        });
        int cut = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const double room = width - QFontMetricsF(lastFont).horizontalAdvance(kEllipsis);
            if (leftToRight) {
                cut = std::clamp(line.xToCursor(std::max(0.0, room), QTextLine::CursorBetweenCharacters), 0,
                                 int(text.size()));
                // The cursor may land past the room on a wide glyph.
                while (cut > 0 && line.cursorToX(cut) > room)
                    --cut;
            } else {
                cut = longestPrefixWithin(text, formats, room, width);
            }
            for (const auto& range : formats) {
                if (cut > 0 && range.start <= cut - 1 && cut - 1 < range.start + range.length)
                    lastFont = range.format.font();
            }
        }
        // After right-to-left text the ellipsis stands at its left, where the text was cut.
        const QString tail =
            endsRightToLeft(text, cut) ? QString(QChar(0x200F)) + kEllipsis : QString(kEllipsis);
        const QString drawn = text.left(cut) + tail;
        // The ranges end at the cut; the ellipsis takes the format of the character before it.
        QList<QTextLayout::FormatRange> cutFormats;
        for (QTextLayout::FormatRange range : formats) {
            if (range.start >= cut)
                continue;
            range.length = std::min(range.length, cut - range.start);
            if (range.start + range.length == cut)
                range.length += int(tail.size());
            cutFormats.append(range);
        }
        if (cutFormats.isEmpty() && !formats.isEmpty()) {
            QTextLayout::FormatRange first = formats.first();
            first.start = 0;
            first.length = int(tail.size());
            cutFormats.append(first);
        }
        formats = cutFormats;
        QList<std::pair<QTextLayout::FormatRange, TextShadow>> cutShadows;
        for (auto [range, shadow] : shadows) {
            if (range.start >= cut)
                continue;
            range.length = std::min(range.length, cut - range.start) +
                           (range.start + range.length >= cut ? int(tail.size()) : 0);
            cutShadows.append({range, shadow});
        }
        shadows = cutShadows;
        layOut(drawn);
        text = drawn;
    }
    built->text = text;
    built->formats = formats;
    // Each shadow is the same lines once more, only its piece shown, in the shadow's colour.
    for (const auto& [shadowRange, shadow] : shadows) {
        QList<QTextLayout::FormatRange> ranges;
        for (QTextLayout::FormatRange range : formats) {
            const bool own =
                range.start >= shadowRange.start && range.start < shadowRange.start + shadowRange.length;
            const QColor color = own ? QColor::fromRgba(shadow.argb) : QColor(Qt::transparent);
            range.format.setForeground(color);
            range.format.clearBackground();
            ranges.append(range);
        }
        auto layout = std::make_unique<QTextLayout>();
        layOutInto(*layout, text, ranges);
        built->shadowLayouts.push_back({std::move(layout), QPointF(shadow.dx, shadow.dy), shadow.blur});
    }
    built->width = width;
    return built;
}

double TextParagraph::maxIntrinsicWidth() {
    if (!m_maxIntrinsic) {
        m_measured = build(std::numeric_limits<double>::infinity(), false);
        m_maxIntrinsic = std::ceil(m_measured->naturalWidth);
    }
    return *m_maxIntrinsic;
}

bool TextParagraph::measuredServes(double width) const {
    if (!m_measured || !(width >= m_measured->naturalWidth))
        return false;
    // Each line fits, so the lines break where they did; they also sit where they did as long as they
    // start at the left, which for a paragraph aligned to its start needs left-to-right text.
    if (m_align == TextAlign::Left)
        return true;
    if (m_align != TextAlign::Start || QGuiApplication::layoutDirection() != Qt::LeftToRight)
        return false;
    return std::all_of(m_measured->text.cbegin(), m_measured->text.cend(),
                       [](QChar c) { return c.unicode() < 0x0590; });
}

double TextParagraph::minIntrinsicWidth() {
    if (!m_minIntrinsic) {
        if (m_overflow == TextOverflowMode::Ellipsis) {
            m_minIntrinsic = 0;
        } else {
            // Laid out at no width, every word takes a line of its own.
            double widest = 0;
            const auto built = build(0, false, true);
            for (int i = 0; i < built->layout.lineCount(); ++i)
                widest = std::max(widest, built->layout.lineAt(i).naturalTextWidth());
            m_minIntrinsic = std::ceil(widest);
        }
    }
    return *m_minIntrinsic;
}

double TextParagraph::heightForWidth(double width) {
    return std::ceil(build(width, m_overflow == TextOverflowMode::Ellipsis)->height);
}

QSizeF TextParagraph::layout(double minWidth, double maxWidth) {
    const double width = std::clamp(maxIntrinsicWidth(), minWidth, std::max(minWidth, maxWidth));
    // Laid out again at the width it has (the tree around it was laid out anew): the lines stand.
    if (m_built && m_built->width == width)
        return m_size;
    if (measuredServes(width)) {
        m_built = std::move(m_measured);
        m_built->width = width;
    } else {
        m_built = build(width, m_overflow == TextOverflowMode::Ellipsis);
    }
    m_measured.reset();
    m_contentHeight = std::ceil(m_built->height);
    m_size = QSizeF(width, m_contentHeight);
    setSelection(m_selectionStart, m_selectionEnd);
    return m_size;
}

QString TextParagraph::visibleText() const {
    if (!m_built)
        return {};
    QString text = m_built->text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

int TextParagraph::lineCount() const {
    return m_built ? m_built->layout.lineCount() : 0;
}

std::optional<double> TextParagraph::firstBaseline() const {
    if (!m_built || m_built->layout.lineCount() == 0)
        return std::nullopt;
    const QTextLine line = m_built->layout.lineAt(0);
    return line.y() + line.ascent();
}

int TextParagraph::positionAt(const QPointF& point) const {
    if (!m_built || m_built->layout.lineCount() == 0)
        return 0;
    QTextLine found = m_built->layout.lineAt(0);
    for (int i = 0; i < m_built->layout.lineCount(); ++i) {
        const QTextLine line = m_built->layout.lineAt(i);
        if (point.y() >= line.y())
            found = line;
    }
    return found.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
}

void TextParagraph::setSelection(int anchor, int position) {
    const int size = m_built ? int(m_built->text.size()) : 0;
    m_selectionStart = std::clamp(std::min(anchor, position), 0, size);
    m_selectionEnd = std::clamp(std::max(anchor, position), 0, size);
}

QString TextParagraph::selectedText() const {
    if (!m_built || !hasSelection())
        return {};
    QString text = m_built->text.mid(m_selectionStart, m_selectionEnd - m_selectionStart);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TextParagraph::paint(QPainter& painter, const QPointF& origin, const QSizeF& box) const {
    if (!m_built)
        return;
    const auto drawText = [this](QPainter& p, const QPointF& at) {
        for (const Built::ShadowLayout& shadow : m_built->shadowLayouts)
            drawShadow(p, *shadow.layout, at + shadow.offset, shadow.blur);
        QList<QTextLayout::FormatRange> selections;
        if (hasSelection()) {
            QTextLayout::FormatRange selected{m_selectionStart, m_selectionEnd - m_selectionStart, {}};
            selected.format.setBackground(QColor(0x33, 0x99, 0xFF, 0x66));
            selections.append(selected);
        }
        m_built->layout.draw(&p, at, selections);
        paintDecorations(p, m_built->layout, m_built->formats, at);
    };

    const bool tooTall = m_contentHeight > box.height() + 0.5;
    const bool tooWide = m_built->naturalWidth > box.width() + 0.5;
    painter.save();
    if (m_overflow != TextOverflowMode::Visible)
        painter.setClipRect(QRectF(origin, box), Qt::IntersectClip);
    if (m_overflow == TextOverflowMode::Fade && (tooTall || tooWide) && box.width() >= 1 &&
        box.height() >= 1) {
        // The overflowing edge fades out (the bottom when too tall, else the end of the line), drawn
        // apart so the fade takes away only the text.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage image((box * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            drawText(p, QPointF());
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            const double extent = tooTall ? std::min(box.height(), 16.0) : std::min(box.width(), 32.0);
            const QRectF area = tooTall ? QRectF(0, box.height() - extent, box.width(), extent)
                                        : QRectF(box.width() - extent, 0, extent, box.height());
            QLinearGradient gradient(area.topLeft(), tooTall ? area.bottomLeft() : area.topRight());
            gradient.setColorAt(0, QColor(0, 0, 0, 0));
            gradient.setColorAt(1, QColor(0, 0, 0, 255));
            p.fillRect(area, gradient);
        }
        painter.drawImage(origin, image);
    } else {
        drawText(painter, origin);
    }
    painter.restore();
}

} // namespace vyn
