// The scroller on real pages: its layout word, how it scrolls (wheel, drag, the scroll bar, scrollto),
// the end event, the edge shadows and pull to refresh, as a user sees them in the window.

#include "support/animation_clock.h"
#include "support/event_wait.h"
#include "support/page_window.h"

#include "views/scroll_view.h"
#include "widgets/grid/grid_elements.h"
#include "widgets/grid/grid_view.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_view.h"
#include "widgets/column/column_model.h"
#include "widgets/row/row_model.h"
#include "widgets/scroller/scroller_model.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/scrollshadow/scroll_shadow_view.h"
#include "support/case_names.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

/// `count` boxes 50 high with ids b0, b1, ..., blue and red in turn unless `color` is given.
QString boxes(int count, const QString& color = {}) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(R"(<BOX id="b%1" height="50" color="%2"/>)")
                   .arg(i)
                   .arg(!color.isEmpty() ? color
                        : i % 2          ? QStringLiteral("#FF0000")
                                         : QStringLiteral("#0000FF"));
    return out;
}

class ScrollerTest : public PageWindowTest {
protected:
    ScrollerView* scrollerView(const QString& id = QStringLiteral("s")) {
        return dynamic_cast<ScrollerView*>(viewOf(id));
    }
    ScrollerModel* scroller(const QString& id = QStringLiteral("s")) {
        return dynamic_cast<ScrollerModel*>(find(id));
    }

    /// Turns the mouse wheel by `notches` (positive: towards the start) over the window point `at`.
    void wheel(QPoint at, int notches, bool horizontal = false) {
        ViewHost::wheel(at, horizontal ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches));
    }

    /// Drags the mouse from `from` to `to` (window points) in steps.
    void drag(QPoint from, QPoint to) {
        press(from);
        for (int i = 1; i <= 4; ++i)
            moveTo(from + (to - from) * i / 4);
        release(to);
        frame();
    }
};

struct LayoutCase {
    const char* attributes;
    const char* expected;
};

class ScrollerLayoutTest : public ScrollerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScrollerLayoutTest, TheLayoutWordReadsRowOrColumn) {
    showPage(
        QStringLiteral(R"(<VYN><SCROLLER id="s" %1><BOX id="a" width="10" height="10"/></SCROLLER></VYN>)")
            .arg(QString::fromLatin1(GetParam().attributes)));
    ASSERT_TRUE(scroller());
    EXPECT_EQ(scroller()->layout().value_or(QStringLiteral("(none)")),
              QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(value(QStringLiteral("s.layout")), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Words, ScrollerLayoutTest,
                         ::testing::Values(LayoutCase{R"(layout="HORIZONTAL")", "row"},
                                           LayoutCase{R"(layout=" row ")", "row"},
                                           LayoutCase{R"(layout="wrap")", "column"},
                                           LayoutCase{R"(layout="stack")", "column"},
                                           LayoutCase{R"(direction="row")", "row"},
                                           LayoutCase{R"(layout="column" direction="row")", "column"}),
                         ::vyn::test::CaseNames());

TEST_F(ScrollerTest, ABoundLayoutIsNormalisedAsItChanges) {
    showPage(QStringLiteral(R"(<VYN><VARIABLE id="dir" value="Horizontal"/>
        <SCROLLER id="s" layout="{dir.value}"><BOX width="10" height="10"/></SCROLLER></VYN>)"));
    EXPECT_EQ(scroller()->layout(), QStringLiteral("row"));
    run(QStringLiteral("set('dir', 'anything')"));
    EXPECT_EQ(scroller()->layout(), QStringLiteral("column"));
    EXPECT_EQ(scroller()->layoutType(), LayoutType::column);
}

TEST_F(ScrollerTest, TheContentBoxBorrowsTheChildrenAndIsNeverRemade) {
    showPage(
        QStringLiteral(R"(<VYN><SCROLLER id="s" layout="row"><BOX id="a"/><BOX id="b"/></SCROLLER></VYN>)"));
    ScrollerModel* model = scroller();
    const auto content = model->getContentModel();
    ASSERT_TRUE(std::dynamic_pointer_cast<RowModel>(content));
    EXPECT_EQ(content->children(), model->children());
    EXPECT_EQ(find(QStringLiteral("a"))->parent(), model) << "the children keep the scroller as parent";
    model->setLayout(Value(QStringLiteral("column")));
    EXPECT_EQ(model->getContentModel(), content);
    // Disposing the page disposes each child once, through the scroller.
    page()->dispose();
    EXPECT_TRUE(content->children().empty());
}

TEST_F(ScrollerTest, ATallColumnScrollsByTheWheelInsideTheWindow) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">%1</SCROLLER></VYN>)").arg(boxes(20)));
    EXPECT_EQ(rectOf(QStringLiteral("s")), QRect(0, 0, 300, 400)) << "it fills the space it is given";
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), 0);
    EXPECT_EQ(rectOf(QStringLiteral("b19")).bottom(), 999);

    wheel({100, 200}, -1);
    EXPECT_EQ(scrollerView()->controller().offset(), ScrollView::kWheelStep);
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), -60);
    // What the window shows moved: the point that showed b1 (red) now shows b2 (blue) further up.
    EXPECT_EQ(shot().pixelColor(100, 45), QColor(0, 0, 255));

    wheel({100, 200}, -100);
    EXPECT_EQ(scrollerView()->controller().offset(), 600) << "no further than the end";
    EXPECT_EQ(rectOf(QStringLiteral("b19")).bottom(), 399);
    wheel({100, 200}, 100);
    EXPECT_EQ(scrollerView()->controller().offset(), 0);
}

