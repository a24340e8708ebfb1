// Boxes and the layout elements drawn by them: what a user sees of the decoration (colour, gradient,
// border, radii, shadow, opacity) and where the children end up.

#include "view_fixture.h"

#include "observable/scope.h"
#include "widgets/box/box_model.h"
#include "widgets/box/box_view.h"
#include "widgets/positioned/positioned_model.h"
#include "widgets/theme/theme_model.h"
#include "support/case_names.h"
#include "support/pure_colors.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using test::kRed;
using test::kBlue;
// Equals the `#008000` written in the markup below, so a box of that colour can be compared with
// it through `near`.
const QColor kGreen(0, 128, 0);
// Full transparency stands for a pixel that nothing has painted. It works as an expected value
// because the image from `shot()` keeps its alpha, so an untouched spot differs from a white or
// black one.
const QColor kNothing(0, 0, 0, 0);

using BoxViewTest = ViewTest;

// Samples one pixel for each claim: the middle for the fill, the midpoints of the four sides for
// the border, and three corners for the rounding. The uncoloured box around it leaves everything
// else transparent, so whatever leaks out of the rounded outline shows up as a pixel with alpha.
TEST_F(BoxViewTest, BorderedRoundedBoxIsRedInsideBlueAtTheEdgeAndEmptyAtTheCorner) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="b" width="100" height="50" color="#FF0000" border="all"
        bordercolor="#0000FF" radius="10"/></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("b")), QRectF(0, 0, 100, 50));
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(50, 25), kRed));
    EXPECT_TRUE(near(image.pixelColor(0, 25), kBlue))
        << image.pixelColor(0, 25).name(QColor::HexArgb).toStdString();
    EXPECT_TRUE(near(image.pixelColor(50, 0), kBlue));
    // The box is 100 by 50 from the origin, so its last column is 99 and its last row 49. Sampling
    // at 100 or 50 would already be outside it.
    EXPECT_TRUE(near(image.pixelColor(99, 25), kBlue));
    EXPECT_TRUE(near(image.pixelColor(50, 49), kBlue));
    EXPECT_TRUE(near(image.pixelColor(0, 0), kNothing));
    // With a radius of 10 the corner's arc is centred at (10, 10). The middle of pixel (1, 1) is
    // 8.5 away in both directions, about 12 in a straight line, so it lies clear of the arc and
    // must stay empty.
    EXPECT_TRUE(near(image.pixelColor(1, 1), kNothing));
    EXPECT_TRUE(near(image.pixelColor(99, 49), kNothing));
    // Nothing outside the box.
    EXPECT_TRUE(near(image.pixelColor(150, 25), kNothing));
}

// The fixed child is served first: 300 less 60 leaves 240, which flex 1 and flex 2 split into 80
// and 160. The left edges then follow as 0, 80 and 240. The window is given its own size so that
// these shares are whole numbers.
TEST_F(BoxViewTest, RowSharesWhatFixedChildrenLeaveByFlex) {
    ASSERT_TRUE(show(
        QStringLiteral(R"(<ROW><BOX id="a" flex="1" color="#FF0000"/><BOX id="b" flex="2" color="#0000FF"/>
        <BOX id="c" width="60" color="#008000"/></ROW>)"),
        QSize(300, 100)));
    EXPECT_EQ(rectOf(QStringLiteral("a")).left(), 0);
    EXPECT_EQ(rectOf(QStringLiteral("a")).width(), 80);
    EXPECT_EQ(rectOf(QStringLiteral("b")).left(), 80);
    EXPECT_EQ(rectOf(QStringLiteral("b")).width(), 160);
    EXPECT_EQ(rectOf(QStringLiteral("c")).left(), 240);
    EXPECT_EQ(rectOf(QStringLiteral("c")).width(), 60);
    const QImage image = shot();
    // One pixel well inside each child confirms that the painted places agree with the rectangles
    // reported above, not just that the layout numbers are right.
    EXPECT_TRUE(near(image.pixelColor(40, 50), kRed));
    EXPECT_TRUE(near(image.pixelColor(160, 50), kBlue));
    EXPECT_TRUE(near(image.pixelColor(270, 50), kGreen));
}

// Builds the window by hand instead of calling `show`, because the layout direction has to be on
// the window before the root view is created in it. The first child then ends at the right edge,
// 200 - 50 = 150, and the second lies to its left, 150 - 30 = 120.
TEST_F(BoxViewTest, RightToLeftRowStartsFromTheRight) {
    m_window = nullptr;
    WidgetModel::Ptr model =
        build(QStringLiteral(R"(<ROW><BOX id="a" width="50"/><BOX id="b" width="30"/></ROW>)"));
    // The fixture's list holds a shared owner of the model, so the model outlives this function's
    // local pointer for as long as the views made from it are in the window.
    m_models.push_back(model);
    auto window = std::make_unique<ViewWindow>();
    window->setLayoutDirection(Qt::RightToLeft);
    m_window = std::move(window);
    m_window->resize(200, 50);
    m_window->setRootView(ViewFactory::create(model, m_window.get()));
    // The rectangles below are read after this frame, which gives the new views their layout.
    frame();
    EXPECT_EQ(rectOf(QStringLiteral("a")), QRectF(150, 0, 50, 50));
    EXPECT_EQ(rectOf(QStringLiteral("b")), QRectF(120, 0, 30, 50));
}

// One pixel to look at in one small page. `name` becomes part of the test's name, so it has to be
// unique in the suite and made of letters, digits or underscores. `x` and `y` count image pixels
// from the window's top left, not from the element under test.
struct PixelCase {
    const char* name;
    const char* xml;
    int x;
    int y;
    QColor expected;
};

class BoxPixelTest : public ViewTest, public ::testing::WithParamInterface<PixelCase> {};

// The element is wrapped in a box without a colour of its own, so pixels it does not paint stay
// transparent and can be expected as `kNothing`. The actual colour is printed with its alpha,
// which is what tells many of these cases apart.
TEST_P(BoxPixelTest, ShowsTheExpectedColour) {
    ASSERT_TRUE(show(QStringLiteral("<BOX>%1</BOX>").arg(QString::fromUtf8(GetParam().xml))));
    const QColor actual = shot().pixelColor(GetParam().x, GetParam().y);
    EXPECT_TRUE(near(actual, GetParam().expected)) << actual.name(QColor::HexArgb).toStdString();
}

