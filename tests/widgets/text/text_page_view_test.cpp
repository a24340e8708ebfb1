// Offscreen views of texts, spans and icons: pages are built from markup, their views shown in a
// window, and the tests look at what the window shows.

#include "text_fixture.h"

#include "support/view_host.h"
#include "support/zone_and_locale.h"

#include "observable/icon.h"
#include "views/frame_scheduler.h"
#include "views/interaction_views.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "views/layout_views.h"
#include "views/view_window.h"
#include "widgets/box/box_view.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/icon/icon_model.h"
#include "widgets/icon/icon_view.h"
#include "widgets/span/span_model.h"
#include "widgets/span/span_view.h"
#include "widgets/text/font_service.h"
#include "widgets/text/styled_text_model.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_paragraph.h"
#include "widgets/text/text_pieces.h"
#include "widgets/text/text_view.h"
#include "support/case_names.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QImage>

#include <set>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

// Pixels of `image` within `area` close to `color` (ignoring the faint ones).
int inkOf(const QImage& image, const QColor& color, QRect area = {}, int tolerance = 90) {
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                tolerance)
                ++count;
        }
    }
    return count;
}

// Pixels that are not the white background.
int anyInk(const QImage& image, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (image.pixelColor(x, y).lightness() < 200)
                ++count;
    return count;
}

class TextViewTest : public test::TextModelTestBase, protected test::ViewHost {
protected:
    void SetUp() override {
        TextModelTestBase::SetUp();
        registerTextViews();
        waitForFonts();
    }
    void TearDown() override {
        m_window.reset();
        TextModelTestBase::TearDown();
    }

    /// Shows the first child of a page built from `body` alone in a window of `size`.
    template <class V>
    V* show(const QString& body, QSize size = QSize(300, 80), const QStringList& keys = {}) {
        const auto p = page(QStringLiteral("<VYN>") + body + QStringLiteral("</VYN>"), keys);
        if (p->children().empty())
            return nullptr;
        return showModel<V>(p->children().front(), size);
    }

    /// What the window shows, on white.
    QImage shot() { return shotOnWhite(); }
};

TEST_F(TextViewTest, RichTextShowsItsRunsInItsColour) {
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT color="#FF0000" size="24">**Hello** world</TEXT>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->runs(), (QList<TextValue>{{{QStringLiteral("bold")}, QStringLiteral("Hello")},
                                              {{}, QStringLiteral(" world")}}));
    EXPECT_EQ(view->visibleText(), QStringLiteral("Hello world"));
    const QImage image = shot();
    EXPECT_GT(inkOf(image, Qt::red), 40);
    EXPECT_EQ(inkOf(image, Qt::blue), 0);
}

// A line under, through or over the text takes the decoration's colour, thickness and style, written
// as attributes or with markers; the text itself stays black.
TEST_F(TextViewTest, ADecorationLineHasItsColourThicknessAndStyle) {
    const auto redOf = [&](const QString& attributes, const QString& value = QStringLiteral("MMMMM")) {
        const QString body =
            QStringLiteral(R"(<TEXT color="black" size="30" decorationcolor="#FF0000" %1 value="%2"/>)")
                .arg(attributes, value);
        EXPECT_TRUE(show<TextView>(body));
        // Reddish pixels: a thin line between two rows of pixels tints both.
        const QImage image = shot();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).red() - image.pixelColor(x, y).green() > 60;
        return count;
    };
    for (const QString& decoration :
         {QStringLiteral("underline"), QStringLiteral("strikethrough"), QStringLiteral("overline")}) {
        SCOPED_TRACE(decoration.toStdString());
        const QString attribute = QStringLiteral(R"(decoration="%1")").arg(decoration);
        const int thin = redOf(attribute);
        EXPECT_GT(thin, 60) << "in the decoration's colour";
        const int thick = redOf(attribute + QStringLiteral(R"( decorationweight="3")"));
        EXPECT_GT(thick, 2 * thin) << "three times the font's thickness";
        EXPECT_GT(redOf(attribute + QStringLiteral(R"( decorationstyle="double")")), thin * 3 / 2)
            << "two lines";
        EXPECT_LT(redOf(attribute + QStringLiteral(R"( decorationstyle="dotted")")), thin)
            << "dots leave gaps";
    }
    // Markers take the decoration's colour too.
    EXPECT_GT(redOf({}, QStringLiteral("__MMMMM__")), 60);
    EXPECT_GT(redOf({}, QStringLiteral("___MMMMM___")), 60);
}

TEST_F(TextViewTest, EllipsisCutsALongTextAndWrapKeepsIt) {
    const QString words =
        QStringLiteral("a sentence far too long to fit into the narrow window it is shown in");
    auto* cut =
        show<TextView>(QStringLiteral(R"(<TEXT overflow="ellipses">%1</TEXT>)").arg(words), QSize(120, 80));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->visibleText().endsWith(QChar(0x2026))) << cut->visibleText().toStdString();
    EXPECT_EQ(cut->paragraph()->lineCount(), 1);

    auto* wrapped =
        show<TextView>(QStringLiteral(R"(<TEXT overflow="wrap">%1</TEXT>)").arg(words), QSize(120, 300));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->visibleText(), words);
    EXPECT_GT(wrapped->paragraph()->lineCount(), 2);
}