TEST_F(ScrollerTest, ElementsScrolledBackIntoSightShowWhatChangedWhileTheyWereOut) {
    showPage(QStringLiteral(R"(<VYN><VARIABLE id="c" value="#00FF00"/><VARIABLE id="h" value="50"/>
        <SCROLLER id="s"><BOX id="top" height="{h.value}" color="#FFFFFF">
        <BOX id="in" width="{h.value}" height="20" color="{c.value}"/></BOX>%1</SCROLLER></VYN>)")
                 .arg(boxes(20)));
    wheel({100, 200}, -100);
    ASSERT_EQ(scrollerView()->controller().offset(), 650);
    // Far above the window: changed there, then passed over by scroll steps that lay nothing out.
    run(QStringLiteral("set('c', '#FFFF00')"));
    run(QStringLiteral("set('h', '80')"));
    frame();
    wheel({100, 200}, 1);
    wheel({100, 200}, -100);
    EXPECT_EQ(scrollerView()->controller().offset(), 680);
    // Where they lie out of sight is where they are (scrollto goes by it).
    EXPECT_EQ(rectOf(QStringLiteral("in")), QRect(0, -680, 80, 20));
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), -600);

    wheel({100, 200}, 100);
    // As wide as the window beside the bar.
    EXPECT_EQ(rectOf(QStringLiteral("top")), QRect(0, 0, 300 - int(ScrollbarHostView::thickness()), 80));
    EXPECT_EQ(rectOf(QStringLiteral("in")), QRect(0, 0, 80, 20));
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), 80);
    EXPECT_TRUE(test::waitUntil([this] {
        const QImage image = shot();
        return image.pixelColor(70, 10) == QColor(255, 255, 0) && image.pixelColor(100, 60) == Qt::white &&
               image.pixelColor(100, 100) == QColor(0, 0, 255);
    })) << "the nested box shows its new colour and width, and the column below it moved down";
}

