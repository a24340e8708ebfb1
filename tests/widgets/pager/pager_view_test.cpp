// The pager on real pages: static pages and pages built from a GET source's rows, the current page it
// publishes, the page rules of its `page` method, and the dots.

#include "widgets/table/table_fixture.h"

#include "support/animation_clock.h"
#include "support/fake_clock.h"
#include "support/view_host.h"
#include "views/item_list_view.h"
#include "views/layout_views.h"
#include "widgets/pager/page/page_model.h"
#include "widgets/pager/pager_elements.h"
#include "widgets/pager/pager_model.h"
#include "widgets/pager/pager_view.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_view.h"

#include <QWheelEvent>

namespace vyn::test {
namespace {

// Runs pagers in a 300 by 200 window and checks that the model's current page, the view's scroll
// offset and the visible texts agree. In most tests a page is as wide as the window, so page n
// rests at offset (n - 1) * 300. Moves start in the model, through setCurrentpage() or the `page`
// method, or in the view, through page(), a dot, a swipe or the wheel. A slide must be finished
// before the result is read, either by stopping it and jumping to its end or by advancing an
// AnimationClock, and a frame() then brings the model and the screen up to date.
class PagerViewTest : public TableTest, protected ViewHost {
protected:
    // The base is set up first, and everything is registered before a test builds a page, because
    // its markup needs the pager elements and showing it needs the views.
    void SetUp() override {
        TableTest::SetUp();
        registerPagerElements();
        registerLayoutViews();
        registerTextViews();
        registerPagerViews();
        waitForFonts();
    }
    void TearDown() override {
        // The window and its views go first, while what the base class is about to take down still
        // exists.
        m_window.reset();
        TableTest::TearDown();
    }

    // The model has to be owned by a shared pointer already, since shared_from_this() hands that
    // ownership on to the view.
    PagerView* showPager(PagerModel* pager) {
        auto* view = showModel<PagerView>(pager->shared_from_this(), QSize(300, 200));
        frame();
        return view;
    }

    /// The texts of the pages the window shows.
    QStringList shownTexts() {
        QStringList out;
        // The list also keeps pages next to the one in view, so finding a text view does not mean
        // that it can be seen. Its rectangle is mapped to the window and has to meet it: at rest
        // on page 1, the text of page 2 starts at x = 300 or beyond, just outside. In the middle
        // of a slide, two pages can be listed.
        for (TextView* text : findViews<TextView>(m_window.get())) {
            const QRect at(text->mapTo(m_window.get(), QPoint()), text->size());
            if (WidgetView::isPresentTo(*text, m_window.get()) && m_window->rect().intersects(at) &&
                at.width() > 0)
                out.append(text->visibleText());
        }
        return out;
    }

    /// The pager "p" of a new page with `count` static pages, "Page 1" and on.
    PagerModel* staticPager(int count) {
        // Only a bare pointer is returned, so the fixture has to keep the page alive after the
        // local handle is gone.
        const auto page = framePage(QStringLiteral("<VYN><PAGER id=\"p\">") + pages(count) +
                                    QStringLiteral("</PAGER></VYN>"));
        return find<PagerModel>(page.get(), QStringLiteral("p"));
    }

