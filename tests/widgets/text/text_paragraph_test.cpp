/*
 * Lays out short texts with TextParagraph, and with RenderParagraph around it, and checks the
 * sizes, line counts, visible text, selections and painted pixels that result. The tests set
 * pieces first, then call layout with a minimum and maximum width, and only then read lines or
 * positions or call paint, since those follow the latest layout. Expected widths come from the
 * paragraph's own maxIntrinsicWidth, so they do not hang on one font. Paint tests draw on a white
 * QImage and count pixels near a colour.
 */
#include "widgets/text/render_paragraph.h"
#include "widgets/text/text_paragraph.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vyn {
namespace {

TextPiece piece(const QString& text, TextPieceStyle style = {}) {
    return TextPiece{text, style};
}

// Counts the pixels of `image` inside `area` whose colour is close to `color` (alpha ignored unless the
// pixel is fully transparent).
int countNear(const QImage& image, const QColor& color, const QRect& area, int tolerance = 60) {
    int count = 0;
    // QRect's right() and bottom() are the last column and row inside, hence <=. The clamps let an
    // area reach past the image.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance bounds the sum of the three channel differences. With 60, blue against
            // a pixel of (30, 30, 255) sums to 60 and counts, while (31, 30, 255) sums to 61 and
            // does not. Pixels with alpha 128 or less are not counted.
            if (c.alpha() > 128 && std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                                           std::abs(c.blue() - color.blue()) <=
                                       tolerance)
                ++count;
        }
    }
    return count;
}

// Leaves the paragraph laid out for maxWidth, so callers can read its size() afterwards. The white
// fill gives a known background to count against.
QImage render(TextParagraph& paragraph, const QSize& size, double maxWidth) {
    paragraph.layout(0, maxWidth);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paragraph.paint(painter, QPointF(), paragraph.size());
    return image;
}

class TextParagraphTest : public ::testing::Test {
protected:
    // Measuring fonts in Qt needs a QGuiApplication. A failed ASSERT in SetUp keeps the test body
    // from running, and a null instance casts to null, so a missing application stops here too.
    void SetUp() override { ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance())); }
};

TEST_F(TextParagraphTest, WrapsAtItsWidthAndKeepsEveryWord) {
    TextParagraph paragraph;
    paragraph.setPieces({piece(QStringLiteral("one two three four five six seven eight nine ten"))});
    const double natural = paragraph.maxIntrinsicWidth();
    const QSizeF oneLine = paragraph.layout(0, 10000);
    EXPECT_EQ(paragraph.lineCount(), 1);
    EXPECT_DOUBLE_EQ(oneLine.width(), natural) << "a short text is as wide as its line";

    const QSizeF wrapped = paragraph.layout(0, natural / 3);
    // Two lines of at most a third each, plus the space at the break, cannot hold the natural
    // width, so at least three are needed.
    EXPECT_GE(paragraph.lineCount(), 3);
    EXPECT_LE(wrapped.width(), natural / 3);
    EXPECT_GT(wrapped.height(), oneLine.height() * 2);
    EXPECT_EQ(paragraph.visibleText(), paragraph.text());
    EXPECT_GT(paragraph.minIntrinsicWidth(), 0);
    EXPECT_LT(paragraph.minIntrinsicWidth(), natural / 3) << "the longest word is narrower";
}

// Goes wide, narrow, narrow, wide on one paragraph, so a result kept from an earlier width would
// show. With Ellipsis the narrow layout cuts the text, and the wide one must bring it back whole.
TEST_F(TextParagraphTest, ALayoutAgainFollowsTheWidthEachTime) {
    for (const TextOverflowMode overflow : {TextOverflowMode::Visible, TextOverflowMode::Ellipsis}) {
        TextParagraph paragraph;
        paragraph.setOverflow(overflow);
        paragraph.setPieces({piece(QStringLiteral("one two three four five six seven eight"))});
        const double natural = paragraph.maxIntrinsicWidth();
        const QSizeF wide = paragraph.layout(0, 10000);
        const QSizeF narrow = paragraph.layout(0, natural / 3);
        const QString cut = paragraph.visibleText();
        EXPECT_NE(narrow, wide);
        EXPECT_EQ(paragraph.layout(0, natural / 3), narrow) << "the same width, the same lines";
        EXPECT_EQ(paragraph.visibleText(), cut);
        EXPECT_EQ(paragraph.layout(0, 10000), wide);
        EXPECT_EQ(paragraph.lineCount(), 1);
        EXPECT_EQ(paragraph.visibleText(), paragraph.text());
        // The last layout also used 10000, so only the change of pieces can make the next result
        // differ.
        paragraph.setPieces({piece(QStringLiteral("one"))});
        EXPECT_LT(paragraph.layout(0, 10000).width(), wide.width()) << "new pieces are laid out anew";
    }
}

