// The general scrolled area and the measured view: the scroll behaviour's scroll bars on desktop and
// phone systems, the drag devices, a measured child's size reported after the frame.

#include "view_fixture.h"

#include "layout/render_leaf.h"
#include "layout/render_viewport.h"
#include "views/measured_view.h"
#include "views/render_view_host.h"
#include "views/scroll_view.h"

#include <QScrollBar>
#include <QTest>

namespace vyn::test {
namespace {

/// A root view that shows one view made by the test in the window.
class Holder final : public WidgetView {
public:
    // Has no model of its own. The function runs again on each build, so it must make a new box
    // every time.
    explicit Holder(std::function<std::unique_ptr<RenderBox>(Holder&)> content)
        : WidgetView(nullptr)
        , m_content(std::move(content)) {}

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return m_content(*this); }

private:
    std::function<std::unique_ptr<RenderBox>(Holder&)> m_content;
};

class ScrollViewTest : public ViewTest {
protected:
    /// A scrolled area with `options` over a leaf of `content` shown alone in a window of `size`.
    ScrollView* showArea(ScrollView::Options options, Size content, QSize size = QSize(200, 100)) {
        // Replaces the window of an earlier call and destroys the area in it, so a pointer from a
        // previous showArea() must not be used afterwards.
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        auto* area = new ScrollView(std::move(options), [content](ScrollView&, const BoxConstraints&) {
            return std::make_unique<RenderLeaf>(content);
        });
        m_window->setRootView(area);
        frame();
        frame();
        return area;
    }
};

TEST_F(ScrollViewTest, ADesktopThemeShowsAScrollBarAlongEitherAxisAndAPhoneThemeNone) {
    ScrollView::Options horizontal;
    horizontal.axis = Axis::horizontal;
    horizontal.behavior = ProperScrollBehavior().withPlatform(QStringLiteral("linux"));
    ScrollView* list = showArea(horizontal, {1000, 100});
    ASSERT_TRUE(list->scrollbar());
    QScrollBar* bar = list->scrollbar()->bar();
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_TRUE(bar->isVisibleTo(m_window.get()));
    // The content is 1000 wide in a window of 200, which leaves 800 to scroll.
    EXPECT_EQ(bar->maximum(), 800);
    // The bar's place is mapped to the window. The window is 100 high and QRect::bottom() is the
    // last row inside, hence 99.
    const QRect where(list->scrollbar()->mapTo(m_window.get(), QPoint()), list->scrollbar()->size());
    EXPECT_EQ(where.bottom(), 99) << "along the bottom edge";
    EXPECT_EQ(where.width(), 200);

    for (const char* phone : {"android", "ios", "fuchsia"}) {
        ScrollView::Options mobile = horizontal;
        mobile.behavior = ProperScrollBehavior().withPlatform(QString::fromLatin1(phone));
        EXPECT_FALSE(showArea(mobile, {1000, 100})->scrollbar()) << phone;
    }
    // Asked for, the bar shows on a phone too.
    ScrollView::Options asked = horizontal;
    asked.behavior = ProperScrollBehavior().withPlatform(QStringLiteral("ios"));
    // An explicit choice wins over what the platform would give.
    asked.scrollbar = true;
    EXPECT_TRUE(showArea(asked, {1000, 100})->scrollbar());
}

// The same drag is made twice. By default the behaviour names touch but not the mouse, so the area
// stays at 0; once the mouse is named, the area follows it.
TEST_F(ScrollViewTest, TheMouseDragsOnlyWhenTheBehaviourNamesIt) {
    ScrollView::Options options;
    ScrollView* area = showArea(options, {200, 500});
    EXPECT_FALSE(options.behavior.canDrag(PointerKind::mouse));
    EXPECT_TRUE(options.behavior.canDrag(PointerKind::touch));
    press({50, 80});
    moveTo({50, 40});
    moveTo({50, 20});
    release({50, 20});
    EXPECT_EQ(area->metrics().pixels, 0);

    options.behavior = options.behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());
    area = showArea(options, {200, 500});
    press({50, 80});
    moveTo({50, 40});
    moveTo({50, 20});
    release({50, 20});
    // The pointer went up from 80 to 20, which scrolls forward by 60. The range is the content's
    // 500 less the 100 of the window.
    EXPECT_EQ(area->metrics().pixels, 60);
    EXPECT_EQ(area->metrics().maxScrollExtent, 400);
    EXPECT_EQ(area->metrics().viewportDimension, 100);
}