    static QString pages(int count) {
        QString out;
        for (int i = 1; i <= count; ++i)
            out += QStringLiteral("<PAGE><TEXT value=\"Page %1\"/></PAGE>").arg(i);
        return out;
    }
};

TEST_F(PagerViewTest, StartsAtItsInitialPageAndKeepsTheCurrentPageWithinThePages) {
    const auto page = framePage(QStringLiteral("<VYN><PAGER id=\"p\" initialpage=\"3\">") + pages(5) +
                                QStringLiteral("</PAGER></VYN>"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    ASSERT_TRUE(pager);
    // The model knows its initial page before any view exists.
    EXPECT_EQ(pager->currentpage(), 3);
    PagerView* view = showPager(pager);
    EXPECT_EQ(shownTexts(), (QStringList{"Page 3"}));
    EXPECT_LE(view->pageList()->viewCount(), 3u) << "only the page in view and its neighbours";
    // Setting the current page clamps to the nearest end, 9 to 5 and 0 to 1. The `page` method
    // wraps round to the other end instead, as the next test shows.
    pager->setCurrentpage(Value(qint64(9)));
    EXPECT_EQ(pager->currentpage(), 5);
    pager->setCurrentpage(Value(qint64(0)));
    EXPECT_EQ(pager->currentpage(), 1);
}

// One move: from page `from`, asking for `target` has to lead to page `to`, both counted from 1. A
// target of none stands for a call without arguments.
struct PageRule {
    int from;
    Value target;
    int to;
};

TEST_F(PagerViewTest, ThePageMethodFollowsItsRules) {
    auto* pager = staticPager(5);
    PagerView* view = showPager(pager);
    // Names are matched without regard to case or surrounding spaces. A step or number past one
    // end wraps to the other, so 0 leads to 5 and 6 leads to 1. A missing or unknown target leads
    // to page 1, and a number written as text counts as a number.
    const std::vector<PageRule> rules{{5, Value(QStringLiteral("next")), 1},
                                      {1, Value(QStringLiteral("previous")), 5},
                                      {3, Value(QStringLiteral(" FIRST ")), 1},
                                      {2, Value(QStringLiteral("Last")), 5},
                                      {3, Value(qint64(0)), 5},
                                      {3, Value(qint64(6)), 1},
                                      {4, Value(), 1},
                                      {4, Value(QStringLiteral("sideways")), 1},
                                      {2, Value(QStringLiteral("4")), 4},
                                      {2, Value(QStringLiteral("next")), 3}};
    for (const PageRule& rule : rules) {
        // Puts the pager on the starting page without a slide: page 3 is at offset 600. The frame
        // lets the pager take that page as its current one, from which "next" and "previous"
        // count.
        view->controller().jumpTo((rule.from - 1) * 300.0);
        frame();
        // The method name is itself written with spaces and a capital, so it is matched as loosely
        // as the targets are.
        const Value answer =
            run(pager->execute(QStringLiteral("p"), QStringLiteral(" Page "),
                               rule.target.isNone() ? Value::list() : Value::list({rule.target})));
        EXPECT_EQ(answer, Value(true)) << "the event string goes on";
        // Read before the offset is moved by hand below, so this is the check that proves the
        // rule.
        EXPECT_EQ(view->lastTarget(), rule.to) << "from " << rule.from;
        // A slide still running would fight the jump. After the jump, the current page has to
        // follow from the offset alone.
        view->controller().stopAnimation();
        view->controller().jumpTo((rule.to - 1) * 300.0);
        frame();
        EXPECT_EQ(pager->currentpage(), rule.to) << "from " << rule.from;
    }
}

TEST_F(PagerViewTest, FarMovesJumpAndNearOnesAnimate) {
    auto* pager = staticPager(25);
    PagerView* view = showPager(pager);
    view->page(Value(qint64(10)));
    EXPECT_TRUE(view->controller().isAnimating()) << "9 pages away animates";
    view->controller().stopAnimation();
    // Back to page 1, so that the next distance is counted from there: page 11 is then 10 pages
    // away.
    view->controller().jumpTo(0);
    view->page(Value(qint64(11)));
    EXPECT_FALSE(view->controller().isAnimating()) << "10 pages away jumps";
    // Ten pages of 300 each, reached at once, before any frame has run.
    EXPECT_EQ(view->controller().offset(), 3000);
    frame();
    EXPECT_EQ(pager->currentpage(), 11);
    EXPECT_EQ(shownTexts(), (QStringList{"Page 11"}));
}

TEST_F(PagerViewTest, TheDotsShowThePagesAndATapMovesToOne) {
    const auto page = framePage(QStringLiteral("<VYN><PAGER id=\"p\">") + pages(3) +
                                QStringLiteral("</PAGER><PAGER id=\"q\" pager=\"false\">") + pages(3) +
                                QStringLiteral("</PAGER></VYN>"));
    PagerView* view = showPager(find<PagerModel>(page.get(), QStringLiteral("p")));
    ASSERT_TRUE(view->dots());
    EXPECT_TRUE(view->dots()->isVisibleTo(m_window.get()));
    const QRect dots(view->dots()->mapTo(m_window.get(), QPoint()), view->dots()->size());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: the dots end at row
    // 191 of 0 to 199.
    EXPECT_EQ(dots.bottom(), 200 - 8 - 1) << "8 above the bottom";
    // With three dots the middle one is at the centre, so a point to its right is away from the
    // first dot, which stands for the page already shown and would start no slide.
    click(dots.center() + QPoint(14, 0));
    EXPECT_TRUE(view->controller().isAnimating());
    PagerView* plain = showPager(find<PagerModel>(page.get(), QStringLiteral("q")));
    // With the dots switched off there is no dots widget at all, not just a hidden one.
    EXPECT_FALSE(plain->dots());
}

TEST_F(PagerViewTest, ADataPagerShowsThePlaceholderUntilRowsGiveItPages) {
    server.script(QStringLiteral("/app/rows.json"),
                  HttpResponse::json(R"X([{"t":"one"},{"t":"two"},{"t":"three"}])X"));
    // Without automatic execution the source waits for start(), which gives the test time to see
    // the pager before it has rows.
    const auto page = framePage(QStringLiteral(R"X(<VYN><GET id="rows" url="rows.json" autoexecute="false"/>
        <PAGER id="p" data="rows"><PAGE><TEXT value="{data.t}"/></PAGE></PAGER></VYN>)X"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    ASSERT_TRUE(pager);
    // The page written in the markup counts as one page in the model although the screen shows the
    // placeholder, so the count alone does not tell that rows have arrived.
    ASSERT_EQ(pager->pages().size(), 1u);
    PagerView* view = showPager(pager);
    EXPECT_EQ(shownTexts(), (QStringList{PagerModel::missingPageText()}));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    run(source->start(DataSourceModel::StartArgs{}));
    // Waits for both, because the page count and the busy flag need not change at the same moment.
    ASSERT_TRUE(waitFor([&] { return pager->pages().size() == 3 && !pager->busy(); }));
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"one"}));
    view->page(Value(QStringLiteral("last")));
    // Ends the slide by hand at the third page, offset 2 * 300.
    view->controller().stopAnimation();
    view->controller().jumpTo(600);
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"three"})) << "each page reads its own row";
}

