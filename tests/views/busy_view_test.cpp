// The busy indicator: its model's attributes and what its view draws.

#include "view_fixture.h"

#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/modal/panel_fixture.h"

#include "layout/screen_size.h"
#include "observable/observables/boolean_observable.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "support/case_names.h"
#include "support/fake_clock.h"
#include "views/view_theme.h"
#include "widgets/button/button_view.h"

#include <QPainter>
#include <QTest>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Builds BUSY elements from markup, or once straight from a model, lays them out in a window of
// known size and compares the ring, the barrier and the rendered pixels with numbers worked out by
// hand. The first fixture covers the indicator on its own: ring size, colour, children, defaults
// and an observed flag. The page fixture further down puts it on a whole page, where scripts
// switch it through variables and the checks turn to who gets keys and presses. State changes
// reach the view by way of a frame, so tests run or wait for one before looking.
class BusyViewTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        registerBusyElement();
    }
};

// The expected values fit one pattern: side is the size plus 10 and stroke a tenth of the size, so
// 40 gives 50 and 4. A size of 5 comes out as 10 would, 20 and 1. The percentage row is taken from
// the window's width: half of 400 is 200, giving 210 and 20. Text that is no number gives the same
// ring as no size at all.
struct RingCase {
    const char* name;
    const char* attributes;
    QSize window;
    double side;
    double stroke;
};

class BusyRingTest : public BusyViewTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(BusyRingTest, DrawsTheRingAtItsSize) {
    // The case's attributes are spliced into the tag beside visible="true", without which there
    // would be no ring to measure.
    auto* view = show<BusyView>(
        QStringLiteral(R"(<BUSY visible="true" %1/>)").arg(QString::fromUtf8(GetParam().attributes)),
        GetParam().window);
    ASSERT_TRUE(view);
    const auto ring = view->ringRect();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), QSizeF(GetParam().side, GetParam().side));
    EXPECT_EQ(view->ringStroke(), GetParam().stroke);
    // Centred in the space it has.
    EXPECT_EQ(ring->center(), QRectF(QPointF(), GetParam().window).center());
}

