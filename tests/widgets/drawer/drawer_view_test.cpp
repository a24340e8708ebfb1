// A page's edge drawers as a user sees and handles them: opened by events, methods and drags from the
// edge, closed by the back button, a tap beside the sheet, a drag on the sheet or a resize, one side
// waiting for the other, sliding on a controlled animation clock.

#include "widgets/modal/panel_fixture.h"

#include "event/event_manager.h"
#include "views/surface_view.h"
#include "widgets/drawer/drawer_view.h"

namespace vyn::test {
namespace {

using P = DrawerPositions;

const QString kPage = QStringLiteral(R"(<VYN>
    <BOX id="content" color="#FFFFFF"/>
    <DRAWER side="left" id="menu" size="300" handle="true" color="#0000FF"><BOX/></DRAWER>
    <DRAWER side="right" id="tray" size="200" color="#00FF00"/>
</VYN>)");

class DrawerViewTest : public PanelTest {
protected:
    DrawerView* showDrawers(const QString& markup = kPage, QSize size = QSize(1000, 600)) {
        showPage(markup, size);
        return pageView() ? pageView()->drawerView() : nullptr;
    }
    /// Lets the slides run to their end and the drawer settle.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            animations.advance(250);
            frame();
        }
        clock.advance(100);
        frame();
    }
    QRect sheetOf(DrawerView* view, P side) const { return view->sheet(side)->geometry(); }

    FakeClock clock;
    AnimationClock animations;
};

TEST_F(DrawerViewTest, AnOpenEventOpensASideAndTheBackButtonClosesItWithoutLeaving) {
    DrawerView* drawers = showDrawers();
    ASSERT_TRUE(drawers);
    EXPECT_EQ(sheetOf(drawers, P::left), QRect(-1000, 0, 1000, 600)) << "parked left of the page";
    EXPECT_EQ(drawers->handle(P::left)->geometry(), QRect(6, 275, 4, 50));
    EXPECT_FALSE(drawers->handle(P::right)) << "no handle unless asked";

    // A listener after the drawer's hears no open event the drawer took.
    int reached = 0;
    pageModel()->registerEventListener(EventTypes::open, {this, QStringLiteral("after")},
                                       [&](const EventPtr&) { ++reached; });
    ASSERT_TRUE(run(QStringLiteral("open('menu')")));
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(drawers->state().openSide, P::left);
    frame();
    animations.advance(160);
    frame();
    const double halfway = drawers->shownOffset(P::left).value_or(0);
    EXPECT_GT(halfway, 700);
    EXPECT_LT(halfway, 1000);
    settle();
    EXPECT_EQ(sheetOf(drawers, P::left), QRect(0, 0, 300, 600));
    EXPECT_EQ(drawers->handle(P::left)->geometry(), QRect(306, 275, 4, 50));
    EXPECT_TRUE(near(shot().pixelColor(150, 300), QColor(Qt::blue), 10));
    EXPECT_FALSE(drawers->state().animating);

    // Back: the drawer closes, the page stays.
    EXPECT_FALSE(drawers->preventPop());
    settle();
    EXPECT_FALSE(drawers->state().openSide);
    EXPECT_EQ(sheetOf(drawers, P::left).right(), -1);
    EXPECT_TRUE(near(shot().pixelColor(150, 300), QColor(Qt::white), 10));
    EXPECT_TRUE(drawers->preventPop()) << "with every side shut the page may go";
    pageModel()->removeEventListener(EventTypes::open, {this, QStringLiteral("after")});
}

TEST_F(DrawerViewTest, MethodsAndTheCloseEventNameTheSide) {
    DrawerView* drawers = showDrawers();
    ASSERT_TRUE(run(QStringLiteral("menu.open()")));
    settle();
    EXPECT_EQ(drawers->state().openSide, P::left);
    int closes = 0;
    pageModel()->registerEventListener(EventTypes::close, {this, QStringLiteral("after")},
                                       [&](const EventPtr&) { ++closes; });
    ASSERT_TRUE(run(QStringLiteral("close('menu')")));
    EXPECT_EQ(closes, 0) << "the page does not close";
    settle();
    EXPECT_FALSE(drawers->state().openSide);
    pageModel()->removeEventListener(EventTypes::close, {this, QStringLiteral("after")});
}