TEST_F(ScrollerTest, NestedElementsFirstLaidOutBelowTheEdgeShowCutThereOnceScrolledIn) {
    // The white box starts wholly below the scroller's edge, with boxes nested in it; the page goes on
    // under the scroller in black.
    showPage(QStringLiteral(R"(<VYN><COLUMN><SCROLLER id="s" height="200">%1
        <BOX id="far" height="100" color="#FFFFFF"><BOX id="mid"><BOX id="in" height="60" color="#00FF00"/>
        </BOX></BOX></SCROLLER><BOX height="200" color="#000000"/></COLUMN></VYN>)")
                 .arg(boxes(6)));
    EXPECT_EQ(shot().pixelColor(100, 190), QColor(255, 0, 0));
    // Two steps: the nested boxes straddle the scroller's edge, cut there.
    wheel({100, 100}, -2);
    ASSERT_EQ(scrollerView()->controller().offset(), 2 * ScrollView::kWheelStep);
    EXPECT_TRUE(test::waitUntil([this] {
        const QImage image = shot();
        return image.pixelColor(100, 190) == QColor(0, 255, 0) && image.pixelColor(100, 210) == Qt::black &&
               image.pixelColor(100, 170) == QColor(255, 0, 0);
    })) << "the nested box shows above the edge and the page below it";
    // At the end the whole white box shows, the nested one at its top.
    wheel({100, 100}, -10);
    ASSERT_EQ(scrollerView()->controller().offset(), 200);
    EXPECT_TRUE(test::waitUntil([this] {
        const QImage image = shot();
        return image.pixelColor(100, 110) == QColor(0, 255, 0) && image.pixelColor(100, 180) == Qt::white &&
               image.pixelColor(100, 210) == Qt::black;
    })) << "the white box and the nested one show whole";
}

TEST_F(ScrollerTest, TheMouseDragsOnlyADraggableScroller) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">%1</SCROLLER></VYN>)").arg(boxes(20)));
    drag({50, 300}, {50, 100});
    EXPECT_EQ(scrollerView()->controller().offset(), 0) << "a mouse does not drag a plain vertical scroller";
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), 0);

    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s" draggable="true">%1</SCROLLER></VYN>)").arg(boxes(20)));
    drag({50, 300}, {50, 150});
    EXPECT_EQ(scrollerView()->controller().offset(), 150);
    EXPECT_EQ(rectOf(QStringLiteral("b0")).top(), -150);
}

TEST_F(ScrollerTest, AHorizontalScrollerIsDraggedByTheMouseAndWheeledEitherWay) {
    QString cells;
    for (int i = 0; i < 10; ++i)
        cells += QStringLiteral(R"(<BOX id="c%1" width="100" height="40"/>)").arg(i);
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s" layout="row">%1</SCROLLER></VYN>)").arg(cells));
    EXPECT_EQ(rectOf(QStringLiteral("c1")).left(), 100);
    drag({250, 20}, {50, 20});
    EXPECT_EQ(scrollerView()->controller().offset(), 200);
    EXPECT_EQ(rectOf(QStringLiteral("c1")).left(), -100);
    wheel({150, 20}, -1, true);
    EXPECT_EQ(scrollerView()->controller().offset(), 260);
    // A mouse with one wheel: turned down, the row moves on sideways, as far as its end.
    wheel({150, 20}, -1);
    EXPECT_EQ(scrollerView()->controller().offset(), 260 + ScrollView::kWheelStep);
    EXPECT_EQ(rectOf(QStringLiteral("c1")).left(), -100 - 60 - ScrollView::kWheelStep);
    wheel({150, 20}, -100);
    EXPECT_EQ(scrollerView()->controller().offset(), 1000 - 300) << "no further than the end";
}

