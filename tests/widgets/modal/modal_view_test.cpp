// In-page windows in their page's window manager, as a user sees and handles them on a 1280x720
// screen: opening from an event string, the barrier, the frame's geometry, its buttons, drags and
// resizes, the tiles of minimized windows, and a page opened in a window.

#include "panel_fixture.h"

#include "views/surface_view.h"
#include "views/view_theme.h"
#include "widgets/modal/modal_model.h"
#include "widgets/draggable/draggable_view.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/modal/modal_view.h"
#include "widgets/tooltip/v2/tooltip_view.h"
#include "widgets/widget/non_visual_elements.h"
#include "views/interaction_views.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using Button = ModalView::Button;

// Finds windows by the id in the markup and drives them through event strings or pointer input.
// The model says what a window is, the manager view holds what is shown of it, and tests compare
// the two after a frame.
class ModalViewTest : public PanelTest {
protected:
    // Gives null for an element that is not a window, because of the dynamic_cast.
    ModalModel* window(const QString& id) const { return dynamic_cast<ModalModel*>(model(id)); }
    // Looks up the view of a window, which is null once the window is closed. It hides the
    // ViewTest function of the same name, which finds the view of an ordinary element and has to
    // be called with its qualifier in this fixture.
    ModalView* viewOf(const QString& id) const { return managerView()->windowView(window(id)); }
    // The windows in the manager's order, with the one in front at the back of the list. The plain
    // pointers serve for comparison and do not keep a window alive.
    std::vector<ModalModel*> listed() const {
        std::vector<ModalModel*> windows;
        for (const auto& listed : managerView()->manager()->windows())
            windows.push_back(listed.get());
        return windows;
    }
    /// Where a header button of a window lies in the window, at its centre.
    QPoint buttonOf(const QString& id, Button button) const {
        ModalView* view = viewOf(id);
        // buttonRect() is relative to the frame, while tap() takes positions in the test window,
        // so the frame's corner is added. The window must be shown, as its view is used unchecked.
        return view->geometry().topLeft() + view->buttonRect(button).center().toPoint();
    }
    // Opens a window as a page's event would, then runs a frame so that its view exists and has
    // its geometry. A failed assertion here leaves just this helper, and the calling test goes on.
    void open(const QString& id) {
        ASSERT_TRUE(run(id + QStringLiteral(".open()")));
        frame();
    }
};

TEST_F(ModalViewTest, AModalWindowOpensFromAnEventStringOverABarrierThatBlocksThePage) {
    ModalManagerView* manager = showPage(QStringLiteral(
        R"(<VYN><MODAL id="win" width="400" height="300" color="#FF0000"><BOX/></MODAL></VYN>)"));
    ASSERT_TRUE(manager && pageView());
    EXPECT_TRUE(listed().empty()) << "a window is not drawn where it stands";
    // Taken before the window opens, since the expected colour under the barrier is mixed from it
    // later.
    const QColor page = shot().pixelColor(10, 10);

    open(QStringLiteral("win"));
    ModalView* view = viewOf(QStringLiteral("win"));
    ASSERT_TRUE(view);
    // Centred: the content 400x300 in a frame 30 wider and 60 higher.
    EXPECT_EQ(view->geometry(), QRect(425, 195, 430, 360));
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(640, 390), QColor(Qt::red), 10)) << "the content";
    EXPECT_TRUE(near(image.pixelColor(450, 220), ViewTheme::color(QStringLiteral("surfacevariant")), 10))
        << "the header";
    // The barrier dims the page with the inverse surface at a quarter.
    QColor dimmed = ViewTheme::color(QStringLiteral("inversesurface"));
    const double a = 64.0 / 255.0;
    // Ordinary blending: each channel keeps 191/255 of the page and takes 64/255 of the barrier's
    // colour. The cast to int cuts off fractions, which the tolerance of 4 in the comparison
    // absorbs.
    dimmed =
        QColor(int(page.red() * (1 - a) + dimmed.red() * a), int(page.green() * (1 - a) + dimmed.green() * a),
               int(page.blue() * (1 - a) + dimmed.blue() * a));
    EXPECT_TRUE(near(image.pixelColor(10, 10), dimmed, 4)) << image.pixelColor(10, 10).name().toStdString();

    // A tap on the page lands on the barrier, which dismisses the window; the page sees nothing.
    PressCounter pagePresses(pageView());
    // Makes sure that the point is really covered by the barrier, which is a SurfaceView;
    // otherwise the tap would prove nothing about it.
    ASSERT_TRUE(dynamic_cast<SurfaceView*>(widgetAt({10, 10})));
    tap({10, 10});
    frame();
    EXPECT_EQ(pagePresses.presses, 0);
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(viewOf(QStringLiteral("win")));
    // The same tap once more, now with no barrier. It also shows that the counter works, so the
    // zero above was not the result of a counter that misses presses.
    tap({10, 10});
    EXPECT_EQ(pagePresses.presses, 1) << "without the window the page is reached";
}