// A text that runs right to left keeps its start when it is cut to one line: it showed its middle, the
// start cut off at the right edge of its box, and no ellipsis.
TEST_F(TextViewTest, EllipsisKeepsTheStartOfRightToLeftText) {
    const QString texts[] = {
        QStringLiteral("עברית ארוכה מאוד שצריכה להיחתך בסוף השורה כי היא ארוכה יותר מהרוחב של הטקסט"),
        QStringLiteral("نص عربي طويل جدا يجب أن يقطع في نهاية السطر لأنه أطول من عرض النص هنا"),
        QStringLiteral("Total: עברית ארוכה מאוד שצריכה להיחתך בסוף השורה כי היא ארוכה יותר")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        auto* view = show<TextView>(QStringLiteral(R"(<TEXT overflow="ellipsis">%1</TEXT>)").arg(text),
                                    QSize(200, 80));
        ASSERT_TRUE(view && view->paragraph());
        const QString shown = view->visibleText();
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        QString kept = shown.chopped(1);
        kept.remove(QChar(0x200F));
        EXPECT_GT(kept.size(), 10);
        EXPECT_TRUE(text.startsWith(kept));
        // What is kept, with its ellipsis, fits the box, so its start shows.
        TextParagraph probe;
        probe.setStyle(view->paragraph()->style());
        probe.setPieces({TextPiece{shown, view->paragraph()->pieces().front().style}});
        EXPECT_LE(probe.maxIntrinsicWidth(), view->paragraph()->size().width() + 1);
    }
}

struct AlignCase {
    const char* halign;
    // Which third of the window holds the ink: 0 left, 1 middle, 2 right.
    int third;
};

class TextAlignViewTest : public TextViewTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignViewTest, TheInkSitsWhereTheAlignmentPutsIt) {
    const QString halign = QString::fromLatin1(GetParam().halign);
    const QString attribute = halign.isEmpty() ? QString() : QStringLiteral(R"( halign="%1")").arg(halign);
    ASSERT_TRUE(
        show<TextView>(QStringLiteral(R"(<TEXT%1 color="black">III</TEXT>)").arg(attribute), QSize(300, 40)));
    const QImage image = shot();
    for (int third = 0; third < 3; ++third) {
        const int ink = anyInk(image, QRect(third * 100, 0, 100, 40));
        if (third == GetParam().third)
            EXPECT_GT(ink, 5) << "third " << third;
        else
            EXPECT_EQ(ink, 0) << "third " << third;
    }
}

INSTANTIATE_TEST_SUITE_P(Words, TextAlignViewTest,
                         ::testing::Values(AlignCase{"", 0}, AlignCase{"left", 0}, AlignCase{"center", 1},
                                           AlignCase{"END", 2}, AlignCase{"right", 2}),
                         ::vyn::test::CaseNames());