TEST_F(ScrollerTest, ScrollToRevealsANestedElementAFifthIntoTheWindowOverOneSecond) {
    AnimationClock animations;
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">%1<COLUMN><BOX height="300"/>
        <ROW><BOX id="deep" width="40" height="50" color="#00FF00"/></ROW></COLUMN>%1</SCROLLER>
        <BOX id="outside" height="10"/></VYN>)")
                 .arg(boxes(10)));
    run(QStringLiteral("scrollto('deep')"));
    ScrollController& controller = scrollerView()->controller();
    EXPECT_TRUE(controller.isAnimating());
    animations.advance(500);
    frame();
    const double halfway = controller.offset();
    EXPECT_GT(halfway, 0);
    animations.advance(600);
    frame();
    EXPECT_FALSE(controller.isAnimating());
    // deep lies at 800 in the content; it comes to rest at 0.2 × (400 − 50) = 70 from the top.
    EXPECT_EQ(controller.offset(), 730);
    EXPECT_EQ(rectOf(QStringLiteral("deep")).top(), 70);
    // The last frame of the scroll may still be on its way to the screen on a busy machine.
    EXPECT_TRUE(test::waitUntil([this] { return shot().pixelColor(20, 90) == QColor(0, 255, 0); }))
        << "the element shows where it came to rest";
    EXPECT_LT(halfway, 730);

    // An id outside the scroller is left alone.
    controller.jumpTo(0);
    run(QStringLiteral("scrollto('outside')"));
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.offset(), 0);
}

TEST_F(ScrollerTest, TheEndEventRunsOnceWhenTheUserReachesTheEnd) {
    showPage(
        QStringLiteral(R"x(<VYN><SCROLLER id="s" onscrolledtoend="set('ended', 'yes')">%1</SCROLLER></VYN>)x")
            .arg(boxes(10)));
    wheel({100, 200}, -1);
    EXPECT_EQ(value(QStringLiteral("ended.value")), QString());
    wheel({100, 200}, -10);
    EXPECT_EQ(value(QStringLiteral("ended.value")), QStringLiteral("yes"));
    EXPECT_TRUE(scrollerView()->reachedEnd());
    run(QStringLiteral("set('ended', 'no')"));
    wheel({100, 200}, 10);
    wheel({100, 200}, -10);
    EXPECT_EQ(value(QStringLiteral("ended.value")), QStringLiteral("no")) << "it runs once for the view";

    showPage(QStringLiteral(R"x(<VYN><SCROLLER id="s" onscrolledtoend="set('fit', 'yes')"><BOX height="10"/>
        </SCROLLER></VYN>)x"));
    wheel({100, 5}, -3);
    EXPECT_EQ(value(QStringLiteral("fit.value")), QString()) << "content that fits never reaches an end";
}

TEST_F(ScrollerTest, ABlankEndEventRunsNothing) {
    showPage(
        QStringLiteral(R"(<VYN><SCROLLER id="s" onscrolledtoend=" ">%1</SCROLLER></VYN>)").arg(boxes(10)));
    EXPECT_FALSE(result(scroller()->scrolledToEnd()));
}

TEST_F(ScrollerTest, TheScrollBarShowsItsThumbAndPagesOnAClickBesideIt) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">%1</SCROLLER></VYN>)").arg(boxes(20)));
    ScrollbarHostView* bar = scrollerView()->scrollView()->scrollbar();
    ASSERT_TRUE(bar);
    QScrollBar* native = bar->bar();
    ASSERT_TRUE(native->isVisibleTo(m_window.get()));
    const QRect where(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
    EXPECT_EQ(where.right(), 299) << "along the right edge";
    EXPECT_EQ(where.height(), 400);
    EXPECT_EQ(native->maximum(), 600);
    EXPECT_EQ(native->pageStep(), 400);
    // A click on the track below the thumb goes down a page.
    QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, QPoint(native->width() / 2, 300));
    frame();
    EXPECT_EQ(scrollerView()->controller().offset(), 400);
    EXPECT_EQ(rectOf(QStringLiteral("b8")).top(), 0);
    // The thumb follows the wheel.
    wheel({100, 200}, 2);
    EXPECT_EQ(native->value(), 280);
}

TEST_F(ScrollerTest, ContentThatFitsShowsNoThumb) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">%1</SCROLLER></VYN>)").arg(boxes(2)));
    ScrollbarHostView* bar = scrollerView()->scrollView()->scrollbar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->bar()->isVisibleTo(m_window.get()));
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the content beneath gets the pointer";
    EXPECT_EQ(rectOf(QStringLiteral("b0")).width(), 300) << "no room is kept for a bar that is not there";
}