TEST_F(ModalViewTest, AWindowWithoutAColourOfItsOwnShowsItsContentOnTheThemesSurface) {
    showPage(QStringLiteral(R"(<VYN><BOX color="#00FF00"/>
        <MODAL id="win" width="400" height="300" modal="false"><TEXT value="Over the page"/></MODAL></VYN>)"));
    // The window is not modal, so no barrier tints the page and its green can be compared directly
    // at (10, 10). The frame spans 425 to 854 across and 195 to 554 down, so (640, 500) lies low
    // in its content.
    open(QStringLiteral("win"));
    ModalView* view = viewOf(QStringLiteral("win"));
    ASSERT_TRUE(view);
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(640, 500), ViewTheme::color(QStringLiteral("surface")), 4))
        << "not the green page: " << image.pixelColor(640, 500).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(10, 10), QColor(Qt::green), 4)) << "the page beside the window";
}

// The attributes are inserted into the MODAL tag as they stand. Whether a barrier exists and
// whether the window survives the tap are separate results: a window that cannot be dismissed has
// the one and does the other.
struct BarrierCase {
    const char* name;
    const char* attributes;
    bool barrier;
    bool staysOpen;
};

class ModalBarrierTest : public ModalViewTest, public ::testing::WithParamInterface<BarrierCase> {};

TEST_P(ModalBarrierTest, ATapOnThePage) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="win" width="200" height="100" %1><BOX/></MODAL></VYN>)")
                 .arg(QString::fromUtf8(GetParam().attributes)));
    open(QStringLiteral("win"));
    PressCounter pagePresses(pageView());
    EXPECT_EQ(bool(managerView()->barrierOf(window(QStringLiteral("win")))), GetParam().barrier);
    tap({10, 10});
    frame();
    // The barrier and the page exclude each other as receivers of the tap: with a barrier the page
    // counts no press, without one it counts exactly one.
    EXPECT_EQ(pagePresses.presses, GetParam().barrier ? 0 : 1);
    EXPECT_EQ(listed().size(), GetParam().staysOpen ? 1u : 0u);
}