// Ten thousand rows: the window keeps turning while they become pages (the busy ring shows meanwhile and
// the placeholder stays until they are all built), and the last page reads the last row.
TEST_F(PagerViewTest, TenThousandRowsBecomePagesWhileTheWindowTurns) {
    const auto page = tablePage(numberedRows(10000, QStringLiteral("t")), QStringLiteral(R"X(
        <PAGER id="p" data="rows"><PAGE id="proto"><TEXT value="{proto.data.t}"/></PAGE></PAGER>)X"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    ASSERT_TRUE(pager);
    PagerView* view = showPager(pager);
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source);
    // The source clears its busy flag as it hands the rows over; the pager raises it again at its first
    // turn, so the ring is looked for after the rows arrived, not at the moment they do.
    ASSERT_TRUE(waitUntil([&] { return source->rows().has_value() && pager->busy(); }, 60000))
        << "the busy ring shows while the rows become pages";
    // Still the one page from the markup: the finished pages replace it together and not one at a
    // time.
    EXPECT_EQ(pager->pages().size(), 1u) << "the window turns while the rows become pages";
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{PagerModel::missingPageText()}));
    ASSERT_TRUE(waitUntil([&] { return pager->pages().size() == 10000 && !pager->busy(); }, 60000));
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"N0"}));
    // Page 10000 is far more than 10 pages away, so the pager jumps and no slide has to be
    // finished before the texts are read.
    view->page(Value(QStringLiteral("last")));
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"N9999"}));
    EXPECT_EQ(pager->currentpage(), 10000);
}