TEST_F(ScrollerTest, TheScrollBarStandsBesideTheContentSoNothingHidesUnderIt) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s">
        <ROW height="50"><BOX expand="true"/><BOX id="end" width="40" height="50" color="#00FF00"/></ROW>%1</SCROLLER></VYN>)")
                 .arg(boxes(20)));
    ScrollbarHostView* bar = scrollerView()->scrollView()->scrollbar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->bar()->isVisibleTo(m_window.get()));
    const QRect where(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
    EXPECT_EQ(where.right(), 299);
    const QRect end = rectOf(QStringLiteral("end"));
    EXPECT_EQ(end.width(), 40);
    EXPECT_LT(end.right(), where.left()) << "what stands at the end of a line shows whole";
    EXPECT_EQ(rectOf(QStringLiteral("b0")).right(), where.left() - 1) << "the content reaches the bar";
    // The end of the content is still reached.
    wheel({100, 200}, -30);
    EXPECT_EQ(rectOf(QStringLiteral("b19")).bottom(), 399);
}

TEST_F(ScrollerTest, WithoutAScrollBarShadowsShowAtTheEndsWithMoreContent) {
    showPage(
        QStringLiteral(R"(<VYN color="#FFFFFF"><SCROLLER id="s" scrollbar="false" shadowcolor="#FF000000">
        %1</SCROLLER></VYN>)")
            .arg(boxes(20, QStringLiteral("#FFFFFF"))));
    frame();
    ScrollerView* view = scrollerView();
    EXPECT_FALSE(view->scrollView()->scrollbar());
    ASSERT_TRUE(view->leadingShadow() && view->trailingShadow());
    const auto darkness = [this](int y) { return 255 - shotOnWhite().pixelColor(150, y).red(); };
    // At the start only the trailing edge has a shadow.
    EXPECT_FALSE(view->leadingShadow()->showing());
    EXPECT_TRUE(view->trailingShadow()->showing());
    EXPECT_LT(darkness(1), 10);
    EXPECT_GT(darkness(398), 100);
    // In between, both.
    wheel({150, 200}, -2);
    EXPECT_GT(darkness(1), 100);
    EXPECT_GT(darkness(398), 100);
    // At the end only the leading one.
    wheel({150, 200}, -20);
    EXPECT_GT(darkness(1), 100);
    EXPECT_LT(darkness(398), 10);
}

TEST_F(ScrollerTest, AScrollerThatDoesNotExpandTakesItsContentsWidth) {
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s" expand="false" maxheight="100">
        <BOX width="120" height="300"/></SCROLLER></VYN>)"));
    const QRect where = rectOf(QStringLiteral("s"));
    // The content and, beside it, the bar of the overflowing content.
    EXPECT_EQ(where.width(), 120 + ScrollbarHostView::thickness());
    EXPECT_EQ(where.height(), 100);
}