// NotModal keeps the default for dismissable and still stays open, because the tap that dismisses
// a window has to land on its barrier and there is none.
INSTANTIATE_TEST_SUITE_P(
    Flags, ModalBarrierTest,
    ::testing::Values(BarrierCase{"ModalAndDismissable", "", true, false},
                      BarrierCase{"NotDismissable", R"(dismissable="false")", true, true},
                      BarrierCase{"NotModal", R"(modal="false")", false, true},
                      // A window that is not visible blocks nothing, even when it cannot be dismissed.
                      BarrierCase{"Hidden", R"(visible="false" dismissable="false")", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is not dismissable, so the three taps leave it open and the same window can be
// switched from hidden to shown to not modal.
TEST_F(ModalViewTest, TheBarrierFollowsABoundVisibleAndModal) {
    showPage(QStringLiteral(
        R"(<VYN><MODAL id="win" width="200" height="100" visible="false" dismissable="false" modal="true"><BOX/></MODAL></VYN>)"));
    open(QStringLiteral("win"));
    PressCounter pagePresses(pageView());
    // Returns the presses of this tap alone, as the counter runs on through the whole test.
    const auto pressesAfterTap = [&] {
        const int before = pagePresses.presses;
        tap({10, 10});
        frame();
        return pagePresses.presses - before;
    };
    EXPECT_EQ(pressesAfterTap(), 1) << "a hidden window blocks nothing";
    ASSERT_TRUE(run(QStringLiteral("set('win.visible', true)")));
    // The barrier is looked up after a frame, which lets the changed attribute reach the view.
    frame();
    ASSERT_TRUE(window(QStringLiteral("win"))->visible());
    EXPECT_TRUE(managerView()->barrierOf(window(QStringLiteral("win"))));
    EXPECT_EQ(pressesAfterTap(), 0) << "shown, it blocks the page";
    ASSERT_TRUE(run(QStringLiteral("set('win.modal', false)")));
    frame();
    EXPECT_FALSE(managerView()->barrierOf(window(QStringLiteral("win"))));
    EXPECT_EQ(pressesAfterTap(), 1) << "no longer modal, it lets the page be reached";
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(ModalViewTest, AModalWindowTakesTheKeyboardFromTheFieldItCovers) {
    // The page contains INPUT elements, so their models and views are registered before showPage()
    // builds it.
    registerFormElements();
    registerFormViews();
    showPage(QStringLiteral(R"(<VYN><INPUT id="under" value=""/><MODAL id="win" width="300" height="100">
             <INPUT id="inside" value=""/></MODAL><MODAL id="loose" modal="false" width="300" height="100"/>
             </VYN>)"));
    // Qt gives keyboard focus to widgets of the active window, so without this setFocus() would
    // not make the field the receiver of the keys.
    QApplication::setActiveWindow(m_window.get());
    QWidget* under = editorOf(QStringLiteral("under"));
    ASSERT_TRUE(under);
    under->setFocus();
    type(QStringLiteral("ab"));
    // The starting point: the field does take keys while nothing covers it. Without this check the
    // unchanged text at the end could simply mean that typing does not work.
    ASSERT_EQ(under->property("text").toString(), QStringLiteral("ab"));

    // A window without a barrier leaves the page usable, the keyboard too.
    open(QStringLiteral("loose"));
    EXPECT_TRUE(under->hasFocus());
    // A window opened by a timer or a data source while the user types beneath it.
    open(QStringLiteral("win"));
    // No tap comes between opening and typing, so the window itself has to take the focus away
    // when it appears. The text must still be \"ab\" afterwards.
    type(QStringLiteral("cd"));
    EXPECT_EQ(under->property("text").toString(), QStringLiteral("ab")) << "keys reached the covered field";
}

TEST_F(ModalViewTest, TwoModalWindowsEachBehindItsOwnBarrier) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="one" width="200" height="100"/>
                                  <MODAL id="two" width="100" height="50"/></VYN>)"));
    open(QStringLiteral("one"));
    open(QStringLiteral("two"));
    // The second window's barrier covers the first window.
    const QPoint onFirst = viewOf(QStringLiteral("one"))->geometry().topLeft() + QPoint(5, 5);
    EXPECT_EQ(widgetAt(onFirst), managerView()->barrierOf(window(QStringLiteral("two"))));
    tap(onFirst);
    frame();
    // One tap dismisses one window: the barrier of the upper one takes it, and the lower window
    // stays open although it was under the pointer.
    EXPECT_EQ(listed(), std::vector<ModalModel*>{window(QStringLiteral("one"))});
}

// The size attributes of a window with the frame expected on the screen. The rectangle is the
// whole frame, which is 30 wider and 60 higher than the content.
struct GeometryCase {
    const char* name;
    const char* size;
    QRect frame;
    bool atMaxWidth;
    bool maximized;
};

class ModalGeometryViewTest : public ModalViewTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ModalGeometryViewTest, PlacesTheFrameOnTheScreen) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="win" %1><BOX width="200" height="100"/></MODAL></VYN>)")
                 .arg(QString::fromUtf8(GetParam().size)));
    open(QStringLiteral("win"));
    // One frame more than open() already runs, so that a window without a size can be measured
    // from its content and placed.
    frame();
    ModalView* view = viewOf(QStringLiteral("win"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), GetParam().frame);
    EXPECT_EQ(view->windowGeometry().atMaxWidth, GetParam().atMaxWidth);
    EXPECT_EQ(view->windowGeometry().maximized(), GetParam().maximized);
}