TEST_F(TextParagraphTest, EllipsisCutsToOneLineThatFits) {
    TextParagraph paragraph;
    paragraph.setOverflow(TextOverflowMode::Ellipsis);
    paragraph.setPieces({piece(QStringLiteral("A rather long sentence that cannot fit"))});
    const double natural = paragraph.maxIntrinsicWidth();
    paragraph.layout(0, natural / 2);
    EXPECT_EQ(paragraph.lineCount(), 1);
    const QString shown = paragraph.visibleText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The ellipsis is one QChar, so chopped(1) removes exactly it, and what is left must be the
    // start of the full text.
    EXPECT_TRUE(paragraph.text().startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LT(shown.size(), paragraph.text().size());

    // Room enough: nothing is cut.
    paragraph.layout(0, natural + 10);
    EXPECT_EQ(paragraph.visibleText(), paragraph.text());
}

TEST_F(TextParagraphTest, LineBreaksBreakLines) {
    TextParagraph paragraph;
    paragraph.setPieces({piece(QStringLiteral("first\nsecond"))});
    paragraph.layout(0, 10000);
    EXPECT_EQ(paragraph.lineCount(), 2);
    EXPECT_EQ(paragraph.visibleText(), QStringLiteral("first\nsecond"));
}

TEST_F(TextParagraphTest, PiecesTakeWhatTheyLeaveUnsetFromTheParagraph) {
    TextPieceStyle base;
    base.color = QColor(Qt::red);
    base.size = 20;
    TextPieceStyle own;
    own.weight = 700;
    own.size = 30;
    // Fields set in own win and the rest come from base: size is 30 rather than 20, and red passes
    // through. Italic is set in neither and comes out false.
    const TextPieceStyle merged = own.over(base);
    EXPECT_EQ(merged.color, QColor(Qt::red));
    EXPECT_EQ(merged.size, 30);
    EXPECT_EQ(merged.weight, 700);
    EXPECT_FALSE(merged.italic);
}

TEST_F(TextParagraphTest, PaintsInTheColourWithItsShadowAndAlignment) {
    TextPieceStyle style;
    style.color = QColor(Qt::blue);
    style.size = 24;
    style.weight = 700;
    TextParagraph paragraph;
    paragraph.setStyle(style);
    paragraph.setPieces({piece(QStringLiteral("MMMM"))});
    const QImage plain = render(paragraph, QSize(300, 60), 10000);
    const double width = paragraph.size().width();
    EXPECT_GT(countNear(plain, Qt::blue, QRect(0, 0, int(width), 60)), 50);

    // A red shadow 6 pixels down-right shows red pixels beside the blue ones.
    style.shadow = TextShadow{0xFFFF0000, 6, 6, 0};
    // The pieces are not set again, so the new paragraph style has to reach the existing ones.
    // Blur 0 keeps the shadow a solid red that countNear can match.
    paragraph.setStyle(style);
    const QImage shadowed = render(paragraph, QSize(300, 60), 10000);
    EXPECT_GT(countNear(shadowed, Qt::red, QRect(0, 0, 300, 60)), 20);
    EXPECT_EQ(countNear(plain, Qt::red, QRect(0, 0, 300, 60)), 0);

    // Right-aligned in a wide box: the ink sits in the right half.
    style.shadow.reset();
    paragraph.setStyle(style);
    paragraph.setAlign(TextAlign::Right);
    // Minimum and maximum are both 300, which forces the box wider than the text. With a minimum
    // of 0 it would shrink to the line and leave no room to align in.
    paragraph.layout(300, 300);
    QImage right(300, 60, QImage::Format_ARGB32_Premultiplied);
    right.fill(Qt::white);
    {
        QPainter painter(&right);
        paragraph.paint(painter, QPointF(), paragraph.size());
    }
    EXPECT_EQ(countNear(right, Qt::blue, QRect(0, 0, 150, 60)), 0);
    EXPECT_GT(countNear(right, Qt::blue, QRect(150, 0, 150, 60)), 50);
}

TEST_F(TextParagraphTest, ClipKeepsInkInsideTheBox) {
    TextPieceStyle style;
    style.color = QColor(Qt::black);
    style.size = 20;
    TextParagraph paragraph;
    paragraph.setStyle(style);
    paragraph.setOverflow(TextOverflowMode::Clip);
    paragraph.setPieces({piece(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"))});
    paragraph.layout(0, 10000);
    QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Layout had room for the whole line, so the clip has to follow the 50 by 40 box given to
        // paint, not the size from layout.
        paragraph.paint(painter, QPointF(), QSizeF(50, 40));
    }
    EXPECT_GT(countNear(image, Qt::black, QRect(0, 0, 50, 40)), 20);
    EXPECT_EQ(countNear(image, Qt::black, QRect(52, 0, 348, 40)), 0);
}

TEST_F(TextParagraphTest, SelectsBetweenPointsOfItsLines) {
    TextParagraph paragraph;
    paragraph.setPieces({piece(QStringLiteral("first\nsecond line"))});
    const QSizeF size = paragraph.layout(0, 10000);
    EXPECT_EQ(paragraph.positionAt(QPointF(-5, -5)), 0);
    const int end = paragraph.positionAt(QPointF(10000, size.height() - 1));
    // Points outside the text go to its nearest end: above and left gives 0, far right on the last
    // line gives 5 + 1 + 11 = 17, with the line break counted as one.
    EXPECT_EQ(end, int(paragraph.text().size()));
    paragraph.setSelection(end, 0);
    EXPECT_EQ(paragraph.selectedText(), QStringLiteral("first\nsecond line"));
    const int secondLineStart = paragraph.positionAt(QPointF(0, size.height() - 1));
    // The second line starts at 6, after five letters and the break, so 6 to 12 covers "second"
    // with the end excluded.
    paragraph.setSelection(secondLineStart, secondLineStart + 6);
    EXPECT_EQ(paragraph.selectedText(), QStringLiteral("second"));
    paragraph.setSelection(3, 3);
    EXPECT_FALSE(paragraph.hasSelection());
    EXPECT_EQ(paragraph.selectedText(), QString());
}

TEST_F(TextParagraphTest, TheNodeIsAsWideAsItsLongestLineWithinItsLimits) {
    auto paragraph = std::make_shared<TextParagraph>();
    paragraph->setPieces({piece(QStringLiteral("some words to lay out"))});
    const double natural = paragraph->maxIntrinsicWidth();

    RenderParagraph loose(paragraph);
    loose.layout(BoxConstraints{0, 1000, 0, 1000});
    EXPECT_DOUBLE_EQ(loose.size().width, natural);
    EXPECT_GT(loose.size().height, 0);
    EXPECT_TRUE(loose.getDistanceToBaseline());

    loose.layout(BoxConstraints{0, natural / 2, 0, 1000});
    EXPECT_LE(loose.size().width, natural / 2);
    EXPECT_GT(loose.size().height, paragraph->heightForWidth(natural));
    EXPECT_DOUBLE_EQ(loose.getMaxIntrinsicWidth(100), natural);

    // A fixed width is kept within the limits.
    RenderParagraph fixed(paragraph, 40.0);
    // 40 lies within 0 to 1000 and is kept; the later maximum of 30 lowers it to 30.
    fixed.layout(BoxConstraints{0, 1000, 0, 1000});
    EXPECT_EQ(fixed.size().width, 40);
    fixed.layout(BoxConstraints{0, 30, 0, 1000});
    EXPECT_EQ(fixed.size().width, 30);
    // The dry layout answers from the constraints passed in, so it gives 40 although the last real
    // layout gave 30.
    EXPECT_EQ(fixed.getDryLayout(BoxConstraints{0, 1000, 0, 1000}).width, 40);
}

} // namespace
} // namespace vyn