TEST_F(DrawerViewTest, ASecondSideWaitsForTheFirstToClose) {
    DrawerView* drawers = showDrawers();
    drawers->openDrawer(QStringLiteral("left"));
    settle();
    drawers->openDrawer(QStringLiteral("right"));
    frame();
    animations.advance(200);
    frame();
    EXPECT_GT(drawers->shownOffset(P::left).value_or(0), 700) << "the left sheet slides back";
    EXPECT_EQ(drawers->shownOffset(P::right), 1000) << "the right one waits";
    EXPECT_EQ(drawers->state().openSide, P::left);
    settle();
    EXPECT_EQ(drawers->state().openSide, P::right);
    EXPECT_EQ(sheetOf(drawers, P::right), QRect(800, 0, 200, 600));
    EXPECT_EQ(sheetOf(drawers, P::left).right(), -1);
    EXPECT_TRUE(near(shot().pixelColor(900, 300), QColor(Qt::green), 10));
}

TEST_F(DrawerViewTest, OpeningASideWhileItClosesTakesTheCloseBack) {
    DrawerView* drawers = showDrawers();
    drawers->openDrawer(QStringLiteral("left"));
    settle();
    drawers->closeDrawer(QStringLiteral("left"));
    frame();
    animations.advance(100);
    drawers->openDrawer(QStringLiteral("left"));
    settle();
    EXPECT_EQ(drawers->state().openSide, P::left) << "it stays open once it is back";
    EXPECT_EQ(sheetOf(drawers, P::left), QRect(0, 0, 300, 600));
    // Closing a side that is not out changes nothing.
    drawers->closeDrawer(QStringLiteral("right"));
    settle();
    EXPECT_EQ(drawers->state().openSide, P::left);
}

TEST_F(DrawerViewTest, ATapBesideTheSheetClosesItATapOnItDoesNot) {
    DrawerView* drawers = showDrawers();
    drawers->openDrawer(QStringLiteral("left"));
    settle();
    tap({150, 300});
    settle();
    EXPECT_EQ(drawers->state().openSide, P::left);
    ASSERT_EQ(widgetAt({600, 300}), drawers->tapTarget());
    tap({600, 300});
    settle();
    EXPECT_FALSE(drawers->state().openSide);
    EXPECT_FALSE(drawers->tapTarget()) << "the page is reached again";
}

TEST_F(DrawerViewTest, ResizingTheWindowClosesAnOpenSide) {
    DrawerView* drawers = showDrawers();
    drawers->openDrawer(QStringLiteral("left"));
    settle();
    m_window->resize(900, 600);
    frame();
    frame();
    EXPECT_TRUE(drawers->state().closing);
    settle();
    EXPECT_FALSE(drawers->state().openSide);
}

TEST_F(DrawerViewTest, DragsFromThePageEdgeAndOnTheSheet) {
    DrawerView* drawers = showDrawers();
    // A vertical drag near the left edge opens nothing.
    press({20, 300});
    moveTo({20, 400});
    release({20, 400});
    frame();
    EXPECT_FALSE(drawers->state().openSide);

    // From the left edge the sheet's inner edge follows the pointer, never further than fully open.
    press({20, 300});
    moveTo({150, 300});
    frame();
    EXPECT_EQ(drawers->state().openSide, P::left);
    EXPECT_EQ(sheetOf(drawers, P::left).right(), 149);
    moveTo({320, 300});
    frame();
    EXPECT_EQ(sheetOf(drawers, P::left), QRect(0, 0, 300, 600));
    // Released after a rest: more than 60 px are out, so it stays open.
    release({320, 300}, 100);
    settle();
    EXPECT_EQ(drawers->state().openSide, P::left);

    // A quick drag to the left on the sheet pushes it back.
    press({280, 300});
    moveTo({240, 300});
    moveTo({200, 300});
    release({200, 300});
    frame();
    EXPECT_FALSE(drawers->state().openSide);
    settle();
    EXPECT_EQ(sheetOf(drawers, P::left).right(), -1);
}

TEST_F(DrawerViewTest, APageWithoutDrawersHasNoLayer) {
    showPage(QStringLiteral(R"(<VYN><BOX/></VYN>)"), QSize(400, 300));
    ASSERT_TRUE(pageView());
    EXPECT_FALSE(pageView()->drawerView());
    EXPECT_TRUE(pageView()->body());
}

TEST_F(DrawerViewTest, ASideWithoutSizeCoversThePage) {
    DrawerView* drawers = showDrawers(
        QStringLiteral(R"(<VYN><DRAWER side="top" id="all" color="#FF0000"/></VYN>)"), QSize(400, 300));
    ASSERT_TRUE(run(QStringLiteral("open('all')")));
    settle();
    EXPECT_EQ(sheetOf(drawers, P::top), QRect(0, 0, 400, 300));
    EXPECT_TRUE(near(shot().pixelColor(200, 290), QColor(Qt::red), 10));
}

} // namespace
} // namespace vyn::test