// Wide is cut to a content of 1220, so left is (1280 - 1220 - 30) / 2 = 15. Huge is also cut to
// 660 high, with top at (720 - 660 - 30) / 2 = 15. Measured has a content of 202x102, which gives
// a frame of 232x162 at (524, 294).
INSTANTIATE_TEST_SUITE_P(
    Screen1280x720, ModalGeometryViewTest,
    ::testing::Values(
        GeometryCase{"Given", R"(width="400" height="300")", {425, 195, 430, 360}, false, false},
        GeometryCase{"Wide", R"(width="2000" height="300")", {15, 195, 1250, 360}, true, false},
        GeometryCase{"Huge", R"(width="2000" height="1000")", {15, 15, 1250, 720}, true, true},
        // Measured: the box and the content's 1-pixel frame on each side.
        GeometryCase{"Measured", "", {524, 294, 232, 162}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModalViewTest, TheHeaderButtonsFollowTheFlags) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="modal" width="200" height="100"/>
                                  <MODAL id="free" modal="false" width="200" height="100"/>
                                  <MODAL id="fixed" closable="false" modal="false" width="200" height="100"/></VYN>)"));
    // The order of opening counts. All three windows have the same size and centre, so the last
    // one, \"free\", covers the others and its close button can be tapped.
    for (const QString id : {QStringLiteral("modal"), QStringLiteral("fixed"), QStringLiteral("free")})
        open(id);
    const auto shown = [&](const QString& id) {
        ModalView* view = viewOf(id);
        return std::vector<bool>{view->buttonShown(Button::minimize), view->buttonShown(Button::maximize),
                                 view->buttonShown(Button::close)};
    };
    // A modal window offers just the close button. With closable set to false all three buttons
    // go, even though the window is not modal.
    EXPECT_EQ(shown(QStringLiteral("modal")), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(shown(QStringLiteral("free")), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(shown(QStringLiteral("fixed")), (std::vector<bool>{false, false, false}));
    // A binding to the element's "closeable" reads the "closable" attribute.
    EXPECT_FALSE(window(QStringLiteral("fixed"))->closeable());
    ModalView* fixed = viewOf(QStringLiteral("fixed"));
    // Called directly, as there is no button to tap. The handlers themselves have to respect the
    // flag, not merely the drawing of the header.
    fixed->onMinimize();
    fixed->onMaximizeWindow();
    frame();
    EXPECT_EQ(fixed->shown(), ModalView::Shown::frame) << "a window without buttons ignores the requests";
    EXPECT_FALSE(fixed->windowGeometry().maximized());
    // The event string runs without an error, yet the window stays listed: the refusal is not
    // reported as a failure of the script.
    ASSERT_TRUE(run(QStringLiteral("fixed.close()")));
    frame();
    EXPECT_EQ(listed().size(), 3u) << "a window that is not closeable stays";

    // The close button of the window on top closes it.
    tap(buttonOf(QStringLiteral("free"), Button::close));
    frame();
    EXPECT_EQ(listed(),
              (std::vector<ModalModel*>{window(QStringLiteral("modal")), window(QStringLiteral("fixed"))}));
}

TEST_F(ModalViewTest, MaximizeAndRestoreByTheButton) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="win" modal="false" width="400" height="300"/></VYN>)"));
    open(QStringLiteral("win"));
    // The same button maximizes and restores. Its position is asked for again before the second
    // tap, because it moves with the frame when that grows to 1250x720.
    tap(buttonOf(QStringLiteral("win"), Button::maximize));
    frame();
    ModalView* view = viewOf(QStringLiteral("win"));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1250, 720));
    EXPECT_TRUE(view->windowGeometry().maximized());
    tap(buttonOf(QStringLiteral("win"), Button::maximize));
    frame();
    EXPECT_EQ(view->geometry(), QRect(425, 195, 430, 360));
}

TEST_F(ModalViewTest, DraggingResizingAndTheDoubleTap) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="win" width="400" height="300"/></VYN>)"));
    open(QStringLiteral("win"));
    ModalView* view = viewOf(QStringLiteral("win"));
    // Dragged by its header.
    press({525, 225});
    moveTo({545, 235});
    moveTo({575, 255});
    release({575, 255});
    frame();
    EXPECT_EQ(view->geometry(), QRect(475, 225, 430, 360));
    // A modal window stops at the screen's left edge.
    press({525, 255});
    moveTo({0, 255});
    release({0, 255});
    frame();
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 225));

    // The bottom-right corner handle grows the content.
    const QPoint corner = view->geometry().bottomRight() - QPoint(10, 10);
    press(corner);
    moveTo(corner + QPoint(30, 20));
    release(corner + QPoint(30, 20));
    frame();
    EXPECT_EQ(view->geometry(), QRect(0, 225, 460, 380));

    // A double tap returns to where the window first stood, a second one to where it was left.
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, {100, 300});
    frame();
    EXPECT_EQ(view->geometry(), QRect(425, 195, 430, 360));
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, {600, 350});
    frame();
    EXPECT_EQ(view->geometry(), QRect(0, 225, 460, 380));
}