TEST_F(ScrollViewTest, TheControllerKeepsItsOffsetForTheNextAreaAndClampsJumps) {
    ScrollController controller(30);
    ScrollView::Options options;
    options.controller = &controller;
    ScrollView* area = showArea(options, {200, 500});
    EXPECT_EQ(controller.offset(), 30) << "an area starts at the controller's initial offset";
    // Jumps beyond the ends stop there: 5000 becomes 500 - 100 = 400, and -20 becomes 0.
    controller.jumpTo(5000);
    EXPECT_EQ(controller.offset(), 400);
    controller.jumpTo(-20);
    EXPECT_EQ(controller.offset(), 0);
    int moves = 0;
    const int id = controller.addListener([&] { ++moves; });
    controller.jumpTo(100);
    // The area is already at 100, so this jump moves nothing and the listener is not called.
    controller.jumpTo(100);
    EXPECT_EQ(moves, 1) << "only moves are told";
    controller.removeListener(id);
    // The controller is a local variable, so the area that uses it has to go first. The offset of
    // 100 outlives the area.
    m_window.reset();
    EXPECT_FALSE(controller.hasClients());
    EXPECT_EQ(controller.offset(), 100);
    (void)area;
}

class MeasuredViewTest : public ViewTest {
protected:
    /// A measured leaf of `child` (none: no child) laid out with `constraints` of a window `window`.
    MeasuredView* showMeasured(std::optional<Size> child, QSize window, bool tight) {
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(window);
        m_child = child;
        // Created without a parent, because the holder whose build mounts it does not exist yet.
        measured = new MeasuredView(
            [this](const Size& size, const std::any& data) {
                reports.push_back(size);
                // Throws std::bad_any_cast if the data does not come back as the QString that was
                // passed in.
                datas.push_back(std::any_cast<QString>(data));
            },
            QStringLiteral("col2"),
            [this](MeasuredView&, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                // Read at build time, so a test can change m_child and call markNeedsBuild() to
                // get a child of another size.
                if (!m_child)
                    return nullptr;
                return std::make_unique<RenderLeaf>(*m_child);
            });
        auto* holder = new Holder([this, tight](Holder&) -> std::unique_ptr<RenderBox> {
            std::unique_ptr<RenderBox> node = measured->mount();
            // The bare node receives the window's own tight constraints. RenderAlign below loosens
            // them, so that the child can keep its own size.
            if (tight)
                return node;
            return std::make_unique<RenderAlign>(Alignment::topLeft(), std::nullopt, std::nullopt,
                                                 std::move(node));
        });
        // Has to happen before the holder is shown: as its child the measured view appears in the
        // window and is destroyed with it.
        measured->setParent(holder);
        m_window->setRootView(holder);
        frame();
        return measured;
    }

    MeasuredView* measured = nullptr;
    // Collects over several calls of showMeasured(), so a test that shows a second view clears it
    // first.
    std::vector<Size> reports;
    QStringList datas;
    std::optional<Size> m_child;
};

TEST_F(MeasuredViewTest, ReportsTheChildsSizeAfterTheFrameAndThenOnlyChanges) {
    showMeasured(Size{40, 30}, QSize(200, 100), false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Size{40, 30}));
    EXPECT_EQ(datas, QStringList{QStringLiteral("col2")});
    EXPECT_EQ(measured->size(), QSize(0, 0)) << "under loose constraints it takes no room itself";
    // The first rebuild keeps the size of 40 by 30 and must stay silent. The second, with a width
    // of 60, adds one report.
    measured->markNeedsBuild();
    frame();
    frame();
    EXPECT_EQ(reports.size(), 1u) << "a rebuild at the same size reports nothing";
    m_child = Size{60, 30};
    measured->markNeedsBuild();
    frame();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (Size{60, 30}));
}

// Under tight constraints the 40 by 30 leaf is stretched to the window's 200 by 100, and that is
// the size reported.
TEST_F(MeasuredViewTest, UnderTightConstraintsItTakesThemAndWithoutAChildItReportsZeroOnce) {
    showMeasured(Size{40, 30}, QSize(200, 100), true);
    EXPECT_EQ(measured->size(), QSize(200, 100));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Size{200, 100})) << "the child is laid out with the tight constraints";

    reports.clear();
    showMeasured(std::nullopt, QSize(200, 100), false);
    // A further frame after the one in showMeasured(): the zero size is still reported just once.
    frame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Size{0, 0}));
}

} // namespace
} // namespace vyn::test