TEST_F(TextViewTest, AShadowShowsOnlyWithAnElevation) {
    // Pixels tinted blue: the blurred shadow is lighter than its colour.
    const auto bluish = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).blue() - image.pixelColor(x, y).red() > 40;
        return count;
    };
    ASSERT_TRUE(
        show<TextView>(QStringLiteral(R"(<TEXT color="black" size="30" shadowcolor="#0000FF">MMM</TEXT>)")));
    EXPECT_EQ(bluish(shot()), 0);
    ASSERT_TRUE(show<TextView>(
        QStringLiteral(R"(<TEXT color="black" size="30" shadowcolor="#0000FF" elevation="4">MMM</TEXT>)")));
    const int blurred = bluish(shot());
    EXPECT_GT(blurred, 20);
    ASSERT_TRUE(show<TextView>(
        QStringLiteral(R"(<TEXT color="black" size="30" shadowcolor="#0000FF" elevation="0.1">MMM</TEXT>)")));
    const int sharp = bluish(shot());
    EXPECT_GT(sharp, 20);
    EXPECT_GT(blurred, sharp) << "a blur spreads the shadow";
}

TEST_F(TextViewTest, SizeAndStyleSetTheHeight) {
    auto* plain = show<TextView>(QStringLiteral("<TEXT>Hg</TEXT>"));
    ASSERT_TRUE(plain);
    const double bodyHeight = plain->paragraph()->size().height();
    auto* big = show<TextView>(QStringLiteral(R"(<TEXT size="40">Hg</TEXT>)"));
    ASSERT_TRUE(big);
    EXPECT_GT(big->paragraph()->size().height(), bodyHeight * 2);
    auto* headline = show<TextView>(QStringLiteral(R"(<TEXT style="H1">Hg</TEXT>)"), QSize(300, 120));
    ASSERT_TRUE(headline);
    EXPECT_GT(headline->paragraph()->size().height(), bodyHeight * 3);
    auto* caption = show<TextView>(QStringLiteral(R"(<TEXT style="Caption">Hg</TEXT>)"));
    ASSERT_TRUE(caption);
    EXPECT_LT(caption->paragraph()->size().height(), bodyHeight);
}

TEST_F(TextViewTest, APercentageSizeFollowsTheSpaceTheTextIsGiven) {
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT size="20%">Hg</TEXT>)"), QSize(300, 200));
    ASSERT_TRUE(view);
    EXPECT_EQ(static_cast<TextModel*>(view->model())->size(), 60);
    const double height = view->paragraph()->contentHeight();
    m_window->resize(150, 100);
    frame();
    EXPECT_EQ(static_cast<TextModel*>(view->model())->size(), 30);
    EXPECT_LT(view->paragraph()->contentHeight(), height);
}

TEST_F(TextViewTest, ARawTextShowsItsValueAsWritten) {
    auto* raw =
        show<TextView>(QStringLiteral(R"(<TEXT raw="true" color="#FF0000" value="**a** \n :coffee:"/>)"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->visibleText(), QStringLiteral("**a** \\n :coffee:"));
    EXPECT_EQ(inkOf(shot(), Qt::red), 0) << "a raw text ignores its colour";

    auto* rich = show<TextView>(QStringLiteral(R"(<TEXT value="one\ntwo"/>)"), QSize(300, 120));
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->visibleText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(rich->paragraph()->lineCount(), 2);
}

TEST_F(TextViewTest, RunsArePreparedAgainOnlyWhenTheValueChanges) {
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT id="t" value="*a* b"/>)"));
    ASSERT_TRUE(view);
    auto* model = static_cast<TextModel*>(view->model());
    EXPECT_EQ(view->preparations(), 1);
    model->setBold(Value(true));
    frame();
    EXPECT_GE(view->buildCount(), 2);
    EXPECT_EQ(view->preparations(), 1) << "same value, same runs";
    model->setValue(Value(QStringLiteral("**c**")));
    frame();
    EXPECT_EQ(view->preparations(), 2);
    EXPECT_EQ(view->runs(), (QList<TextValue>{{{QStringLiteral("bold")}, QStringLiteral("c")}}));
}

TEST_F(TextViewTest, AServedValueWhoseMarkersWouldTakeMinutesToPairShowsAsWritten) {
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT id="t" overflow="ellipsis" value="waiting"/>)"),
                                QSize(300, 80));
    ASSERT_TRUE(view);
    auto* model = static_cast<TextModel*>(view->model());

    // Each star before the word pairs with an underscore after it only after reading past all the
    // others: the window waited for minutes on a value of a few hundred thousand characters.
    const QString unpairable = QString(20000, u'*') + QStringLiteral("a") + QString(20000, u'_');
    model->setValue(Value(unpairable));
    frame();
    EXPECT_EQ(view->runs(), (QList<TextValue>{{{}, unpairable}}));
    EXPECT_EQ(log->entries.filter(QStringLiteral("shown as written")).size(), 1)
        << log->entries.join('\n').toStdString();

    // A long text with many markers close to their partners keeps its styles.
    QString marked;
    for (int i = 0; i < 5000; ++i)
        marked += QStringLiteral("*w%1* _u%1_ ").arg(i);
    model->setValue(Value(marked));
    frame();
    ASSERT_EQ(view->runs().size(), 19999);
    EXPECT_EQ(view->runs().front(), (TextValue{{QStringLiteral("italic")}, QStringLiteral("w0")}));
    EXPECT_EQ(view->runs().back(), (TextValue{{QStringLiteral("underline")}, QStringLiteral("u4999")}));
    EXPECT_EQ(log->entries.filter(QStringLiteral("shown as written")).size(), 1);
}

TEST_F(TextViewTest, AServedValueOfAMegabyteShowsItsStartAndAnEllipsis) {
    // One word of a million characters: wrapping it took the window minutes per layout.
    const QString word(1024 * 1024, u'x');
    const QString shown = word.left(TextParagraph::kMaxLength) + QChar(0x2026);
    for (const char* raw : {"false", "true"}) {
        auto* view = show<TextView>(
            QStringLiteral(R"(<TEXT id="t" raw="%1" value="waiting"/>)").arg(QLatin1String(raw)),
            QSize(300, 200));
        ASSERT_TRUE(view) << raw;
        auto* model = static_cast<TextModel*>(view->model());
        model->setValue(Value(word));
        frame();
        EXPECT_EQ(view->visibleText(), shown) << raw;
        EXPECT_EQ(model->value(), word) << raw << ": the text keeps its whole value";
        EXPECT_GT(anyInk(shot()), 100) << raw;
    }

    // Within the limit a text shows whole, and a surrogate pair at the limit is not split.
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT id="t" value="waiting"/>)"), QSize(300, 200));
    ASSERT_TRUE(view);
    auto* model = static_cast<TextModel*>(view->model());
    const QString whole(TextParagraph::kMaxLength, u'y');
    model->setValue(Value(whole));
    frame();
    EXPECT_EQ(view->visibleText(), whole);
    const QString pair = QString(TextParagraph::kMaxLength - 1, u'y') + QStringLiteral("\U0001F600z");
    model->setValue(Value(pair));
    frame();
    EXPECT_EQ(view->visibleText(), pair.left(TextParagraph::kMaxLength - 1) + QChar(0x2026));
}

TEST_F(TextViewTest, OnlyTheStartOfAServedValueOfMegabytesIsPrepared) {
    // Pairing the markers of all of it held the window still for seconds, for text it never shows.
    QString marked;
    while (marked.size() < 4 * TextPieces::kMaxPrepared)
        marked += QStringLiteral("**b** ");
    const QString shown = QStringLiteral("b ").repeated(TextParagraph::kMaxLength / 2) + QChar(0x2026);
    const auto preparedLength = [](const TextParagraph* paragraph) {
        qsizetype length = 0;
        for (const TextPiece& piece : paragraph->pieces())
            length += piece.text.size();
        return length;
    };

    auto* text = show<TextView>(QStringLiteral(R"(<TEXT id="t" value="waiting"/>)"), QSize(300, 200));
    ASSERT_TRUE(text);
    static_cast<TextModel*>(text->model())->setValue(Value(marked));
    frame();
    EXPECT_EQ(text->visibleText(), shown);
    EXPECT_EQ(text->runs().front(), (TextValue{{QStringLiteral("bold")}, QStringLiteral("b")}));
    EXPECT_LE(preparedLength(text->paragraph()), TextPieces::kMaxPrepared + 1);

    auto* span =
        show<SpanView>(QStringLiteral(R"(<SPAN><TEXT id="t" value="waiting"/></SPAN>)"), QSize(300, 200));
    ASSERT_TRUE(span);
    const auto texts = static_cast<SpanModel*>(span->model())->texts();
    ASSERT_EQ(texts.size(), 1u);
    texts.front()->setValue(Value(marked));
    frame();
    EXPECT_EQ(span->visibleText(), shown);
    EXPECT_LE(preparedLength(span->paragraph()), TextPieces::kMaxPrepared + 1);
}

TEST_F(TextViewTest, AnUnknownFamilyDrawsInTheThemeFontWithAWarning) {
    auto* view =
        show<TextView>(QStringLiteral(R"(<TEXT font="No Such Family 42" color="black">shown</TEXT>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->visibleText(), QStringLiteral("shown"));
    EXPECT_GT(anyInk(shot()), 10);
    EXPECT_TRUE(log->entries.filter(QStringLiteral("No Such Family 42")).size() == 1)
        << log->entries.join('\n').toStdString();
    EXPECT_TRUE(log->entries.filter(QStringLiteral("warning")).size() >= 1);
}

TEST_F(TextViewTest, ASelectableTextCanBeSelectedAndCopied) {
    auto* plain = show<TextView>(QStringLiteral("<TEXT>not selectable</TEXT>"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass to what lies beneath";

    // A text and a span alike: pressed, dragged across and copied.
    const auto selectAndCopy = [&](WidgetView* view, double width) {
        EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
        m_window->show();
        const int right = int(width) + 5;
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(right, 10), view->mapToGlobal(QPointF(right, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(right, 10));
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(view, QKeySequence::Copy);
        return QGuiApplication::clipboard()->text();
    };
    auto* text =
        show<TextView>(QStringLiteral(R"(<TEXT selectable="true" size="20">copy me</TEXT>)"), QSize(300, 40));
    ASSERT_TRUE(text);
    EXPECT_EQ(selectAndCopy(text, text->paragraph()->size().width()), QStringLiteral("copy me"));
    auto* span = show<SpanView>(
        QStringLiteral(R"(<SPAN selectable="true" size="20"><TEXT>copy</TEXT><TEXT>us</TEXT></SPAN>)"),
        QSize(300, 40));
    ASSERT_TRUE(span);
    EXPECT_EQ(selectAndCopy(span, span->paragraph()->size().width()), QStringLiteral("copy us"));
}

TEST_F(TextViewTest, AHiddenTextDrawsNothing) {
    ASSERT_TRUE(
        show<TextView>(QStringLiteral(R"(<TEXT visible="false" color="black" size="30">MMM</TEXT>)")));
    EXPECT_EQ(anyInk(shot()), 0);
}

TEST_F(TextViewTest, CodeRunsHaveTheirBackground) {
    auto* view = show<TextView>(QStringLiteral("<TEXT size=\"24\">```code```</TEXT>"));
    ASSERT_TRUE(view);
    const QColor background = ViewTheme::color(QStringLiteral("surfacevariant"));
    EXPECT_GT(inkOf(shot(), background, {}, 20), 50);
}

TEST_F(TextViewTest, ASpanJoinsItsTextsWithOneSpace) {
    auto* view = show<SpanView>(QStringLiteral(
        R"(<SPAN><TEXT>Hello</TEXT><ICON icon="home"/><TEXT color="#FF0000" size="24">**world**</TEXT></SPAN>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->visibleText(), QStringLiteral("Hello world"));
    const auto* span = static_cast<SpanModel*>(view->model());
    const auto texts = span->texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_FALSE(texts[0]->leadingSpace());
    EXPECT_TRUE(texts[1]->leadingSpace());
    EXPECT_GT(inkOf(shot(), Qt::red), 20);

    // A change of a child text reaches the span.
    texts[0]->setValue(Value(QStringLiteral("Goodbye")));
    frame();
    EXPECT_EQ(view->visibleText(), QStringLiteral("Goodbye world"));
}

TEST_F(TextViewTest, ASpanKnowsOnlyEllipses) {
    const QString texts =
        QStringLiteral("<TEXT>a long sentence that will not fit</TEXT><TEXT>in the window</TEXT>");
    auto* visible =
        show<SpanView>(QStringLiteral(R"(<SPAN overflow="ellipsis">%1</SPAN>)").arg(texts), QSize(100, 200));
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->visibleText().endsWith(QChar(0x2026)));
    auto* cut =
        show<SpanView>(QStringLiteral(R"(<SPAN overflow="ellipses">%1</SPAN>)").arg(texts), QSize(100, 200));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->visibleText().endsWith(QChar(0x2026)));

    auto* empty = show<SpanView>(QStringLiteral(R"(<SPAN value="not shown"/>)"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->visibleText(), QString());
}

/// Leaves inside boxes: a text that takes no input, or a plain box with nothing inside, is drawn by the
/// box around it (its widget paints nothing), as a table draws its cells' texts; a text that takes
/// input paints itself.
class TextInBoxTest : public TextViewTest {
protected:
    void SetUp() override {
        TextViewTest::SetUp();
        registerFrameworkElements();
        registerLayoutViews();
    }

    std::vector<TextView*> texts() const { return test::findViews<TextView>(m_window.get()); }

    /// What the shown window's backing store holds: what the screen shows after the last paints.
    QImage onScreen() {
        QCoreApplication::processEvents();
        return m_window->screen()->grabWindow(m_window->winId()).toImage();
    }
};

struct LeafCase {
    const char* name;
    // A box holding the leaf with id "leaf", whose attributes are "%1".
    const char* markup;
    // Attributes that make it a leaf, and ones that keep its own paint without changing how it looks.
    const char* asLeaf;
    const char* asWidget;
};

class LeafDrawnByItsBoxTest : public TextInBoxTest, public ::testing::WithParamInterface<LeafCase> {
protected:
    WidgetView* leaf() const {
        for (WidgetView* view : test::findViews<WidgetView>(m_window.get()))
            if (view->model() && view->model()->id() == QLatin1String("leaf"))
                return view;
        return nullptr;
    }
};

// Compared on the screen, through the paint events a shown window gets: rendering a window into an image
// draws a child widget with an opacity effect offset by its place in its parent.
TEST_P(LeafDrawnByItsBoxTest, LooksAsItDoesWhenItDrawsItself) {
    const QString markup = QString::fromLatin1(GetParam().markup);
    ASSERT_TRUE(show<BoxView>(markup.arg(QString::fromLatin1(GetParam().asLeaf)), QSize(160, 60)));
    ASSERT_TRUE(leaf());
    EXPECT_TRUE(leaf()->isPaintedByParent());
    m_window->show();
    frame();
    const QImage drawnByBox = onScreen();

    ASSERT_TRUE(show<BoxView>(markup.arg(QString::fromLatin1(GetParam().asWidget)), QSize(160, 60)));
    ASSERT_TRUE(leaf());
    EXPECT_FALSE(leaf()->isPaintedByParent());
    m_window->show();
    frame();
    const QImage drawnByItself = onScreen();

    EXPECT_GT(inkOf(drawnByBox, QColor(0xCC, 0, 0)), 20);
    EXPECT_TRUE(drawnByBox == drawnByItself);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeafDrawnByItsBoxTest,
    ::testing::Values(
        LeafCase{
            "TextInAPlainBox",
            R"(<BOX color="#EEEEFF" padding="4"><TEXT id="leaf" color="#CC0000" size="18" %1>Hello *world*</TEXT></BOX>)",
            R"(selectable="false")", R"(selectable="true")"},
        // The rounded outline cuts the text's widget to a mask, and the box paints its corners over it.
        LeafCase{
            "TextCutByARoundedBox",
            R"(<BOX color="#EEEEFF" radius="20" width="120" height="40"><TEXT id="leaf" color="#CC0000" size="30" %1>MMMMMMMM</TEXT></BOX>)",
            R"(selectable="false")", R"(selectable="true")"},
        LeafCase{
            "TextWithEllipsisAndShadow",
            R"(<BOX color="#FFFFFF" width="100"><TEXT id="leaf" color="#CC0000" size="20" elevation="2" overflow="ellipsis" %1>a text far too long for its box</TEXT></BOX>)",
            R"(selectable="false")", R"(selectable="true")"},
        LeafCase{
            "TextInARow",
            R"(<ROW color="#FFFFFF"><TEXT id="leaf" color="#CC0000" size="16" %1>one</TEXT><BOX width="10" height="10" color="#000000"/></ROW>)",
            R"(selectable="false")", R"(selectable="true")"},
        LeafCase{
            "RoundedBorderedBoxWithAShadow",
            R"(<COLUMN color="#FFFFFF" padding="6"><BOX id="leaf" height="30" color="#CC0000" border="all" bordercolor="#000000" radius="6" elevation="2" %1/></COLUMN>)",
            "", R"(opacity="1")"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BeneathCase {
    const char* name;
    const char* markup;
    // Whether the box draws the text.
    bool drawnByBox;
};

class TextAboveAWidgetTest : public TextInBoxTest, public ::testing::WithParamInterface<BeneathCase> {};

// The box paints before the widgets inside it: a text over a widget it does not draw would go under it.
TEST_P(TextAboveAWidgetTest, PaintsItselfOverAWidgetBeneathIt) {
    ASSERT_TRUE(show<BoxView>(QString::fromLatin1(GetParam().markup), QSize(160, 60)));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts().front()->isPaintedByParent(), GetParam().drawnByBox);
    // Black ink over the blue box beneath wherever it is drawn.
    EXPECT_GT(inkOf(shot(), Qt::black), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextAboveAWidgetTest,
    ::testing::Values(
        // The box beneath holds a widget that paints itself (a faded box): the box is a widget too.
        BeneathCase{
            "OverABoxHoldingAWidget",
            R"(<BOX layout="stack" color="#FFFFFF"><BOX width="150" height="50" color="#0000FF"><BOX width="5" height="5" opacity="0.5"/></BOX><TEXT color="#000000" size="20">MMMM</TEXT></BOX>)",
            false},
        // A box holding only leaves is drawn with them, before the text over it.
        BeneathCase{
            "OverABoxOfLeaves",
            R"(<BOX layout="stack" color="#FFFFFF"><BOX width="150" height="50" color="#0000FF"><BOX width="5" height="5"/></BOX><TEXT color="#000000" size="20">MMMM</TEXT></BOX>)",
            true},
        BeneathCase{
            "BesideANestedBox",
            R"(<ROW color="#FFFFFF"><BOX width="50" height="50" color="#0000FF"><BOX width="5" height="5"/></BOX><TEXT color="#000000" size="20">MMMM</TEXT></ROW>)",
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextInBoxTest, ATextDrawnByItsBoxGetsNoPaintOfItsOwn) {
    ASSERT_TRUE(show<BoxView>(
        QStringLiteral(
            R"(<ROW color="#FFFFFF"><TEXT size="16">one</TEXT><TEXT size="16" selectable="true">two</TEXT></ROW>)"),
        QSize(160, 40)));
    m_window->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(texts().size(), 2u);
    struct Counter : QObject {
        std::map<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            return false;
        }
    } counter;
    for (TextView* text : texts())
        text->installEventFilter(&counter);
    m_window->repaint();
    EXPECT_EQ(counter.paints[texts()[0]], 0);
    EXPECT_GE(counter.paints[texts()[1]], 1);
}

// The screen keeps what was painted: a text drawn by its box is repainted there when it changes, moves
// or goes.
TEST_F(TextInBoxTest, WhatTheBoxDrawsForATextFollowsItOnScreen) {
    auto p = page(QStringLiteral(
        R"(<VYN><COLUMN color="#FFFFFF"><BOX height="10" id="gap"/><TEXT id="t" color="#CC0000" size="20">MM</TEXT></COLUMN></VYN>)"));
    ASSERT_FALSE(p->children().empty());
    ASSERT_TRUE(showModel<BoxView>(p->children().front(), QSize(200, 80)));
    m_window->show();
    frame();
    ASSERT_EQ(texts().size(), 1u);
    TextView* text = texts().front();
    EXPECT_TRUE(text->isPaintedByParent());
    const QColor red(0xCC, 0, 0);
    const int twoLetters = inkOf(onScreen(), red);
    EXPECT_GT(twoLetters, 20);

    auto* model = dynamic_cast<TextModel*>(text->model());
    ASSERT_TRUE(model);
    model->setValue(Value(QStringLiteral("MMMMMM")));
    frame();
    EXPECT_GT(inkOf(onScreen(), red), twoLetters * 2);

    // The gap above grows: the text moves down and leaves nothing where it was.
    auto* gap = dynamic_cast<ViewableWidgetModel*>(p->children().front()->children().front().get());
    ASSERT_TRUE(gap);
    gap->setHeight(Value(40.0));
    frame();
    const QImage moved = onScreen();
    EXPECT_EQ(inkOf(moved, red, QRect(0, 0, 200, 40)), 0);
    EXPECT_GT(inkOf(moved, red, QRect(0, 40, 200, 40)), twoLetters * 2);

    model->setVisible(Value(false));
    frame();
    EXPECT_EQ(inkOf(onScreen(), red), 0);
    model->setVisible(Value(true));
    frame();
    EXPECT_GT(inkOf(onScreen(), red), twoLetters * 2);
}

// A leaf drawn by its box needs no shown widget: Qt readies an accessibility interface for each widget
// it shows, and the leaf's widget would paint nothing. The leaf stays on the page where it was laid
// out all the same, and once it takes input its own widget shows again.
TEST_F(TextInBoxTest, ALeafDrawnByItsBoxKeepsItsWidgetUnshownUntilItTakesInput) {
    registerInteractionElements();
    registerInteractionViews();
    // The objects Qt was asked an accessibility interface for (each shown widget is).
    static std::set<const QObject*> asked;
    asked.clear();
    const QAccessible::InterfaceFactory record = [](const QString&,
                                                    QObject* object) -> QAccessibleInterface* {
        asked.insert(object);
        return nullptr;
    };
    QAccessible::installFactory(record);
    const auto forget = qScopeGuard([record] { QAccessible::removeFactory(record); });

    auto p = page(QStringLiteral(R"(<VYN><COLUMN color="#FFFFFF">
        <ROW height="30"><BOX id="a" width="20" color="#0000FF"/><TEXT id="t" color="#CC0000" size="20">MM</TEXT></ROW>
        <SCROLLER height="60"><COLUMN><BOX height="20"/><BOX id="b" height="20" color="#00AA00" radius="4"/>
          <BOX height="200"/></COLUMN></SCROLLER>
        </COLUMN></VYN>)"));
    ASSERT_FALSE(p->children().empty());
    ASSERT_TRUE(showModel<BoxView>(p->children().front(), QSize(200, 100)));
    m_window->show();
    frame();
    const auto viewWith = [this](const QString& id) -> WidgetView* {
        for (WidgetView* view : test::findViews<WidgetView>(m_window.get()))
            if (view->model() && view->model()->id() == id)
                return view;
        return nullptr;
    };
    const auto placed = [this](const WidgetView* view) {
        return QRect(view->mapTo(m_window.get(), QPoint()), view->size());
    };
    const QColor red(0xCC, 0, 0);
    const QColor blue(0, 0, 0xFF);
    const QColor green(0, 0xAA, 0);
    struct Leaf {
        const char* id;
        QColor colour;
    };
    const Leaf leaves[] = {{"a", blue}, {"t", red}, {"b", green}};
    const QImage first = onScreen();
    for (const Leaf& leaf : leaves) {
        SCOPED_TRACE(leaf.id);
        WidgetView* view = viewWith(QString::fromLatin1(leaf.id));
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isPaintedByParent());
        EXPECT_TRUE(view->isPresent());
        EXPECT_TRUE(WidgetView::isPresentTo(*view, m_window.get()));
        EXPECT_FALSE(view->isVisible()) << "its widget is not shown";
        EXPECT_EQ(asked.count(view), 0u) << "nor readied for accessibility";
        const auto rect = view->layoutRect();
        ASSERT_TRUE(rect);
        const QRect laid = QRectF(rect->left, rect->top, rect->width, rect->height).toRect();
        EXPECT_EQ(placed(view), laid);
        EXPECT_GT(inkOf(first, leaf.colour, laid.adjusted(1, 1, -1, -1), 30), 10) << "drawn where it lies";
    }
    // The text lies in the row, the second box in the scroller below it.
    EXPECT_EQ(inkOf(first, red, QRect(0, 30, 200, 70), 30), 0);
    EXPECT_GE(placed(viewWith(QStringLiteral("b"))).top(), 50);

    // A text that takes input paints itself, in a shown widget; one that no longer does is a leaf again.
    WidgetView* text = viewWith(QStringLiteral("t"));
    auto* model = dynamic_cast<StyledTextModel*>(text->model());
    ASSERT_TRUE(model);
    const int letters = inkOf(first, red);
    model->setSelectable(Value(true));
    frame();
    ASSERT_EQ(viewWith(QStringLiteral("t")), text);
    EXPECT_FALSE(text->isPaintedByParent());
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(asked.count(text), 1u) << "a shown widget is readied for accessibility";
    EXPECT_EQ(inkOf(onScreen(), red), letters);
    model->setSelectable(Value(false));
    frame();
    EXPECT_TRUE(text->isPaintedByParent());
    EXPECT_TRUE(text->isPresent());
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(inkOf(onScreen(), red), letters);

    // A leaf hidden by its model draws nothing, and comes back where it was.
    WidgetView* box = viewWith(QStringLiteral("a"));
    auto* boxModel = dynamic_cast<ViewableWidgetModel*>(box->model());
    ASSERT_TRUE(boxModel);
    boxModel->setVisible(Value(false));
    frame();
    EXPECT_EQ(inkOf(onScreen(), blue), 0);
    boxModel->setVisible(Value(true));
    frame();
    EXPECT_TRUE(box->isPaintedByParent());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(onScreen(), first);
}

class IconViewTest : public TextViewTest {
protected:
    void SetUp() override {
        TextViewTest::SetUp();
        IconTable::load();
        for (int i = 0; i < 100 && IconTable::state() != IconTable::State::Loaded; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(IconTable::state(), IconTable::State::Loaded);
    }
};

TEST_F(IconViewTest, AnIconByNameInItsSizeAndColour) {
    ASSERT_TRUE(
        show<IconView>(QStringLiteral(R"(<ICON icon="Home" size="48" color="#FF0000"/>)"), QSize(48, 48)));
    const QImage image = shot();
    EXPECT_GT(inkOf(image, Qt::red), 200);

    ASSERT_TRUE(show<IconView>(QStringLiteral(R"(<ICON icon="no_such_icon" size="48" color="#FF0000"/>)"),
                               QSize(48, 48)));
    EXPECT_EQ(inkOf(shot(), Qt::red), 0);
}

TEST_F(IconViewTest, OpacityWithoutAColourFadesTheThemeColour) {
    auto* view = show<IconView>(QStringLiteral(R"(<ICON icon="home" opacity="0.5"/>)"), QSize(24, 24));
    ASSERT_TRUE(view);
    QColor expected = ViewTheme::color(QStringLiteral("inversesurface"));
    expected.setAlphaF(0.5f);
    EXPECT_EQ(view->glyphColor(), expected);
}

TEST_F(IconViewTest, RotationTurnsTheGlyphClockwise) {
    // An upward arrow turned a quarter clockwise looks like the forward arrow.
    ASSERT_TRUE(
        show<IconView>(QStringLiteral(R"(<ICON icon="arrow_upward" size="48" rotation="90" color="black"/>)"),
                       QSize(48, 48)));
    const QImage turned = shot();
    ASSERT_TRUE(show<IconView>(QStringLiteral(R"(<ICON icon="arrow_forward" size="48" color="black"/>)"),
                               QSize(48, 48)));
    const QImage forward = shot();
    ASSERT_TRUE(show<IconView>(QStringLiteral(R"(<ICON icon="arrow_upward" size="48" color="black"/>)"),
                               QSize(48, 48)));
    const QImage upward = shot();
    int sameAsForward = 0;
    int sameAsUpward = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const bool ink = turned.pixelColor(x, y).lightness() < 128;
            sameAsForward += ink == (forward.pixelColor(x, y).lightness() < 128);
            sameAsUpward += ink == (upward.pixelColor(x, y).lightness() < 128);
        }
    }
    EXPECT_GT(sameAsForward, 48 * 48 * 95 / 100);
    EXPECT_LT(sameAsUpward, sameAsForward);
}

struct DateTextCase {
    const char* name;
    const char* expression;
    const char* shown;
};

/// Texts showing dates in a zone whose clocks skipped midnight when daylight-saving time began
/// (São Paulo, 4 November 2018), in English.
class DateTextViewTest : public TextViewTest, public ::testing::WithParamInterface<DateTextCase> {
protected:
    void SetUp() override {
        m_zone.emplace("America/Sao_Paulo", "en_US");
        TextViewTest::SetUp();
    }
    void TearDown() override {
        TextViewTest::TearDown();
        m_zone.reset();
    }

    std::optional<test::ZoneAndLocale> m_zone;
};

TEST_P(DateTextViewTest, ShowsTheDayTheExpressionNames) {
    const DateTextCase& c = GetParam();
    auto* view = show<TextView>(QStringLiteral(R"(<TEXT value="%1"/>)").arg(QString::fromUtf8(c.expression)),
                                QSize(400, 40));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->visibleText(), QString::fromUtf8(c.shown)) << c.expression;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTextViewTest,
    ::testing::Values(
        DateTextCase{"OldDateWithAPattern", "=toDate('1500-03-01', null, 'yyyy-MM-dd')", "1500-03-01"},
        DateTextCase{"OldDateReadWithAPattern", "=toDate('1500-03-01', 'yyyy-MM-dd')",
                     "1500-03-01 00:00:00.000"},
        DateTextCase{"FirstDayOfTheEra", "=toDate('0001-01-01T00:00:00Z', null, 'yyyy-MM-dd')", "0001-01-01"},
        DateTextCase{"WeekdayBeforeTheGregorianStart", "=toDate('1582-10-10', null, 'EEEE d MMMM yyyy')",
                     "Sunday 10 October 1582"},
        DateTextCase{"SkippedMidnight", "=toDate('2018-11-04', null, 'yyyy-MM-dd HH:mm')",
                     "2018-11-04 01:00"},
        DateTextCase{"SkippedMidnightWithAPattern", "=toDate('2018-11-04', 'yyyy-MM-dd', 'yyyy-MM-dd HH:mm')",
                     "2018-11-04 01:00"},
        DateTextCase{"SkippedHalfHour", "=toDate('2018-11-04T00:30:00', null, 'HH:mm')", "01:30"},
        DateTextCase{"DayAfterTheChange", "=toDate('2018-11-05', null, 'yyyy-MM-dd HH:mm')",
                     "2018-11-05 00:00"}),
    test::CaseNames());

} // namespace
} // namespace vyn