TEST_F(PagerViewTest, ADataPagerStartsAtItsInitialPageOnceRowsArrive) {
    server.script(QStringLiteral("/app/rows.json"),
                  HttpResponse::json(R"X([{"t":"one"},{"t":"two"},{"t":"three"},{"t":"four"}])X"));
    const auto page = framePage(QStringLiteral(R"X(<VYN><GET id="rows" url="rows.json" autoexecute="false"/>
        <PAGER id="p" data="rows" initialpage="3"><PAGE><TEXT value="{data.t}"/></PAGE></PAGER></VYN>)X"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    ASSERT_TRUE(pager);
    showPager(pager);
    EXPECT_EQ(shownTexts(), (QStringList{PagerModel::missingPageText()}));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    run(source->start(DataSourceModel::StartArgs{}));
    ASSERT_TRUE(waitFor([&] { return pager->pages().size() == 4 && !pager->busy(); }));
    frame();
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"three"})) << "the placeholder was no page to start from";
    EXPECT_EQ(pager->currentpage(), 3);
    // Rows that come again keep the page the user is on.
    pager->setCurrentpage(Value(qint64(2)));
    AnimationClock clock;
    // From page 3 to page 2 is a single step; the extra 50 ms carry the clock safely past its end.
    clock.advance(PagerView::kPageStepMs + 50);
    frame();
    ASSERT_EQ(shownTexts(), (QStringList{"two"}));
    run(source->start(DataSourceModel::StartArgs{}));
    ASSERT_TRUE(waitFor([&] { return !pager->busy(); }));
    frame();
    frame();
    // Page 2 and not 3: the initial page counts for the first rows only, and later rows do not
    // send the user back to it.
    EXPECT_EQ(shownTexts(), (QStringList{"two"}));
    EXPECT_EQ(pager->currentpage(), 2);
}

TEST_F(PagerViewTest, SettingTheCurrentPageMovesThePager) {
    // Made before the move, so that the slide runs on the test's time and not on real time.
    AnimationClock clock;
    auto* pager = staticPager(5);
    PagerView* view = showPager(pager);
    EXPECT_EQ(shownTexts(), (QStringList{"Page 1"}));
    pager->setCurrentpage(Value(qint64(4)));
    // The target is known at once, while the slide has yet to run.
    EXPECT_EQ(view->lastTarget(), 4);
    // From page 1 to page 4 is three steps, and the time allowed grows with the number of pages
    // crossed.
    clock.advance(3 * PagerView::kPageStepMs + 50);
    frame();
    EXPECT_EQ(shownTexts(), (QStringList{"Page 4"}));
    EXPECT_EQ(pager->currentpage(), 4);
}