TEST_F(ModalViewTest, ThreeMinimizedWindowsTakeSlotsAndARestoredOneFreesItsSlot) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="a" modal="false" width="200" height="100"/>
                                  <MODAL id="b" modal="false" width="200" height="100"/>
                                  <MODAL id="c" modal="false" width="200" height="100"/>
                                  <MODAL id="d" modal="false" width="200" height="100"/></VYN>)"));
    // All windows have the same size and lie exactly over each other, so just the top one's button
    // can be reached. That is why they are minimized in the reverse order of opening.
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        open(id);
    // The top window is minimized each time by its button: c, then b, then a.
    for (const QString id : {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}) {
        tap(buttonOf(id, Button::minimize));
        frame();
    }
    const auto slotOf = [&](const QString& id) { return viewOf(id)->slot(); };
    // Slots are given in the order of minimizing, not of opening: c was first and gets slot 0.
    EXPECT_EQ(slotOf(QStringLiteral("c")), 0);
    EXPECT_EQ(slotOf(QStringLiteral("b")), 1);
    EXPECT_EQ(slotOf(QStringLiteral("a")), 2);
    // Tiles stand side by side along the bottom.
    EXPECT_EQ(viewOf(QStringLiteral("c"))->geometry(), QRect(10, 658, 102, 52));
    EXPECT_EQ(viewOf(QStringLiteral("b"))->geometry(), QRect(120, 658, 102, 52));
    EXPECT_EQ(viewOf(QStringLiteral("a"))->geometry(), QRect(230, 658, 102, 52));

    // A tap on b's tile restores it and frees slot 1; the next window minimized takes that slot.
    tap({170, 680});
    frame();
    EXPECT_EQ(viewOf(QStringLiteral("b"))->shown(), ModalView::Shown::frame);
    EXPECT_EQ(listed().back(), window(QStringLiteral("b"))) << "restored to the front";
    const auto& parking = managerView()->manager()->parkingSlots();
    // A freed slot stays in the list as a null entry instead of being removed. Otherwise a, in
    // slot 2, would move up and its tile would jump.
    ASSERT_EQ(parking.size(), 3u);
    EXPECT_EQ(parking[1], nullptr);
    open(QStringLiteral("d"));
    tap(buttonOf(QStringLiteral("d"), Button::minimize));
    frame();
    EXPECT_EQ(slotOf(QStringLiteral("d")), 1);
    // Still three entries: d filled the gap and no fourth slot was added.
    EXPECT_EQ(parking.size(), 3u);
}

TEST_F(ModalViewTest, APointerDownBringsAWindowToTheFront) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="a" modal="false" width="300" height="200"/>
                                  <MODAL id="b" modal="false" width="100" height="100"/></VYN>)"));
    open(QStringLiteral("a"));
    open(QStringLiteral("b"));
    // Window a has its frame at (475, 245) and b at (575, 295), so (535, 345) is to the left of b.
    // A point where they overlap would press b, which is in front already.
    const QPoint onlyA = viewOf(QStringLiteral("a"))->geometry().topLeft() + QPoint(60, 100);
    press(onlyA);
    release(onlyA);
    frame();
    EXPECT_EQ(listed().back(), window(QStringLiteral("a")));
}

TEST_F(ModalViewTest, AWindowOpenedTwiceIsListedOnceAndReopensFromTheModelsValues) {
    showPage(QStringLiteral(R"(<VYN><MODAL id="win" modal="false" width="200" height="100"/></VYN>)"));
    open(QStringLiteral("win"));
    // The window is already shown, so the size given here does not change its view, which keeps
    // 200 + 30 by 100 + 60.
    ASSERT_TRUE(run(QStringLiteral("win.open(300, 150)")));
    frame();
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(viewOf(QStringLiteral("win"))->geometry().size(), QSize(230, 160))
        << "a shown window keeps its size";
    // Moved, closed and opened again: centred at the model's size.
    viewOf(QStringLiteral("win"))->onDrag(100, 100);
    ASSERT_TRUE(run(QStringLiteral("win.close()")));
    frame();
    EXPECT_TRUE(listed().empty());
    ASSERT_TRUE(run(QStringLiteral("win.open(300, 150, '')")));
    frame();
    // Neither the drag nor the old size survives the closing: left is (1280 - 300 - 30) / 2 = 475
    // and top is (720 - 150 - 30) / 2 = 270, around a content of 300x150.
    EXPECT_EQ(viewOf(QStringLiteral("win"))->geometry(), QRect(475, 270, 330, 210));
    EXPECT_TRUE(window(QStringLiteral("win"))->resizeable()) << "an empty argument reads as true";
}