// Gradients are sampled a pixel or two from their ends, where the colour is still within tolerance
// of the pure end colour: in a height of 80, rows 1 and 78. In the shadow cases the padding of 10
// puts the box at 10 to 50, so (53, 53) is just past its bottom right corner and shows the shadow
// alone. Half opacity turns an alpha of 255 into 128.
INSTANTIATE_TEST_SUITE_P(
    Decorations, BoxPixelTest,
    ::testing::Values(
        PixelCase{"PlainColour", R"(<BOX width="40" height="40" color="#FF0000"/>)", 20, 20, kRed},
        PixelCase{"GradientStartsAtTheTop", R"(<BOX width="40" height="80" color="#FF0000,#0000FF"/>)", 20, 1,
                  kRed},
        PixelCase{"GradientEndsAtTheBottom", R"(<BOX width="40" height="80" color="#FF0000,#0000FF"/>)", 20,
                  78, kBlue},
        PixelCase{"GradientLeftToRight",
                  R"(<BOX width="80" height="40" color="#FF0000,#0000FF" start="left" end="right"/>)", 78, 20,
                  kBlue},
        // A word that names no point runs the gradient from (or to) the point facing the other end.
        PixelCase{"UnknownStartFacesTheEnd",
                  R"(<BOX width="80" height="40" color="#FF0000,#0000FF" start="middle" end="right"/>)", 1,
                  20, kRed},
        PixelCase{"UnknownEndFacesTheStart",
                  R"(<BOX width="80" height="40" color="#FF0000,#0000FF" start="right" end="nowhere"/>)", 1,
                  20, kBlue},
        PixelCase{"UnknownWordsRunTopToBottom",
                  R"(<BOX width="40" height="80" color="#FF0000,#0000FF" start="up" end="down"/>)", 20, 78,
                  kBlue},
        PixelCase{"VerticalBorderTop",
                  R"(<BOX width="40" height="40" border="vertical" bordercolor="#FF0000"/>)", 20, 0, kRed},
        PixelCase{"VerticalBorderLeavesTheSides",
                  R"(<BOX width="40" height="40" border="vertical" bordercolor="#FF0000"/>)", 0, 20,
                  kNothing},
        PixelCase{"UnknownBorderWordDrawsNothing",
                  R"(<BOX width="40" height="40" border="dotted" bordercolor="#FF0000"/>)", 0, 0, kNothing},
        PixelCase{"BorderWithoutColourTakesTheTheme",
                  R"(<BOX width="40" height="40" border="all" color="#FF0000"/>)", 0, 20,
                  QColor(0xF4, 0xEF, 0xF4)},
        PixelCase{"OpacityAboveOneIsOpaque", R"(<BOX width="40" height="40" color="#FF0000" opacity="1.5"/>)",
                  20, 20, kRed},
        PixelCase{"NegativeOpacityIsInvisible",
                  R"(<BOX width="40" height="40" color="#FF0000" opacity="-1"/>)", 20, 20, kNothing},
        PixelCase{"HalfOpacity", R"(<BOX width="40" height="40" color="#FF0000" opacity="0.5"/>)", 20, 20,
                  QColor(255, 0, 0, 128)},
        PixelCase{"InvisibleBoxDrawsNothing",
                  R"(<BOX width="40" height="40" color="#FF0000" visible="false"/>)", 20, 20, kNothing},
        PixelCase{"ShadowFallsBelowRight",
                  R"(<BOX padding="10"><BOX width="40" height="40" color="white" elevation="3"/></BOX>)", 53,
                  53, QColor(0, 0, 0, 40)},
        PixelCase{
            "AFadedBoxFadesItsShadow",
            R"(<BOX padding="10"><BOX width="40" height="40" color="white" elevation="3" opacity="0"/></BOX>)",
            53, 53, kNothing},
        PixelCase{"NoShadowWithoutElevation",
                  R"(<BOX padding="10"><BOX width="40" height="40" color="white" elevation="0"/></BOX>)", 53,
                  53, kNothing},
        PixelCase{"CardCastsAShadow",
                  R"(<BOX padding="10"><CARD width="40" height="40" color="white"/></BOX>)", 52, 52,
                  QColor(0, 0, 0, 30)},
        PixelCase{"CardWithRadiusZeroHasSquareCorners",
                  R"(<CARD width="40" height="40" color="#FF0000" radius="0" elevation="0"/>)", 0, 0, kRed},
        PixelCase{"CardCornersAreRound", R"(<CARD width="40" height="40" color="#FF0000" elevation="0"/>)", 0,
                  0, kNothing}),
    [](const auto& info) { return std::string(info.param.name); });

// The box spans 10 to 50. Elevation 3 gives a spread of 3 and an offset of 4, so before blurring
// the shadow runs from 10 - 3 + 4 = 11 to 50 + 3 + 4 = 57. Pixel (53, 53) lies well in it, while
// (30, 4) is 7 above its top and gets only what the blur carries there.
TEST_F(BoxViewTest, ShadowIsPaintedInTheRightTone) {
    ASSERT_TRUE(show(QStringLiteral(
        R"(<BOX padding="10"><BOX width="40" height="40" color="white" elevation="3" shadowcolor="#FF0000"/></BOX>)")));
    const QImage image = shot();
    const QColor below = image.pixelColor(53, 53);
    // The alpha is checked along with the tone because `pixelColor` returns the colour with its
    // alpha divided out: on an almost transparent pixel the red and green values would say little.
    EXPECT_GT(below.alpha(), 10);
    EXPECT_GT(below.red(), 200);
    EXPECT_LT(below.green(), 60);
    // The light falls from the top left: the shadow is fainter above the box than below it.
    EXPECT_LT(image.pixelColor(30, 4).alpha(), below.alpha());
}

// A vertical border takes room at the top and bottom only, so the child starts at x = 5 from the
// padding alone but at y = 3 + 5 = 8. Its width is 100 less 5 on both sides, 90.
TEST_F(BoxViewTest, PaddingInsetsTheChildrenAndBorderInsetsByItsWidth) {
    ASSERT_TRUE(show(
        QStringLiteral(R"(<BOX><BOX padding="5" border="vertical" borderwidth="3" width="100" height="60">
        <BOX id="inner" height="10"/></BOX></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("inner")), QRectF(5, 8, 90, 10));
}

// The first value decides for the whole list: the readable 5 after it is dropped as well, so the
// child starts at the origin and gets the full width of 100.
TEST_F(BoxViewTest, PaddingWhoseFirstValueIsNoNumberAppliesNone) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX padding="x,5" width="100" height="60">
        <BOX id="inner" height="10"/></BOX></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("inner")), QRectF(0, 0, 100, 10));
}

// The margin is taken out of the box's stated size: of the 40 by 40 the decoration covers 10 to
// 30. Pixel (5, 5) lies in the margin and stays empty, while (12, 12) is just inside the colour.
TEST_F(BoxViewTest, MarginsLieOutsideTheDecoration) {
    ASSERT_TRUE(show(
        QStringLiteral(R"(<BOX><BOX id="b" margin="10" width="40" height="40" color="#FF0000"/></BOX>)")));
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(5, 5), kNothing));
    EXPECT_TRUE(near(image.pixelColor(12, 12), kRed));
}

// The expected place follows from the default window of 200 by 100: (200 - 40) / 2 = 80 across and
// (100 - 20) / 2 = 40 down.
TEST_F(BoxViewTest, CentredBoxPlacesItsContentInTheMiddle) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX center="true"><BOX id="b" width="40" height="20"/></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("b")), QRectF(80, 40, 40, 20));
}

// `top` and `left` place the child's near corner directly, while `bottom` and `right` count from
// the far edges of the stack: 200 - 0 - 10 = 190 and 100 - 0 - 10 = 90. The unpositioned box
// shares the stack without moving either of them.
TEST_F(BoxViewTest, StackPlacesPositionedChildrenByTheirDistances) {
    ASSERT_TRUE(show(QStringLiteral(R"(<STACK><BOX id="under" width="50" height="50"/>
        <POSITIONED id="p" top="10" left="20"><BOX id="b" width="30" height="30" color="#FF0000"/></POSITIONED>
        <POSITIONED id="q" bottom="0" right="0"><BOX id="c" width="10" height="10" color="#0000FF"/></POSITIONED></STACK>)")));
    EXPECT_EQ(rectOf(QStringLiteral("b")), QRectF(20, 10, 30, 30));
    EXPECT_EQ(rectOf(QStringLiteral("c")), QRectF(190, 90, 10, 10));
}

// Distances have a meaning in a stack only. In a row the child simply follows the box of 30 before
// it, so `left` does not add 20 and `top` does not push it down by 10.
TEST_F(BoxViewTest, PositionedOutsideAStackIsLaidOutLikeAnyChild) {
    ASSERT_TRUE(show(QStringLiteral(R"(<ROW><BOX width="30"/><POSITIONED top="10" left="20">
        <BOX id="b" width="30" height="30"/></POSITIONED></ROW>)")));
    EXPECT_EQ(rectOf(QStringLiteral("b")).left(), 30);
    EXPECT_EQ(rectOf(QStringLiteral("b")).top(), 0);
}

// The three boxes cover the same pixels, so the colour seen is that of the topmost one. Depth
// decides and not the order of writing, which is why the middle one has the lowest depth. Raising
// the red box to 5 takes it past the blue one's 3.
TEST_F(BoxViewTest, StackDrawsTheHighestDepthOnTopAndFollowsADepthChange) {
    ASSERT_TRUE(show(QStringLiteral(R"(<STACK><BOX id="r" depth="2" width="40" height="40" color="#FF0000"/>
        <BOX id="g" depth="1" width="40" height="40" color="#008000"/>
        <BOX id="b" depth="3" width="40" height="40" color="#0000FF"/></STACK>)")));
    EXPECT_TRUE(near(shot().pixelColor(20, 20), kBlue));
    // Written as an event does, to a plain box: the stack draws it on top at the next frame.
    Scope::of(find(QStringLiteral("r")))
        ->setObservable(QStringLiteral("r.depth"), Value(QStringLiteral("5")));
    EXPECT_TRUE(near(shot().pixelColor(20, 20), kRed));
}

// Without a child the element's size is the sum of its margins per axis: 10 + 10 both ways for
// `p`, 8 + 8 by 0 for `q`. A negative margin counts as nothing, so `n` is empty and does not pull
// its neighbour back.
TEST_F(BoxViewTest, PaddingElementWithoutChildrenIsAnEmptyBoxOfItsMargins) {
    ASSERT_TRUE(
        show(QStringLiteral(R"(<ROW><PAD id="p" all="10"/><PAD id="q" horizontal="8"/><PAD id="n" left="-4"/>
        <PADDING id="t" left="6" top="3"><BOX id="inner" width="20" height="20"/></PADDING></ROW>)")));
    EXPECT_EQ(rectOf(QStringLiteral("p")).size(), QSizeF(20, 20));
    EXPECT_EQ(rectOf(QStringLiteral("q")).size(), QSizeF(16, 0));
    EXPECT_EQ(rectOf(QStringLiteral("n")).size(), QSizeF(0, 0));
    const QRectF inner = rectOf(QStringLiteral("inner"));
    // The row adds up the widths before it: 20 for `p`, 16 for `q`, 0 for `n`, then the left
    // margin of 6 within `t`, which makes 42.
    EXPECT_EQ(inner.left(), 20 + 16 + 6);
    EXPECT_EQ(inner.top(), 3);
}

// Setting a value only marks the view for a rebuild, and the next frame does it. Two changes
// before one frame therefore cost one build, and that build reads the last colour written.
TEST_F(BoxViewTest, AModelChangeRebuildsOnceAFrameAndShowsTheNewColour) {
    auto* view = show<BoxView>(QStringLiteral(R"(<BOX color="#FF0000"/>)"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kRed));
    // Read after the first picture, so the builds needed to show the page at all are not counted
    // against the change.
    const int builds = view->buildCount();
    // The plain cast relies on the root element being a BOX, whose view `show<BoxView>` has just
    // returned.
    auto* box = static_cast<BoxModel*>(view->model());
    box->setColor(Value(QStringLiteral("#008000")));
    box->setColor(Value(QStringLiteral("#0000FF")));
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kBlue));
    EXPECT_EQ(view->buildCount(), builds + 1);
}

// Checks the numbers a model offers about its own view after layout. With a margin of 5 the
// decoration is smaller and starts further in, but the model reports the outer rectangle: 30 by 20
// at x = 0.
TEST_F(BoxViewTest, ViewGeometryIsPublishedAfterTheFrame) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="b" width="30" height="20" margin="5"/></BOX>)")));
    frame();
    auto* b = dynamic_cast<ViewableWidgetModel*>(find(QStringLiteral("b")));
    ASSERT_TRUE(b);
    // The renderer gives the view its model's size, margins included.
    EXPECT_EQ(b->viewWidth(), 30);
    // The decoration alone would be 20 - 5 - 5 = 10 high.
    EXPECT_EQ(b->viewHeight(), 20);
    EXPECT_EQ(b->viewX(), 0);
}

// Checks the helpers and the finished decoration directly, without reading pixels: how alignment
// words map to points, what an unknown word falls back to, and which numbers an elevation or a
// border word turns into.
TEST_F(BoxViewTest, GradientWordsAndBorders) {
    EXPECT_EQ(BoxView::toGradientAlignment(QStringLiteral("centerbottom")), Alignment::bottomCenter());
    EXPECT_EQ(BoxView::toGradientAlignment(QStringLiteral("righttop")), Alignment::topRight());
    // The plain middle is no end for a gradient, so the word yields no alignment and the caller
    // has to fall back, as it does for any word it does not know.
    EXPECT_FALSE(BoxView::toGradientAlignment(QStringLiteral("center")));
    // The unset third colour is left out rather than kept as a gap: four arguments, three colours.
    EXPECT_EQ(BoxView::getGradientColors(kRed, kBlue, std::nullopt, kGreen).size(), 3u);

    // An unknown gradient word is logged once, not at every build.
    auto* gradient = show<BoxView>(
        QStringLiteral(R"(<BOX width="40" height="40" color="#FF0000,#0000FF" start="middle"/>)"));
    ASSERT_TRUE(gradient);
    // Forces another build of the same view with the same unknown word. A warning given on every
    // build would then be in the log more than once.
    gradient->markNeedsBuild();
    frame();
    // The quotation marks are part of the search text, so only entries that quote the word itself
    // are counted.
    EXPECT_EQ(log->entries.filter(QStringLiteral("\"middle\"")).size(), 1)
        << log->entries.join('\n').toStdString();
    // With the start unknown and no end given, the gradient begins at the top middle.
    EXPECT_EQ(gradient->decoration().begin, Alignment::topCenter());

    auto* view = show<BoxView>(QStringLiteral(R"(<BOX border="horizontal" borderwidth="2" elevation="3"/>)"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->border());
    // A horizontal border means the left and right sides, the first and third of the four widths,
    // just as a vertical one means top and bottom.
    EXPECT_EQ(view->border()->widths, (EdgeInsets{2, 0, 2, 0}));
    // The elevation alone is enough to give the box a shadow; no shadow attribute is set here. The
    // values below belong to an elevation of 3, and other tests here depend on how far such a
    // shadow reaches.
    ASSERT_TRUE(view->decoration().shadow);
    EXPECT_EQ(view->decoration().shadow->blurRadius, 6);
    EXPECT_EQ(view->decoration().shadow->spreadRadius, 3);
    EXPECT_EQ(view->decoration().shadow->offset, QPointF(4, 4));
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

/// The pixels of the four corners (`corner` pixels square) of a blue child cut by the rounded corners of
/// a box `side` pixels square at the image's top left, over white, that blend the two; fails the test at a
/// pixel of any other colour. White and blue blend to equal red and green and full blue; the box's red
/// would lift red above green, and a wrong patch turns blue down.
int blendedCornerPixels(const QImage& image, int side, int corner) {
    int blended = 0;
    // The top left pixel of each patch. Starting at `side - corner` makes the last pixel `side -
    // 1`, so for 80 and 20 the far patches cover 60 to 79 and stay inside the box.
    for (const QPoint at : {QPoint(0, 0), QPoint(side - corner, 0), QPoint(0, side - corner),
                            QPoint(side - corner, side - corner)}) {
        for (int y = at.y(); y < at.y() + corner; ++y) {
            for (int x = at.x(); x < at.x() + corner; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Half blue over white gives 127, 127, 255: red and green are equal and blue is
                // full. Half of the box's red mixed in would give about 255, 127, 127 and fail
                // both tests. The slack of 3 and 5 leaves room for rounding in the painting.
                const bool blend = std::abs(c.red() - c.green()) <= 3 && c.blue() >= 250;
                EXPECT_TRUE(blend) << "at " << x << "," << y << ": " << c.name().toStdString();
                // Stops at the first wrong pixel, so one fault does not print hundreds of
                // failures. The -1 is below any threshold a caller compares with, so the caller's
                // own check fails too.
                if (!blend)
                    return -1;
                // Leaves out pixels that are practically pure blue (red near 0) or pure white (red
                // near 255). What remains are pixels the outline really passes through, and a hard
                // stepped edge would have none of them.
                if (c.red() > 30 && c.red() < 225)
                    ++blended;
            }
        }
    }
    return blended;
}

// A child cut by a rounded corner meets what lies behind the box with a smooth edge: each pixel on
// the outline is a blend of the child and the background only, never of the box's own colour.
TEST_F(BoxViewTest, ChildrenCutByARoundedCornerGetASmoothEdgeWithoutTheBoxsColour) {
    // The child has no size and the card stacks its content, so the blue fills the card up to its
    // outline and covers the red completely. Any red in the picture can then only have seeped
    // through at the edge.
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="card" width="80" height="80" radius="20" color="#FF0000"
        layout="stack"><BOX id="fill" color="#0000FF"/></BOX></BOX>)")));
    // The white ground is needed by the blend check, which takes equal red and green with full
    // blue as the sign of a proper mix. Over transparency those numbers would not hold.
    const QImage image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(40, 40), kBlue, 2));
    EXPECT_TRUE(near(image.pixelColor(0, 0), Qt::white, 2));
    // Asks for more than ten partly covered pixels per corner on average. A quarter circle of
    // radius 20 crosses at least that many, while a cut along whole pixels gives none.
    EXPECT_GT(blendedCornerPixels(image, 80, 20), 4 * 10) << "the edge is antialiased";

    // Once the child no longer reaches the outline, the box draws its own rounded corners again.
    auto* fill = dynamic_cast<BoxModel*>(find(QStringLiteral("fill")));
    ASSERT_TRUE(fill);
    // An invisible child is neither laid out nor painted, so the card is left with its own
    // background alone, though the child's model is still there.
    fill->setVisible(Value(false));
    const QImage alone = shotOnWhite();
    EXPECT_TRUE(near(alone.pixelColor(40, 40), kRed, 2));
    EXPECT_TRUE(near(alone.pixelColor(0, 0), Qt::white, 2));
    // The arc is centred at (20, 20), and the outer corner of pixel (6, 6) is 14 away both ways,
    // about 19.8 in all. That is just within the radius of 20, so the pixel has to carry the
    // card's red.
    EXPECT_GT(alone.pixelColor(6, 6).red(), alone.pixelColor(6, 6).green()) << "the box's own smooth corner";
}

// On a screen of two or one and a half device pixels to a point the cut corners are as smooth as on
// one: what lay behind them is put back pixel for pixel, with neither black nor white steps.
TEST_F(BoxViewTest, ChildrenCutByARoundedCornerAreCutAsSmoothlyOnAScreenOfMorePixels) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="card" width="80" height="80" radius="20" color="#FF0000"
        layout="stack"><BOX id="fill" color="#0000FF"/></BOX></BOX>)")));
    // The loop below renders the window directly and not through the fixture's picture helpers, so
    // the layout has to be settled first.
    frame();
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        // The image is measured in device pixels: a window 200 wide needs 300 of them at a ratio
        // of 1.5. The ratio set on the image next lets the painter go on working in points.
        QImage image((QSizeF(m_window->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        // Only the children are drawn. Without the window background flag the white filled in
        // above stays as the ground behind the card, which the blend check depends on.
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The checks read device pixels, so the card's measures are scaled too: at 1.5 the side of
        // 80 becomes 120 and the corner of 20 becomes 30.
        const int side = int(80 * ratio);
        const int corner = int(20 * ratio);
        EXPECT_TRUE(near(image.pixelColor(side / 2, side / 2), kBlue, 2));
        for (const QPoint at :
             {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
            EXPECT_TRUE(near(image.pixelColor(at), Qt::white, 2));
        const int blended = blendedCornerPixels(image, side, corner);
        // The threshold grows with the corner, as the outline crosses more device pixels on a
        // finer screen: 40 at a ratio of 1, 60 at 1.5 and 80 at 2.
        EXPECT_GT(blended, 4 * corner / 2) << "the edge is antialiased";
    }
}

// Takes one box from empty to filled, back to empty and to filled again, since every change
// switches how it is drawn and a leftover from the earlier state would show in the picture.
TEST_F(BoxViewTest, AnEmptyBoxThatGainsAChildShowsItAndLosesItAgain) {
    // The empty box is drawn by its parent until it holds a view of its own; then it keeps that view's
    // widget, and once the child goes it is an empty box again.
    ASSERT_TRUE(show(
        QStringLiteral(R"(<BOX><BOX id="b" width="60" height="60" color="#FF0000" layout="stack"/></BOX>)")));
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kRed));
    // Holds a shared owner of the model for the whole test, as commands are run on it several
    // times.
    const auto box = find(QStringLiteral("b"))->shared_from_this();
    // The command takes a list whose first entry is the child's markup. The same list serves
    // twice, which works with the fixed id `c` because the first child has been removed by then.
    const auto add =
        Value::list({Value(QStringLiteral(R"(<BOX id="c" width="30" height="30" color="#0000FF"/>)"))});
    result(box->execute(QStringLiteral("b"), QStringLiteral("addchild"), add));
    frame();
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kBlue));
    // Outside the child's 30 by 30 but within the box's 60 by 60, so the box's own colour must
    // still be there after it has begun to hold a view.
    EXPECT_TRUE(near(shot().pixelColor(45, 45), kRed));
    result(box->execute(QStringLiteral("b"), QStringLiteral("removechildren"), Value::list()));
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kRed));
    result(box->execute(QStringLiteral("b"), QStringLiteral("addchild"), add));
    frame();
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kBlue)) << "a child added again shows again";
}

// Unlike the test above, the box has its child from the start, so it was never drawn as an empty
// one before. The picture is taken straight after the command: removing the children has to ask
// for the redraw by itself.
TEST_F(BoxViewTest, RemovingAllChildrenRedrawsTheEmptiedBox) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="b" width="60" height="60" color="#FF0000" layout="stack">
        <BOX id="c" width="30" height="30" color="#0000FF"/></BOX></BOX>)")));
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kBlue));
    const auto box = find(QStringLiteral("b"))->shared_from_this();
    result(box->execute(QStringLiteral("b"), QStringLiteral("removechildren"), Value::list()));
    EXPECT_TRUE(near(shot().pixelColor(10, 10), kRed));
}

// Neither box names a border colour, so both take the theme's `oninversesurface` role. The one
// inside the element sees the red written there, the one beside it the default tone, which shows
// that the override ends with the element.
TEST_F(BoxViewTest, ThemeElementGivesItsChildrenItsColoursOnly) {
    ASSERT_TRUE(
        show(QStringLiteral(R"(<ROW><THEME oninversesurface="#FF0000"><BOX id="in" width="40" height="40"
        border="all" borderwidth="4"/></THEME><BOX id="out" width="40" height="40" border="all" borderwidth="4"/></ROW>)")));
    const QImage image = shot();
    const QRectF in = rectOf(QStringLiteral("in"));
    const QRectF out = rectOf(QStringLiteral("out"));
    // One pixel in from the left edge and halfway down is well inside a border 4 wide, away from
    // corners and from the edge itself.
    EXPECT_TRUE(near(image.pixelColor(int(in.left()) + 1, int(in.center().y())), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(int(out.left()) + 1, int(out.center().y())), QColor(0xF4, 0xEF, 0xF4)));
}

// A theme role reads the theme's own colour texts, whose first character stands for any sign, besides
// every colour text an attribute takes.
TEST_F(BoxViewTest, ThemeElementReadsEveryColourTextOfItsRoles) {
    // Each text is paired with the colour it must give. `Blue` is a named palette tone and not
    // pure blue, and a text that is no colour leaves the role at its default, the same tone a
    // border has without any theme element.
    const struct {
        const char* written;
        QColor drawn;
    } cases[] = {
        {"#0000FF", QColor(0, 0, 255)},         {"x0000FF", QColor(0, 0, 255)},
        {"0x0000FF", QColor(0, 0, 255)},        {"Blue", QColor(0x21, 0x96, 0xF3)},
        {"nocolour", QColor(0xF4, 0xEF, 0xF4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(show(QStringLiteral(R"(<THEME oninversesurface="%1"><BOX border="all" borderwidth="4"/>
            </THEME>)")
                             .arg(QLatin1String(c.written))));
        // The box fills the window, so column 1 lies in its left border of 4 and row 20 is clear
        // of the corners.
        EXPECT_TRUE(near(shot().pixelColor(1, 20), c.drawn)) << shot().pixelColor(1, 20).name().toStdString();
    }
}

// The change is made on the theme's model alone. The box below is not touched, so it shows the new
// colour only if it follows the role it has read.
TEST_F(BoxViewTest, ThemeColourChangesReachTheViewsBelow) {
    ASSERT_TRUE(
        show(QStringLiteral(R"(<THEME id="t" oninversesurface="#FF0000"><BOX border="all" borderwidth="4"/>
        </THEME>)")));
    EXPECT_TRUE(near(shot().pixelColor(1, 20), QColor(255, 0, 0)));
    // One page is shown in this test, so the first model in the fixture's list is its root, the
    // theme element.
    auto* theme = dynamic_cast<ThemeModel*>(m_models.front().get());
    ASSERT_TRUE(theme);
    theme->setRole(QStringLiteral("oninversesurface"), Value(QStringLiteral("#0000FF")));
    frame();
    EXPECT_TRUE(near(shot().pixelColor(1, 20), QColor(0, 0, 255)));
}

// A scope with several children lays them out as a column: 0 to 20 and 20 to 50, which makes it 50
// high. The next scope starts there, and its single child sits at its top without any inset. A
// scope without children takes no height.
TEST_F(BoxViewTest, ScopeElementStacksSeveralChildrenAndShowsOneAsItIs) {
    ASSERT_TRUE(
        show(QStringLiteral(R"(<BOX><SCOPE id="s"><BOX id="a" height="20"/><BOX id="b" height="30"/></SCOPE>
        <SCOPE id="one"><BOX id="c" width="10" height="10"/></SCOPE><SCOPE id="none"/></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("a")).top(), 0);
    EXPECT_EQ(rectOf(QStringLiteral("a")).height(), 20);
    EXPECT_EQ(rectOf(QStringLiteral("b")).top(), 20);
    EXPECT_EQ(rectOf(QStringLiteral("s")).height(), 50);
    EXPECT_EQ(rectOf(QStringLiteral("c")).top(), 50);
    EXPECT_EQ(rectOf(QStringLiteral("none")).height(), 0);
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// The row needs 100 where the content offers 72, the column 40 where it offers 22. The children
// must be cut at the inner edge of the border, not at the edge of the widget, or they would paint
// over the border and into the margin.
TEST_F(BoxViewTest, ContentThatOverflowsStaysInsideTheBorderAndOutOfTheMargins) {
    // Boxes of 100 by 50 with margins of 10 and borders of 4: the decoration spans 10 to 90 and 10 to
    // 40, the content 14 to 86 and 14 to 36. Two children of 50 overflow the row, two of 20 the column.
    ASSERT_TRUE(show(QStringLiteral(R"(<ROW>
        <BOX width="100" height="50" margin="10" border="all" borderwidth="4" bordercolor="#0000FF"
            color="#00FF00" layout="row"><BOX width="50" height="22" color="#FF0000"/>
            <BOX width="50" height="22" color="#FF0000"/></BOX>
        <BOX width="100" height="50" margin="10" border="all" borderwidth="4" bordercolor="#0000FF"
            color="#00FF00" layout="column"><BOX width="72" height="20" color="#FF0000"/>
            <BOX width="72" height="20" color="#FF0000"/></BOX></ROW>)")));
    const QImage image = shot();
    // Inside the second child of the row, which starts at 14 + 50 = 64 and is visible up to 86.
    // The second box starts at x = 100, so (150, 30) in turn lies in its first child, which covers
    // rows 14 to 34.
    EXPECT_TRUE(near(image.pixelColor(80, 25), kRed));
    EXPECT_TRUE(near(image.pixelColor(150, 30), kRed));
    // The borders past the overflowing children, square corners and all, stay blue.
    for (const QPoint& border : {QPoint(88, 25), QPoint(88, 12), QPoint(150, 38), QPoint(187, 38)})
        EXPECT_TRUE(near(image.pixelColor(border), kBlue))
            << border.x() << "," << border.y() << " "
            << image.pixelColor(border).name(QColor::HexArgb).toStdString();
    // Nothing in the margins.
    for (const QPoint& margin : {QPoint(95, 25), QPoint(150, 45)})
        EXPECT_TRUE(near(image.pixelColor(margin), kNothing))
            << margin.x() << "," << margin.y() << " "
            << image.pixelColor(margin).name(QColor::HexArgb).toStdString();
}

// The cut is a matter of painting only: the child keeps its full rectangle of 100 by 60. Pixel (1,
// 1) is about 26 from the arc's centre at (20, 20) and is cut, while at (20, 2) the arc has
// already run out into the straight top edge.
TEST_F(BoxViewTest, RoundedCornersCutTheChildren) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX width="100" height="60" radius="20" color="#0000FF">
        <BOX id="fill" color="#FF0000"/></BOX></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("fill")), QRectF(0, 0, 100, 60));
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(50, 30), kRed));
    EXPECT_TRUE(near(image.pixelColor(1, 1), kNothing));
    EXPECT_TRUE(near(image.pixelColor(98, 58), kNothing));
    EXPECT_TRUE(near(image.pixelColor(20, 2), kRed));
}

TEST_F(BoxViewTest, RoundedCornersOfTheBoxesAroundCutTheChildrenInside) {
    // A child inside a box inside a rounded one is cut by the outer corners as well, whether the box
    // between them has small round corners of its own or none.
    const QString inners[] = {QStringLiteral(R"(radius="2" color="#00FF00")"),
                              QStringLiteral(R"(color="#00FF00")")};
    for (const QString& inner : inners) {
        SCOPED_TRACE(inner.toStdString());
        // A radius of 2 alone would not hide the sampled corners: pixel (1, 1) is only about 0.7
        // from that small arc's centre at (2, 2). If it is empty, the outer radius of 20 has cut
        // it, through the box between.
        ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX width="100" height="60" radius="20" color="#0000FF"
            layout="stack"><BOX %1 layout="stack"><BOX id="fill" color="#FF0000"/></BOX></BOX></BOX>)")
                             .arg(inner)));
        const QImage image = shot();
        EXPECT_TRUE(near(image.pixelColor(50, 30), kRed));
        EXPECT_TRUE(near(image.pixelColor(20, 2), kRed));
        for (const QPoint& corner : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 58), QPoint(98, 58)})
            EXPECT_TRUE(near(image.pixelColor(corner), kNothing))
                << corner.x() << "," << corner.y() << " "
                << image.pixelColor(corner).name(QColor::HexArgb).toStdString();
    }
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// The border of 4 and the padding of 30 put the red square at 34 to 74. Pixel (32, 50) is thus
// just left of it and would be empty without the blur.
TEST_F(BoxViewTest, BlurBlursTheContentButNotTheBorder) {
    ASSERT_TRUE(show(QStringLiteral(R"(<BOX><BOX id="b" width="100" height="100" blur="true" border="all"
        borderwidth="4" bordercolor="#0000FF" padding="30"><BOX width="40" height="40" color="#FF0000"/></BOX></BOX>)")));
    frame();
    const QImage image = shot();
    // The border stays sharp.
    EXPECT_TRUE(near(image.pixelColor(1, 50), kBlue));
    // The edge of the red square is smeared: red reaches outside it, faintly.
    const QColor outside = image.pixelColor(32, 50);
    // The two limits rule out both wrong pictures: no smear at all, with an alpha of 0, and a
    // square that merely grew, with an alpha of 255.
    EXPECT_GT(outside.alpha(), 10);
    EXPECT_LT(outside.alpha(), 250);
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// In a window 100 high the first box is wholly visible, the second partly, and the third starts at
// 140 and is out of sight. An onscreen action runs for a partly visible view as well, and hiding
// that view later runs its offscreen action.
TEST_F(BoxViewTest, OnscreenRunsWhenTheViewShowsAndOffscreenWhenItIsGone) {
    ASSERT_TRUE(show(QStringLiteral(R"(<COLUMN><BOX id="top" height="40" onscreen="seen top"/>
        <BOX id="half" height="120" onscreen="seen half" offscreen="gone half"/>
        <BOX id="below" height="50" onscreen="seen below"/></COLUMN>)"),
                     QSize(200, 100)));
    frame();
    EXPECT_TRUE(runtime.runs.contains(QStringLiteral("top: seen top")));
    EXPECT_TRUE(runtime.runs.contains(QStringLiteral("half: seen half")));
    EXPECT_FALSE(runtime.runs.contains(QStringLiteral("below: seen below")));
    auto* half = dynamic_cast<ViewableWidgetModel*>(find(QStringLiteral("half")));
    ASSERT_TRUE(half);
    // A child is never taller than the column's extent: 100 high at 40, so 60 of it shows.
    EXPECT_EQ(rectOf(QStringLiteral("half")), QRectF(0, 40, 200, 100));
    // These are percentages of the view's own size and not pixels: 60 of its 100 rows show, and
    // the full width of 200 counts as 100. The area is the product of the two, 60 percent.
    EXPECT_EQ(half->visibleHeight(), 60);
    EXPECT_EQ(half->visibleWidth(), 100);
    EXPECT_EQ(half->visibleArea(), 60);

    half->setVisible(Value(false));
    frame();
    EXPECT_TRUE(runtime.runs.contains(QStringLiteral("half: gone half")));
    // Going out of sight must not run the onscreen action a second time, nor may the frames in
    // between.
    EXPECT_EQ(runtime.runs.count(QStringLiteral("half: seen half")), 1);
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// A page and the rectangle that one of its elements must take. `id` names the element to look up,
// and `expected` is measured from the window's top left, even for nested elements.
struct PlaceCase {
    const char* name;
    const char* xml;
    const char* id;
    QRectF expected;
};

class BoxPlacementTest : public ViewTest, public ::testing::WithParamInterface<PlaceCase> {};

// The size is passed explicitly because the expected rectangles are worked out from 200 by 100.
TEST_P(BoxPlacementTest, PutsTheChildWhereTheLayoutSays) {
    ASSERT_TRUE(show(QString::fromUtf8(GetParam().xml), QSize(200, 100)));
    EXPECT_EQ(rectOf(QString::fromLatin1(GetParam().id)), GetParam().expected);
}

// Most places follow from the free space. Two boxes of 80 leave 40 in a row of 200, so the third
// wraps to y = 20. Centring 40 leaves (200 - 40) / 2 = 80 on the left, and at the end or spaced
// between it starts at 160. A row in a box is as high as its tallest child, 30, unless a child
// without a height may expand, which stretches it to the full 100.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BoxPlacementTest,
    ::testing::Values(
        PlaceCase{"WrapStartsANewRun",
                  R"(<ROW wrap="true"><BOX width="80" height="20"/><BOX width="80" height="20"/>
                     <BOX id="third" width="80" height="20"/></ROW>)",
                  "third", QRectF(0, 20, 80, 20)},
        PlaceCase{"PercentageOfTheWindow", R"(<ROW><BOX id="half" width="50%" height="10"/></ROW>)", "half",
                  QRectF(0, 0, 100, 10)},
        PlaceCase{"ColumnCentredAcross",
                  R"(<COLUMN halign="center"><BOX id="b" width="40" height="10"/></COLUMN>)", "b",
                  QRectF(80, 0, 40, 10)},
        PlaceCase{"RowAtTheEnd", R"(<ROW halign="right"><BOX id="b" width="40" height="10"/></ROW>)", "b",
                  QRectF(160, 0, 40, 10)},
        PlaceCase{"StackCentresUnpositionedChildren",
                  R"(<STACK center="true"><BOX id="b" width="40" height="20"/></STACK>)", "b",
                  QRectF(80, 40, 40, 20)},
        PlaceCase{
            "RowOfTextlessBoxesSpacedBetween",
            R"(<ROW halign="between"><BOX width="40" height="10"/><BOX id="b" width="40" height="10"/></ROW>)",
            "b", QRectF(160, 0, 40, 10)},
        PlaceCase{"RowAsHighAsItsTallestChild",
                  R"(<BOX><ROW id="r"><BOX width="10" height="20" expand="false"/><BOX width="10" height="30"
                     expand="false"/></ROW></BOX>)",
                  "r", QRectF(0, 0, 200, 30)},
        PlaceCase{
            "RowFillsTheHeightWithAnExpandingChild",
            R"(<BOX><ROW id="r"><BOX width="10" height="20" expand="false"/><BOX width="10"/></ROW></BOX>)",
            "r", QRectF(0, 0, 200, 100)},
        PlaceCase{"CardShrinksToItsContent",
                  R"(<BOX><CARD id="c"><BOX width="30" height="20"/></CARD></BOX>)", "c",
                  QRectF(0, 0, 30, 20)},
        PlaceCase{"CardThatExpandsFillsItsSpace",
                  R"(<BOX><CARD id="c" expand="true"><BOX width="30" height="20"/></CARD></BOX>)", "c",
                  QRectF(0, 0, 200, 100)},
        PlaceCase{"InvisibleChildTakesNoSpace",
                  R"(<ROW><BOX width="40" visible="false"/><BOX id="b" width="40" height="10"/></ROW>)", "b",
                  QRectF(0, 0, 40, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// The halves meet at x = 100, and the frosted box covers 50 to 150 by 20 to 80. Pixel (99, 50)
// belongs to the red half, so any blue in it has come across the border through the blur.
TEST_F(BoxViewTest, TheBlurColourFrostsWhatLiesBehindTheBox) {
    // Red and blue halves under a box whose colour is "blur": at their border the two are mixed.
    ASSERT_TRUE(show(
        QStringLiteral(R"(<STACK><ROW><BOX width="100" color="#FF0000"/><BOX width="100" color="#0000FF"/>
        </ROW><POSITIONED left="50" top="20"><BOX width="100" height="60" color="blur"/></POSITIONED></STACK>)")));
    const QImage image = shot();
    const QColor mixed = image.pixelColor(99, 50);
    EXPECT_GT(mixed.red(), 60);
    EXPECT_GT(mixed.blue(), 60);
    // Outside the frosted box the halves stay sharp.
    EXPECT_TRUE(near(image.pixelColor(99, 5), kRed));
    // Row 5 is above the frosted box, so the columns on both sides of the meeting line must still
    // be pure.
    EXPECT_TRUE(near(image.pixelColor(100, 5), kBlue));
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// The row is exactly as high as its card, so a shadow clipped to the row would vanish at y = 40.
// Pixel (20, 46) is 6 below that edge and must have some alpha, while (20, 90) shows that the
// shadow also ends.
TEST_F(BoxViewTest, AShadowReachesPastTheRowThatHoldsItsBox) {
    ASSERT_TRUE(
        show(QStringLiteral(R"(<BOX><ROW id="row"><CARD width="40" height="40" color="#FFFFFF" elevation="4"/>
        </ROW></BOX>)")));
    EXPECT_EQ(rectOf(QStringLiteral("row")).height(), 40);
    const QImage image = shot();
    // Below the row, where the row's own widget ends.
    EXPECT_GT(image.pixelColor(20, 46).alpha(), 10);
    EXPECT_EQ(image.pixelColor(20, 90).alpha(), 0);
}

} // namespace
} // namespace vyn::test

namespace vyn::test {
namespace {

// A row or column without children or padding keeps only the sizing of its layout; a padding of 0 keeps
// the whole layout, which lays out and paints the same. Each box is shown both ways in each place a box
// may stand, and the two must agree on where the box lies, where its decoration lies and every pixel.

struct EmptyBoxCase {
    // Becomes part of the test's name, so it has to be unique in the suite.
    const char* name;
    // Pasted into the tag of both variants. It must not hold an `id` or a `padding`: the test
    // writes those itself, and a padding would put the full layout on both sides, leaving nothing
    // to compare.
    const char* attributes;
};

// Shows one box in one surrounding page and gathers everything the comparison needs, so that the
// two variants go through exactly the same steps.
class EmptyBoxTest : public ViewTest, public ::testing::WithParamInterface<EmptyBoxCase> {
protected:
    // What is compared for one page. A default one, with a null image, stands for a page that
    // could not be shown.
    struct Seen {
        QRectF rect;
        // Empty when the view has no decoration rectangle to report, which has to agree between
        // the two variants as well.
        std::optional<QRectF> decoration;
        QImage image;
    };

    // Puts `box` in place of the marker in `place`, shows the page and reads the result. The box
    // has to carry the id `b`, which is how it is found again.
    Seen seen(const QString& place, const QString& box) {
        QString page = place;
        page.replace(QStringLiteral("%BOX%"), box);
        // Only this page's box is called "b".
        m_window.reset();
        // The window has gone first, together with the views that show these models; in the other
        // order the views would outlive what they show.
        m_models.clear();
        if (!show(page))
            return {};
        const WidgetModel* model = find(QStringLiteral("b"));
        // Looks the view up only if the model was found. A view of another type gives null here,
        // which is reported with the page's text, and the result is still filled in so the test
        // can go on.
        const auto* view = dynamic_cast<const BoxView*>(model ? viewOf(model) : nullptr);
        EXPECT_TRUE(view) << page.toStdString();
        return {rectOf(QStringLiteral("b")), view ? view->decorationRect() : std::nullopt, shot()};
    }
};

// Runs the same attributes through every place twice: as the bare box, which takes the short way,
// and with a padding of 0, which forces the full layout without moving anything. No expected
// numbers are written down, the full layout is the measure.
TEST_P(EmptyBoxTest, LaysOutAndPaintsAsTheFullLayoutWouldInEveryPlace) {
    const QString attributes = QString::fromLatin1(GetParam().attributes);
    // Places with bounded and unbounded extents, a box renderer above or a view that is none.
    const QStringList places{
        QStringLiteral(R"(<COLUMN>%BOX%<BOX height="10" color="#00FF00"/></COLUMN>)"),
        QStringLiteral(R"(<ROW height="60">%BOX%<BOX width="10" color="#00FF00"/></ROW>)"),
        QStringLiteral(R"(<ROW><COLUMN flex="1" padding="3">%BOX%</COLUMN><BOX width="50"/></ROW>)"),
        QStringLiteral(R"(<COLUMN wrap="true">%BOX%<BOX height="10" color="#00FF00"/></COLUMN>)"),
        QStringLiteral(R"(<ROW wrap="true">%BOX%</ROW>)"),
        QStringLiteral(R"(<STACK>%BOX%</STACK>)"),
        QStringLiteral(R"(<STACK><POSITIONED left="10" top="5">%BOX%</POSITIONED></STACK>)"),
        QStringLiteral(R"(<BOX><CARD>%BOX%</CARD></BOX>)"),
        QStringLiteral(R"(<CENTER>%BOX%</CENTER>)"),
    };
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        const Seen leaf = seen(place, QStringLiteral(R"(<BOX id="b" %1/>)").arg(attributes));
        const Seen full = seen(place, QStringLiteral(R"(<BOX id="b" padding="0" %1/>)").arg(attributes));
        EXPECT_EQ(leaf.rect, full.rect);
        EXPECT_EQ(leaf.decoration, full.decoration);
        // Two pages that both failed to show would compare as equal in every respect, so an actual
        // picture is demanded as well.
        EXPECT_FALSE(leaf.image.isNull());
        // Compares exactly and not with the tolerance of `near`: both ways are meant to paint the
        // same, down to the antialiased pixels of rounded corners.
        EXPECT_TRUE(leaf.image == full.image) << "the two pages paint differently";
    }
}

// The background lies inside the border, whether the box holds children or not.
TEST_F(BoxViewTest, TheBackgroundLiesInsideTheBorder) {
    // `decoration` is the rectangle left for the background once the border's widths are taken off
    // the box of 60 by 40.
    struct Case {
        const char* box;
        QRectF decoration;
    };
    // A border of 5 all round leaves 5, 5 and 50 by 30, with or without a child. A left border of
    // 7 moves only that side, to 7, 0 and 53 by 40, whatever the radius. Without a border the
    // background takes the whole box.
    const Case cases[] = {
        {R"(<BOX id="b" width="60" height="40" color="#FF0000" border="all" borderwidth="5"
            bordercolor="#000000"/>)",
         QRectF(5, 5, 50, 30)},
        {R"(<BOX id="b" width="60" height="40" color="#FF0000" border="left" borderwidth="7"
            bordercolor="#000000" radius="4"/>)",
         QRectF(7, 0, 53, 40)},
        {R"(<BOX id="b" width="60" height="40" color="#FF0000" border="all" borderwidth="5"
            bordercolor="#000000"><BOX width="10" height="10"/></BOX>)",
         QRectF(5, 5, 50, 30)},
        {R"(<BOX id="b" width="60" height="40" color="#FF0000"/>)", QRectF(0, 0, 60, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The box has the same id in each page, so the earlier page is taken down before the next
        // is looked up, the window ahead of the models.
        m_window.reset();
        m_models.clear();
        ASSERT_TRUE(show(QStringLiteral("<ROW>%1</ROW>").arg(QString::fromLatin1(c.box))));
        const auto* view = dynamic_cast<const BoxView*>(viewOf(find(QStringLiteral("b"))));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->decorationRect(), c.decoration);
    }
}

// The sets cover what the sizing depends on: fixed, relative and limited sizes, not expanding,
// margins, alignment and border widths, along with decoration that must not affect it. For crossed
// limits, a minimum of 80 over a maximum of 20, the test does not say which one wins, just that
// both ways settle it alike.
INSTANTIATE_TEST_SUITE_P(
    Attributes, EmptyBoxTest,
    ::testing::Values(
        EmptyBoxCase{"Plain", R"(color="#FF0000")"},
        EmptyBoxCase{"FixedSize", R"(width="40" height="20" color="#FF0000")"},
        EmptyBoxCase{"FixedHeightBorderedAndRounded",
                     R"(height="5" color="#3366CC" border="all" bordercolor="#000000" radius="2")"},
        EmptyBoxCase{"FixedWidthThickBorder",
                     R"(width="30" color="#FF0000" border="all" borderwidth="6" bordercolor="#0000FF")"},
        EmptyBoxCase{"BorderWithoutBackground",
                     R"(height="20" border="left" borderwidth="4" bordercolor="#0000FF")"},
        EmptyBoxCase{"Percentages",
                     R"(width="30%" height="40%" color="#FF0000" border="all" bordercolor="#000000")"},
        EmptyBoxCase{"DoesNotExpand", R"(expand="false" color="#FF0000" border="all" borderwidth="3"
                                          bordercolor="#0000FF")"},
        EmptyBoxCase{"DoesNotExpandWithAWidth", R"(expand="false" width="25" height="15" color="#FF0000")"},
        EmptyBoxCase{"Limits", R"(minwidth="30" maxwidth="70" minheight="12" maxheight="40" color="#FF0000"
                                   border="all" bordercolor="#000000")"},
        EmptyBoxCase{"CrossedLimits", R"(minwidth="80" maxwidth="20" height="10" color="#FF0000")"},
        EmptyBoxCase{"Margins", R"(height="20" margin="4" color="#FF0000" border="all" bordercolor="#000000"
                                    radius="6")"},
        EmptyBoxCase{"Aligned", R"(height="20" halign="center" valign="bottom" color="#FF0000")"},
        EmptyBoxCase{"Shadow", R"(width="40" height="20" color="#FF0000" shadow="true" radius="4")"},
        EmptyBoxCase{"Row", R"(color="#FF0000" border="all" bordercolor="#000000" layout="row")"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test