TEST_F(PagerViewTest, AQuickSwipeTurnsThePageAndASlowShortDragDoesNot) {
    // Two separate clocks: this one drives the slide after the release, the other times the
    // pointer, from which the speed of the swipe comes.
    AnimationClock animations;
    FakeClock clock;
    const auto page = framePage(QStringLiteral(R"X(<VYN><PAGER id="p">
        <PAGE><CENTER center="true"><TEXT value="Page 1"/></CENTER></PAGE>
        <PAGE><CENTER center="true"><TEXT value="Page 2"/></CENTER></PAGE>
        <PAGE><CENTER center="true"><TEXT value="Page 3"/></CENTER></PAGE></PAGER></VYN>)X"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    showPager(pager);
    // Over the page's text, a third of the pager's width, let go while the pointer still moves.
    const auto swipe = [&](int from, int to, qint64 restMs) {
        press(QPoint(from, 100));
        // Six moves 16 ms apart cover 100 pixels in 96 ms, about one pixel per millisecond.
        // Integer division makes the first stop 184 when going from 200 to 100, and the last one
        // falls exactly on `to`.
        for (int i = 1; i <= 6; ++i) {
            clock.advance(16);
            moveTo(QPoint(from + (to - from) * i / 6, 100));
        }
        // A rest before the release lets the speed die away. What is left is a drag of 100 out of
        // 300, less than half a page, so the pager slides back.
        clock.advance(restMs);
        release(QPoint(to, 100));
        animations.advance(500);
        frame();
    };
    struct Case {
        int from;
        int to;
        qint64 restMs;
        int page;
    };
    // The cases build on one another: two quick swipes go from page 1 to 2 and 3, one goes back to
    // 2, and the two slow drags, one each way, leave it there.
    for (const Case& step : {Case{200, 100, 0, 2}, Case{200, 100, 0, 3}, Case{100, 200, 0, 2},
                             Case{200, 100, 200, 2}, Case{100, 200, 200, 2}}) {
        swipe(step.from, step.to, step.restMs);
        EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Page %1").arg(step.page)}))
            << step.from << " to " << step.to << " resting " << step.restMs;
        EXPECT_EQ(pager->currentpage(), step.page);
    }
}

TEST_F(PagerViewTest, EachTurnOfTheWheelTurnsOneWholePage) {
    AnimationClock animations;
    auto* pager = staticPager(3);
    PagerView* view = showPager(pager);
    // Eighths of a degree: 120 is one notch, positive towards the first page. A touchpad's short
    // sideways stroke comes in pixels.
    const struct {
        QPoint angle;
        QPoint pixels;
        int page;
        const char* what;
    } turns[] = {
        {{-120, 0}, {}, 2, "a sideways notch"},
        {{0, -120}, {}, 3, "an ordinary wheel's notch"},
        {{0, -120}, {}, 3, "past the last page the pager stays"},
        {{0, 120}, {}, 2, "back"},
        {{}, {-8, 0}, 3, "a short stroke of a touchpad"},
        {{}, {20, 0}, 2, "and back"},
    };
    // Each turn starts where the one before ended, so the order of the table matters: 2, 3, 3, 2,
    // 3, 2.
    for (const auto& turn : turns) {
        QWidget* list = view->pageList();
        const QPointF at(150, 100);
        QWheelEvent event(at, list->mapToGlobal(at), turn.pixels, turn.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &event);
        // Half way there, more turns the same way do not take it further.
        animations.advance(50);
        // Sent again only while the slide runs. Once it has ended, the same event would rightly
        // count as a new turn and move one page more.
        if (view->controller().isAnimating())
            QApplication::sendEvent(list, &event);
        animations.advance(500);
        frame();
        EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Page %1").arg(turn.page)})) << turn.what;
        EXPECT_EQ(pager->currentpage(), turn.page) << turn.what;
        // The pager has to rest exactly on a page edge; the visible text alone would not show a
        // slide that stopped a few pixels short.
        EXPECT_DOUBLE_EQ(view->controller().offset(), (turn.page - 1) * view->pageExtent()) << turn.what;
    }
}

TEST_F(PagerViewTest, ThePagerIsDrawnAsTheBoxItIs) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN><PAGER id="p" margin="10" border="all" bordercolor="#0000ff"
        borderwidth="4"><PAGE><TEXT value="Page 1"/></PAGE></PAGER></VYN>)X"));
    auto* pager = find<PagerModel>(page.get(), QStringLiteral("p"));
    PagerView* view = showPager(pager);
    ASSERT_TRUE(view->pageList());
    const QRect pages(view->pageList()->mapTo(m_window.get(), QPoint()), view->pageList()->size());
    // A margin of 10 and a border of 4 put the pages 14 in from each side, which takes 28 off both
    // the width and the height.
    EXPECT_EQ(pages, QRect(14, 14, 300 - 28, 200 - 28)) << "inside the margin and the border";
    const QImage image = shot();
    // The border covers columns 10 to 13 and the margin columns 0 to 9, so x = 11 and x = 5 fall
    // inside one each. The margin is checked by its alpha because nothing is painted there.
    EXPECT_EQ(image.pixelColor(11, 100), QColor(Qt::blue)) << "the border";
    EXPECT_EQ(image.pixelColor(5, 100).alpha(), 0) << "the margin";
    ASSERT_TRUE(view->dots());
    const QRect dots(view->dots()->mapTo(m_window.get(), QPoint()), view->dots()->size());
    EXPECT_TRUE(pages.contains(dots)) << "the dots stand over the pages' foot";
}

TEST_F(PagerViewTest, ThePlaceholderOfAPagerWithoutPagesSitsInTheMiddle) {
    const auto page = framePage(QStringLiteral("<VYN><PAGER id=\"p\"/></VYN>"));
    showPager(find<PagerModel>(page.get(), QStringLiteral("p")));
    TextView* text = nullptr;
    for (TextView* view : findViews<TextView>(m_window.get()))
        if (view->visibleText() == PagerModel::missingPageText())
            text = view;
    ASSERT_TRUE(text);
    // The centre of the text in window coordinates, to be compared with 150, 100, the middle of
    // the 300 by 200 window.
    const QPoint centre = text->mapTo(m_window.get(), text->rect().center());
    EXPECT_NEAR(centre.x(), 150, 2);
    EXPECT_NEAR(centre.y(), 100, 2);
}

} // namespace
} // namespace vyn::test