TEST_F(ScrollerTest, PullingDownRefreshesThroughTheEventStringAndShowsTheIndicatorMeanwhile) {
    showPage(QStringLiteral(R"x(<VYN><SCROLLER id="s" onpulldown="wait('500ms');set('pulled', 'yes')">
        <BOX height="40"/></SCROLLER></VYN>)x"));
    ScrollView* area = scrollerView()->scrollView();
    RefreshIndicatorView* indicator = area->refreshIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(indicator->isShowing());
    // A short pull does not refresh.
    drag({150, 50}, {150, 80});
    EXPECT_FALSE(area->isRefreshing());
    EXPECT_FALSE(indicator->isShowing());
    // A quarter of the height does, even though the content fits.
    press({150, 50});
    moveTo({150, 100});
    moveTo({150, 200});
    EXPECT_TRUE(indicator->isShowing());
    release({150, 200});
    frame();
    EXPECT_TRUE(area->isRefreshing());
    EXPECT_TRUE(indicator->isShowing());
    EXPECT_EQ(value(QStringLiteral("pulled.value")), QString());
    // The event string reaches its wait through the event loop; then the wait runs on the clock.
    frame();
    frame();
    clock.advance(500);
    frame();
    EXPECT_EQ(value(QStringLiteral("pulled.value")), QStringLiteral("yes"));
    EXPECT_FALSE(area->isRefreshing());
    EXPECT_FALSE(indicator->isShowing());
}

/// What the shell tells the pages once its window shows: the screen is as large as the window.
class WindowScreen final : public IWidgetRuntime {
public:
    explicit WindowScreen(QSize size)
        : m_size(size) {
        WidgetRuntime::setInstance(this);
    }
    ~WindowScreen() override { WidgetRuntime::setInstance(nullptr); }
    double screenWidth() const override { return m_size.width(); }
    double screenHeight() const override { return m_size.height(); }

private:
    QSize m_size;
};

struct CollectionCase {
    const char* name;
    const char* markup;
};

class CollectionInScrollerTest : public ScrollerTest, public ::testing::WithParamInterface<CollectionCase> {
protected:
    void SetUp() override {
        ScrollerTest::SetUp();
        registerListElements();
        registerListViews();
        registerGridElements();
        registerGridViews();
    }
};

TEST_P(CollectionInScrollerTest, ACollectionWithoutAHeightTakesTheScreensHeightAndShowsItsItems) {
    const WindowScreen screen(QSize(300, 400));
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s"><BOX id="above" height="50" color="#00FF00"/>%1
        <BOX id="below" height="50" color="#00FF00"/></SCROLLER></VYN>)")
                 .arg(QString::fromLatin1(GetParam().markup)));
    for (int i = 0; i < 4; ++i)
        frame();
    const QRect collection = rectOf(QStringLiteral("c"));
    EXPECT_EQ(collection.top(), 50);
    EXPECT_EQ(collection.height(), 400) << "nothing bounds it along the scroller: the screen does";
    EXPECT_EQ(rectOf(QStringLiteral("below")).top(), 450);
    // The first item shows just below the box above, blue.
    EXPECT_EQ(shot().pixelColor(72, 70), QColor(0, 0, 255));

    // The page scrolls on past the collection to the box below it.
    wheel({150, 20}, -10);
    EXPECT_EQ(rectOf(QStringLiteral("below")).bottom(), 399);
}

// A collapsed list there makes the headers of every panel the screen shows, not only of those a
// bounded height would have shown.
TEST_F(CollectionInScrollerTest, ACollapsedListWithoutAHeightHasTheHeadersOfEveryPanelInView) {
    const WindowScreen screen(QSize(300, 400));
    QString items;
    for (int i = 0; i < 30; ++i)
        items += QStringLiteral(R"(<ITEM title="Item %1"><TEXT value="Body %1"/></ITEM>)").arg(i);
    showPage(QStringLiteral(R"(<VYN><SCROLLER id="s"><BOX id="above" height="50" color="#00FF00"/>
        <LIST id="c" collapsed="true">%1</LIST></SCROLLER></VYN>)")
                 .arg(items));
    for (int i = 0; i < 4; ++i)
        frame();
    ASSERT_EQ(rectOf(QStringLiteral("c")).height(), 400);
    // Panels of 48 pixels from 50 down: the eighth ends at 434, past the window's foot.
    for (int i = 0; i < 8; ++i) {
        const auto* header = m_window->findChild<QWidget*>(QStringLiteral("panel:%1").arg(i));
        ASSERT_TRUE(header) << "panel " << i;
        EXPECT_TRUE(header->isVisibleTo(m_window.get())) << "panel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionInScrollerTest,
    ::testing::Values(
        CollectionCase{"List",
                       R"(<LIST id="c"><ITEM height="40" color="#0000FF"/><ITEM height="40" color="#FF0000"/>
            <ITEM height="40" color="#0000FF"/></LIST>)"},
        CollectionCase{"Grid",
                       R"(<GRID id="c"><ITEM width="100" height="40"><BOX height="40" color="#0000FF"/></ITEM>
            <ITEM width="100" height="40"><BOX height="40" color="#FF0000"/></ITEM></GRID>)"}),
    [](const ::testing::TestParamInfo<CollectionCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test