INSTANTIATE_TEST_SUITE_P(Sizes, BusyRingTest,
                         ::testing::Values(RingCase{"Default", "", QSize(300, 300), 110, 10},
                                           RingCase{"Small", R"(size="5")", QSize(300, 300), 20, 1},
                                           RingCase{"Given", R"(size="40")", QSize(300, 300), 50, 4},
                                           RingCase{"Percentage", R"(size="50%")", QSize(400, 300), 210, 20},
                                           RingCase{"NotANumber", R"(size="big")", QSize(300, 300), 110, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusyViewTest, DrawsNothingUntilVisibleAndThenTheRingInTheThemeColour) {
    auto* hidden = show<BusyView>(QStringLiteral(R"(<BUSY modal="true"/>)"), QSize(200, 200));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->ringRect());
    EXPECT_FALSE(hidden->barrierRect());
    // While hidden, the view lets the mouse through to what lies beneath, even though it is
    // declared modal.
    EXPECT_TRUE(hidden->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A barrier would tint the centre, so a clear pixel there shows that none was painted. The
    // ring is checked through ringRect(), since its middle is clear even when it shows.
    EXPECT_EQ(shot().pixelColor(100, 100).alpha(), 0);

    auto* view = show<BusyView>(QStringLiteral(R"(<BUSY visible="true"/>)"), QSize(200, 200));
    ASSERT_TRUE(view);
    QColor expected(0xD0, 0xBC, 0xFF);
    expected.setAlphaF(0.9f);
    EXPECT_EQ(view->ringColor(), expected);
    const QImage image = shot();
    int ink = 0;
    // The 110 wide ring leaves (200 - 110) / 2 = 45 pixels on each side, so 45 to 154 is its
    // square. At an opacity of 0.9 its pixels have an alpha near 230; the limit of 150 leaves out
    // faint edge pixels.
    for (int y = 45; y < 155; ++y)
        for (int x = 45; x < 155; ++x)
            if (image.pixelColor(x, y).alpha() > 150)
                ++ink;
    // Three quarters of a ring 110 wide with a stroke of 10.
    EXPECT_GT(ink, 1500);
    // A stroke of 10 along a circle 100 across covers about 3142 pixels when closed and 2356 at
    // three quarters, so the upper limit also rules out a full ring.
    EXPECT_LT(ink, 3000);
    EXPECT_EQ(image.pixelColor(100, 100).alpha(), 0) << "the ring is hollow";
}

TEST_F(BusyViewTest, AModalIndicatorLaysABarrierOverTheScreenAndTakesTheClicks) {
    // The screen gets the same size as the window, so the expected barrier is 200 by 150 by either
    // measure.
    ScreenSize::set({200, 150});
    auto* view = show<BusyView>(QStringLiteral(R"(<BUSY visible="true" modal="true"/>)"), QSize(200, 150));
    ASSERT_TRUE(view);
    const auto barrier = view->barrierRect();
    ASSERT_TRUE(barrier);
    EXPECT_EQ(barrier->size(), QSizeF(200, 150));
    EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The ring spans 45 to 155 across and 20 to 130 down, so this corner shows the barrier alone.
    // A quarter of 255 is about 64.
    const QColor corner = shot().pixelColor(2, 2);
    EXPECT_NEAR(corner.alpha(), 64, 3);
}

TEST_F(BusyViewTest, ChildrenLieBeneathTheRingCentred) {
    auto* view =
        show<BusyView>(QStringLiteral(R"(<BUSY visible="true" size="20"><BOX id="c" width="60" height="40"
        color="#FF0000"/></BUSY>)"),
                       QSize(200, 200));
    ASSERT_TRUE(view);
    // (200 - 60) / 2 = 70 and (200 - 40) / 2 = 80.
    EXPECT_EQ(rectOf(QStringLiteral("c")), QRectF(70, 80, 60, 40));
    // Size 20 makes a ring 30 wide that starts at 85, so x = 75 lies in the box but clear of the
    // ring.
    EXPECT_TRUE(near(shot().pixelColor(75, 85), QColor(255, 0, 0)));
}

TEST_F(BusyViewTest, ShrinkStoresExpandFalseUnlessExpandIsGiven) {
    // The value "x" is no boolean: the presence of shrink is what counts.
    auto shrink = std::dynamic_pointer_cast<BusyModel>(build(QStringLiteral(R"(<BUSY shrink="x"/>)")));
    ASSERT_TRUE(shrink);
    EXPECT_EQ(shrink->expand(), false);
    auto both =
        std::dynamic_pointer_cast<BusyModel>(build(QStringLiteral(R"(<BUSY shrink="x" expand="true"/>)")));
    ASSERT_TRUE(both);
    // An explicit expand wins over shrink.
    EXPECT_EQ(both->expand(), true);
    auto none = std::dynamic_pointer_cast<BusyModel>(build(QStringLiteral(R"(<BUSY/>)")));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->expand());
    EXPECT_FALSE(none->visible());
    EXPECT_FALSE(none->modal());
}

TEST_F(BusyViewTest, AnOverlayFollowsTheBusyFlagItWatches) {
    Observable::Options options;
    options.scope = page->scope();
    auto flag = BooleanObservable::create(QStringLiteral("flag.value"), Value(false), options);
    // The model's own visible flag stays false, so a ring that appears can come from the
    // observable alone.
    BusyModel::Options busy;
    busy.visible = false;
    busy.observable = flag;
    auto model = std::make_shared<BusyModel>(page.get(), busy);
    // The fixture keeps a second reference, so the model outlives this function's local pointer.
    m_models.push_back(model);
    auto* view = showModel<BusyView>(model, QSize(200, 200));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ringRect());
    flag->set(Value(true));
    frame();
    EXPECT_TRUE(view->ringRect());
    flag->set(Value(false));
    frame();
    EXPECT_FALSE(view->ringRect());
}

// A page whose field has the keyboard when its indicator shows, as when a timer or a data source
// starts a fetch while the user types.
class BusyPageTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        registerFormElements();
        registerFormViews();
    }
};