TEST_F(ModalViewTest, APageOpensInAWindowOfTheCallingPageAndGoesWithIt) {
    showPage(QStringLiteral(R"(<VYN><COLUMN><ROW><BOX id="deep"/></ROW></COLUMN></VYN>)"));
    // The test keeps its own shared pointer to the inner page, so that disposed() can still be
    // asked after the window is gone.
    auto inner = std::make_shared<FrameworkModel>(pageModel());
    inner->deserialize(parse(QStringLiteral(R"(<VYN><BOX id="innerbox" color="#00FF00"/></VYN>)")));
    // The nearest page above the caller takes the window, however deep the caller stands.
    ASSERT_TRUE(ModalManagerModel::openPage(*model(QStringLiteral("deep")), inner, QStringLiteral("300"),
                                            QStringLiteral("200")));
    frame();
    frame();
    ASSERT_EQ(listed().size(), 1u);
    ModalModel* win = listed().front();
    EXPECT_FALSE(win->modal());
    EXPECT_FALSE(managerView()->barrierOf(win)) << "the page beneath stays usable";
    ModalView* view = managerView()->windowView(win);
    ASSERT_TRUE(view);
    // A content of 300x200 makes a frame of 330x260, centred at (1280 - 330) / 2 = 475 and (720 -
    // 200 - 30) / 2 = 245.
    EXPECT_EQ(view->geometry(), QRect(475, 245, 330, 260));
    EXPECT_TRUE(near(shot().pixelColor(640, 380), QColor(Qt::green), 10)) << "the page shows in the window";

    // The window was made by openPage() and has no id in the markup, so buttonOf() cannot find it
    // and the position is worked out from the view.
    tap(view->geometry().topLeft() + view->buttonRect(Button::close).center().toPoint());
    frame();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(inner->disposed()) << "the page goes with its window";
}

// The size of the box that the loaded page consists of. The window gets no size of its own, so
// this box decides it.
struct LoadingPageCase {
    const char* name;
    int width;
    int height;
};

class PageLoadingInAWindowTest : public ModalViewTest,
                                 public ::testing::WithParamInterface<LoadingPageCase> {};

// A page opened in a window without a size shows its busy ring while its template loads; the window takes
// the size the loaded page takes when it is there at once, also when that is exactly the ring's size.
TEST_P(PageLoadingInAWindowTest, TheWindowTakesTheSizeOfTheLoadedPage) {
    showPage(QStringLiteral(R"(<VYN><BOX id="caller"/></VYN>)"));
    const QString markup = QStringLiteral(R"(<VYN><BOX width="%1" height="%2" color="#00FF00"/></VYN>)")
                               .arg(GetParam().width)
                               .arg(GetParam().height);
    // Opens a page in a window and returns the final frame. With loaded set, the content is there
    // before the window opens; otherwise the window opens first and the same markup arrives two
    // frames later. Everything else is equal, so the two results can be compared directly.
    const auto openInWindow = [&](bool loaded) {
        auto inner = std::make_shared<FrameworkModel>(pageModel());
        if (loaded)
            inner->deserialize(parse(markup));
        EXPECT_TRUE(ModalManagerModel::openPage(*model(QStringLiteral("caller")), inner, {}, {}));
        frame();
        frame();
        if (!loaded) {
            // Confirms that the page is still without content at this point, so that the window
            // really has to change when the markup arrives.
            EXPECT_FALSE(inner->initialized());
            inner->deserialize(parse(markup));
            frame();
            frame();
        }
        ModalView* view = managerView()->windowView(listed().front());
        // A missing view gives an empty rectangle, which makes the comparison fail instead of
        // crashing the test.
        return view ? view->geometry() : QRect();
    };
    const QRect loadedAtOnce = openInWindow(true);
    // On top of the frame's 30 and 60 comes the content's border of 1 pixel on each side, hence 32
    // and 62. A box of 110x110 gives 142x172.
    ASSERT_EQ(loadedAtOnce.size(), QSize(GetParam().width + 32, GetParam().height + 62));
    // The first window has to go before the second run, because the lambda takes the front of the
    // list as the window it has opened.
    managerView()->manager()->remove(listed().front());
    frame();
    ASSERT_TRUE(listed().empty());

    const QRect loadedLater = openInWindow(false);
    // The whole rectangle is compared, so the window must also be centred anew for its final size
    // and not just grow from where it stood around the ring.
    EXPECT_EQ(loadedLater, loadedAtOnce);
    // Probed near the far corner, which shows green when the page fills the window to its end.
    EXPECT_TRUE(near(shot().pixelColor(loadedLater.bottomRight() - QPoint(20, 20)), QColor(Qt::green), 10))
        << "the page shows whole in the window";
}

// The second case is the delicate one: the size does not change when the page replaces the ring,
// so a window that waits for a change of size would miss the arrival of the page.
INSTANTIATE_TEST_SUITE_P(Pages, PageLoadingInAWindowTest,
                         ::testing::Values(LoadingPageCase{"LargerThanTheRing", 300, 200},
                                           LoadingPageCase{"AsLargeAsTheRing", 110, 110}),
                         CaseNames());

TEST_F(ModalViewTest, ClosingAPageShownInAWindowTakesTheWindowsItOpenedAlong) {
    showPage(QStringLiteral(R"(<VYN><BOX id="caller"/></VYN>)"));
    auto inner = std::make_shared<FrameworkModel>(pageModel());
    inner->deserialize(parse(QStringLiteral(
        R"(<VYN><MODAL id="innerwin" modal="false" width="200" height="100" color="#FF0000"/></VYN>)")));
    ASSERT_TRUE(ModalManagerModel::openPage(*model(QStringLiteral("caller")), inner, QStringLiteral("100"),
                                            QStringLiteral("100")));
    frame();
    ModalModel* pageWindow = listed().front();
    // The page in the window opens a window of its own: it lands in the manager of the outer page.
    ASSERT_TRUE(run(QStringLiteral("innerwin.open()"), inner.get()));
    frame();
    ASSERT_EQ(listed().size(), 2u);
    ModalView* innerView = managerView()->windowView(listed().back());
    ASSERT_TRUE(innerView);
    // Both windows open in the middle. Moving this one 400 to the left uncovers the close button
    // of the page's window and gives its red content a place of its own on the screen.
    innerView->onDrag(-400, 0);
    frame();
    // Kept as a point, since the view is gone by the time the same place is checked again.
    const QPoint content = innerView->geometry().center();
    // Without this check the missing red at the end would prove nothing.
    ASSERT_TRUE(near(shot().pixelColor(content), QColor(Qt::red), 10));

    ModalView* pageView = managerView()->windowView(pageWindow);
    // Just the window holding the page is closed by hand. The other one has to follow because its
    // owner, the inner page, is disposed.
    tap(pageView->geometry().topLeft() + pageView->buttonRect(Button::close).center().toPoint());
    frame();
    EXPECT_TRUE(inner->disposed());
    EXPECT_TRUE(listed().empty()) << "the window of the closed page stayed listed";
    EXPECT_FALSE(near(shot().pixelColor(content), QColor(Qt::red), 10))
        << "the window of the closed page stayed on screen";
}

TEST_F(ModalViewTest, LeavingThePageTakesItsWindowsAlong) {
    showPage(QStringLiteral(R"(<VYN><BOX id="caller"/><MODAL id="win" width="200" height="100"/></VYN>)"));
    open(QStringLiteral("win"));
    auto inner = std::make_shared<FrameworkModel>(pageModel());
    inner->deserialize(parse(QStringLiteral("<VYN/>")));
    ASSERT_TRUE(ModalManagerModel::openPage(*model(QStringLiteral("caller")), inner, {}, {}));
    frame();
    ASSERT_EQ(listed().size(), 2u);
    // A shared pointer keeps the window's model alive when its page goes, so its state can still
    // be read afterwards.
    const WidgetModel::Ptr win = window(QStringLiteral("win"))->shared_from_this();
    // The page view goes (the page left the stack): the page, its windows and the page shown in one.
    m_window.reset();
    EXPECT_TRUE(inner->disposed());
    EXPECT_TRUE(win->isDisposed());
    EXPECT_TRUE(pageModel()->disposed());
}

TEST_F(ModalViewTest, TheContentOfAWindowShowsItsTooltipsAndDraggedPicturesAboveTheWindow) {
    registerNonVisualElements();
    registerInteractionElements();
    registerInteractionViews();
    showPage(QStringLiteral(R"x(<VYN><MODAL id="win" width="400" height="300" color="#FFFFFF"><COLUMN>
        <BOX id="host" width="60" height="30" color="#0000FF">
          <TOOLTIP openMethod="tap" position="bottomcenter" color="#FF0000"><BOX width="80" height="40"/></TOOLTIP>
        </BOX>
        <BOX height="80"/>
        <DRAG id="card"><BOX id="face" width="40" height="40" color="#00FF00"/></DRAG>
        </COLUMN></MODAL></VYN>)x"));
    open(QStringLiteral("win"));
    // The bubble is measured after a frame.
    frame();
    frame();
    // Finds an element's view by id and gives its rectangle in the test window, where taps and
    // screenshots are measured. The ViewTest function is named in full because this fixture's
    // viewOf() finds windows. An element without a view gives an empty rectangle.
    const auto rectIn = [&](const QString& id) {
        WidgetView* view = ViewTest::viewOf(model(id));
        return view ? QRect(view->mapTo(m_window.get(), QPoint()), view->size()) : QRect();
    };
    const QRect host = rectIn(QStringLiteral("host"));
    ASSERT_FALSE(host.isEmpty());
    tap(host.center());
    frame();
    // The tooltip's view is the parent widget of its host's view, so it is reached from the host.
    auto* tooltip =
        dynamic_cast<TooltipView*>(ViewTest::viewOf(model(QStringLiteral("host")))->parentWidget());
    ASSERT_TRUE(tooltip);
    WidgetView* bubble = tooltip->bubbleView();
    ASSERT_TRUE(bubble) << "a tap on the host opens its bubble";
    // Mapped into the test window's coordinates like the host's rectangle; the two could not be
    // compared otherwise.
    const QRect shown(bubble->mapTo(m_window.get(), QPoint()), bubble->size());
    EXPECT_GT(shown.top(), host.bottom()) << "below the host";
    EXPECT_TRUE(near(shot().pixelColor(shown.center()), QColor(Qt::red), 10)) << "drawn above the window";
    tap(host.center());
    frame();

    const QPoint from = rectIn(QStringLiteral("face")).center();
    // The drag begins with a small move on the green face and then jumps to (700, 400). That point
    // is inside the window's frame, so the green seen there shows that the picture is drawn over
    // the window's white content.
    press(from);
    moveTo(from + QPoint(5, 5));
    const QPoint to(700, 400);
    moveTo(to);
    frame();
    auto* card = dynamic_cast<DraggableView*>(ViewTest::viewOf(model(QStringLiteral("card"))));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isDragging()) << "the element is picked up";
    EXPECT_TRUE(card->picture());
    EXPECT_TRUE(near(shot().pixelColor(to), QColor(Qt::green), 10)) << "its picture follows the pointer";
    release(to);
    frame();
    // The release has to end the drag, even though the page has no element that would take the
    // card.
    EXPECT_FALSE(card->isDragging());
}

TEST_F(ModalViewTest, AMinimizedWindowsTileShowsItsContentLive) {
    registerNonVisualElements();
    // The box takes its colour from a variable outside the window, so the content can be changed
    // while the window is just a tile.
    showPage(QStringLiteral(R"(<VYN><VARIABLE id="shade" value="#FF0000"/>
        <MODAL id="a" modal="false" width="200" height="100"><BOX color="{shade.value}"/></MODAL></VYN>)"));
    open(QStringLiteral("a"));
    tap(buttonOf(QStringLiteral("a"), Button::minimize));
    frame();
    ModalView* view = viewOf(QStringLiteral("a"));
    ASSERT_EQ(view->shown(), ModalView::Shown::tile);
    // Looks for one pixel of the colour anywhere in the tile. The 8 pixels along each edge are
    // left out to skip the tile's border, which leaves 86x36 of its 102x52. The tolerance of 30
    // allows for colours mixed by the scaling.
    const auto tileHas = [&](const QColor& colour) {
        const QImage image = shot();
        const QRect tile = view->geometry().adjusted(8, 8, -8, -8);
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                if (near(image.pixelColor(x, y), colour, 30))
                    return true;
        return false;
    };
    EXPECT_TRUE(tileHas(Qt::red)) << "the content, scaled into the tile";
    ASSERT_TRUE(run(QStringLiteral("set('shade.value', '#0000FF')")));
    frame();
    frame();
    EXPECT_TRUE(tileHas(Qt::blue)) << "a change of the content shows in the tile";
    // The old colour must be gone altogether, which shows that the tile was drawn anew rather than
    // partly updated.
    EXPECT_FALSE(tileHas(Qt::red));
    // The content takes no press while it is a tile: a tap restores the window.
    tap(view->geometry().center());
    frame();
    EXPECT_EQ(view->shown(), ModalView::Shown::frame);
    // The frame is back at 230x160 and the point 15 below its middle lies in the content, clear of
    // the header. It is blue, so the change made while minimized has lasted.
    EXPECT_TRUE(near(shot().pixelColor(view->geometry().center() + QPoint(0, 15)), QColor(Qt::blue), 10))
        << "restored at full size";
}

} // namespace
} // namespace vyn::test