TEST_F(BusyPageTest, AModalIndicatorTakesTheKeyboardFromTheFieldsItCovers) {
    showPage(QStringLiteral(R"(<VYN><VAR id="loading" value="false"/><COLUMN><INPUT id="field" value=""/>
             <BUSY visible="{loading.value}" modal="false" size="20"/></COLUMN>
             <BUSY visible="{loading.value}" modal="{modal.value}"/><VAR id="modal" value="false"/></VYN>)"));
    // Qt gives a widget the keyboard focus only while its window is active, so this comes before
    // setFocus().
    QApplication::setActiveWindow(m_window.get());
    QWidget* field = editorOf(QStringLiteral("field"));
    ASSERT_TRUE(field);
    field->setFocus();
    type(QStringLiteral("ab"));
    ASSERT_EQ(field->property("text").toString(), QStringLiteral("ab"));

    // Rings that block nothing leave the keyboard where it is.
    ASSERT_TRUE(run(QStringLiteral("set('loading', 'true')")));
    frame();
    type(QStringLiteral("c"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("abc"));

    // Loading goes off before modal goes on, so the modal state is set while both indicators are
    // hidden. The field then gets the focus back, and the next change shows the barrier over a
    // field that has the keyboard.
    ASSERT_TRUE(run(QStringLiteral("set('loading', 'false');set('modal', 'true')")));
    frame();
    field->setFocus();
    ASSERT_TRUE(run(QStringLiteral("set('loading', 'true')")));
    frame();
    type(QStringLiteral("d"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("abc")) << "keys reached the covered field";
}

TEST_F(BusyPageTest, AModalIndicatorDimsAndBlocksTheWholePageItsHeaderIncluded) {
    FakeClock clock;
    showPage(QStringLiteral(R"X(<VYN><VAR id="loading" value="false"/>
             <HEADER height="60" color="#ffffff"><BUTTON id="head" value="Head" onclick="go()"/></HEADER>
             <COLUMN><TEXT value="Body"/></COLUMN>
             <BUSY visible="{loading.value}" modal="true" size="20"/></VYN>)X"),
             QSize(400, 300));
    const auto buttons = findViews<ButtonView>(m_window.get());
    ASSERT_EQ(buttons.size(), 1u);
    const QPoint head = buttons.front()->mapTo(m_window.get(), buttons.front()->rect().center());
    ASSERT_LT(head.y(), 60) << "the button lies in the header";
    // Both points are ten pixels from the right edge, far from the small ring in the middle, so
    // the barrier is the one thing that can change them. One lies within the 60 high header, the
    // other below it.
    const QPoint headerPixel(390, 50);
    const QPoint bodyPixel(390, 250);
    ASSERT_EQ(shot().pixelColor(headerPixel), QColor(Qt::white));
    // Sampled before the indicator shows, because the expected dimmed colour is worked out from
    // it.
    const QColor body = shot().pixelColor(bodyPixel);
    tap(head);
    ASSERT_EQ(runtime.runs.size(), 1) << "the header takes presses while nothing is busy";

    ASSERT_TRUE(run(QStringLiteral("set('loading', 'true')")));
    // Paints the barrier's colour at a quarter opacity over one pixel, so that the expected value
    // comes from QPainter's own blending. A channel of 208 over white, for instance, ends near
    // 0.75 * 255 + 0.25 * 208 = 243.
    const auto dim = [](const QColor& beneath) {
        QColor barrier = ViewTheme::color(QStringLiteral("primary"));
        barrier.setAlphaF(0.25f);
        QImage over(1, 1, QImage::Format_ARGB32);
        over.fill(beneath);
        QPainter painter(&over);
        painter.fillRect(over.rect(), barrier);
        painter.end();
        return over.pixelColor(0, 0);
    };
    // The script's change shows after later events, which qWaitFor processes between tries; each
    // try takes a new shot.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return near(shot().pixelColor(headerPixel), dim(Qt::white), 8); }, 5000))
        << "the header stays undimmed";
    EXPECT_TRUE(near(shot().pixelColor(bodyPixel), dim(body), 8)) << "the body is dimmed alike";
    // A press on the header's button lands on the barrier.
    clock.advance(400);
    tap(head);
    // Still the one run from before the indicator showed: the second tap ran nothing.
    EXPECT_EQ(runtime.runs.size(), 1);

    // The barrier goes with the indicator, and the header takes presses again.
    ASSERT_TRUE(run(QStringLiteral("set('loading', 'false')")));
    // Compared without tolerance, so even a faint rest of the barrier would fail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shot().pixelColor(headerPixel) == QColor(Qt::white); }, 5000));
    clock.advance(400);
    tap(head);
    EXPECT_EQ(runtime.runs.size(), 2);
}

} // namespace
} // namespace vyn::test
