// Overlay and label tooltips on real pages: which element builds which, the bubble shown by a tap, a long
// press or the pointer (on a fake clock), its place beside the trigger, the barrier, the open and close
// methods, and the single auto-hide time-out.

#include "support/file_access.h"
#include "support/page_window.h"

#include "views/overlay_view.h"
#include "views/view_theme.h"
#include "widgets/box/box_model.h"
#include "widgets/tooltip/v1/label_tooltip_model.h"
#include "widgets/tooltip/v1/label_tooltip_view.h"
#include "widgets/tooltip/v2/src/tooltip_overlay_view.h"
#include "widgets/tooltip/v2/tooltip_model.h"
#include "widgets/tooltip/v2/tooltip_view.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>

namespace vyn::test {
namespace {

// Fixture for pages with one tooltip host. It finds the tooltip through the host's view, sends
// pointer input at the host's centre and reports the bubble in window coordinates, so that the
// tests can compare places in plain pixels.
class TooltipTest : public PageWindowTest {
protected:
    /// A page with a 60 × 30 box "host" at (100, 100) carrying a tooltip with `attributes` and a text.
    TooltipView* showHost(const QString& attributes, QSize size = QSize(400, 300)) {
        // The column's margin puts the host's top-left corner at (100, 100); the positions
        // expected in the tests are counted from there.
        showPage(
            QStringLiteral(
                R"(<VYN><COLUMN margin="100,0,0,100"><BOX id="host" width="60" height="30" color="#0000FF">
            <TOOLTIP id="tip" %1><TEXT value="Hello there"/></TOOLTIP></BOX></COLUMN></VYN>)")
                .arg(attributes),
            size);
        // The bubble is measured after the first frame, so a second one runs before a test looks
        // at the view.
        frame();
        frame();
        return tooltipView();
    }
    // The tooltip view wraps its host, which makes it the parent widget of the host's view. The
    // result is null when the host has no view or when its parent is something else.
    TooltipView* tooltipView() {
        WidgetView* host = viewOf(QStringLiteral("host"));
        return host ? dynamic_cast<TooltipView*>(host->parentWidget()) : nullptr;
    }
    QPoint hostCenter() { return rectOf(QStringLiteral("host")).center(); }
    /// The pointer rests on `widget` at `point`: the toolkit asks it for its tooltip.
    void rest(QWidget* widget, QPoint point) {
        // A failed assertion leaves just this helper and not the test that called it.
        ASSERT_TRUE(widget);
        QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
        QCoreApplication::sendEvent(widget, &help);
        frame();
    }
    void tap() {
        click(hostCenter());
        frame();
    }
    /// Where the bubble lies in the window (empty while hidden).
    QRect bubbleRect() {
        TooltipView* view = tooltipView();
        WidgetView* bubble = view ? view->bubbleView() : nullptr;
        // Visibility is asked relative to the test window, so the answer does not depend on
        // whether the window itself is on screen.
        if (!bubble || !bubble->isVisibleTo(m_window.get()))
            return {};
        return QRect(bubble->mapTo(m_window.get(), QPoint(0, 0)), bubble->size());
    }
};

TEST_F(TooltipTest, TheFactoryTellsTheTwoTooltipsApartByTheirAttributes) {
    // The markup has three cases: a box with two tooltip children, a TIP that wraps a box and has
    // a text attribute, and a TIP whose text comes from a child element. The middle one becomes a
    // label tooltip, the others overlay tooltips.
    showPage(QStringLiteral(R"(<VYN><BOX id="a"><TOOLTIP id="t1"><TEXT value="x"/></TOOLTIP>
        <TOOLTIP id="t2"/></BOX><TIP id="label" text="hint"><BOX id="inside"/></TIP>
        <BOX id="b"><TIP id="t3"><TEXT value="child text"/></TIP></BOX></VYN>)"));
    auto* a = dynamic_cast<ViewableWidgetModel*>(find(QStringLiteral("a")));
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->tooltip());
    EXPECT_EQ(a->tooltip()->id(), QStringLiteral("t1")) << "the first tooltip child counts";
    EXPECT_TRUE(a->children().empty()) << "every tooltip child is taken out of the children";
    EXPECT_TRUE(dynamic_cast<LabelTooltipModel*>(find(QStringLiteral("label"))));
    auto* b = dynamic_cast<ViewableWidgetModel*>(find(QStringLiteral("b")));
    ASSERT_TRUE(b && b->tooltip());
    EXPECT_TRUE(dynamic_cast<TooltipModel*>(b->tooltip().get())) << "a child element named text is content";
}

TEST_F(TooltipTest, TheModelReadsItsAttributesWithTheirDefaults) {
    // "Tap" with a capital is not accepted as an open method, while "leftend" is accepted as a
    // position, since position names ignore case. The attributes left out show the defaults.
    showHost(QStringLiteral(R"(margin="6" openMethod="Tap" position="leftend" timeout="300")"));
    auto* tip = dynamic_cast<TooltipModel*>(
        static_cast<ViewableWidgetModel*>(find(QStringLiteral("host")))->tooltip().get());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->margins(), 6);
    EXPECT_EQ(value(QStringLiteral("tip.padding")).toDouble(), 6) << "the padding is kept under its own key";
    EXPECT_FALSE(tip->openMethod()) << "open methods are matched exactly";
    EXPECT_EQ(tip->radius(), 8);
    EXPECT_EQ(tip->distance(), 10);
    EXPECT_TRUE(tip->arrow());
    EXPECT_FALSE(tip->modal());
    EXPECT_EQ(tip->timeout(), 300);
    EXPECT_EQ(tooltipView()->position(), TooltipPosition::leftEnd);
    EXPECT_EQ(tooltipView()->opener(), OpenMethods::longpress)
        << "without a mouse the fallback is a long press";
}

TEST_F(TooltipTest, TheBubbleIsMeasuredAfterTheFirstFrameAndShownBesideTheTriggerOnATap) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap")"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->measured());
    // Being wider than the padding on both sides proves that the content was measured too.
    EXPECT_GT(view->bubbleBox().width, 2 * TooltipModel::kDefaultPadding);
    EXPECT_TRUE(bubbleRect().isEmpty()) << "measured, not shown";
    // Measuring goes through an entry in the overlay; if that entry stayed, the overlay would hold
    // something that no tooltip shows.
    EXPECT_EQ(OverlayView::of(view)->entryCount(), 0u) << "the measuring entry is gone";

    tap();
    ASSERT_TRUE(view->isShown());
    // To the right of the host's middle: 100 + 60 + 10 (distance) + 10 (arrow).
    const QRect bubble = bubbleRect();
    EXPECT_EQ(bubble.left(), 180);
    // The host spans 100 to 130 vertically, so its middle is 100 + 30 / 2 = 115 and the bubble is
    // centred on it.
    EXPECT_EQ(bubble.center().y(), 115);
    EXPECT_EQ(bubble.width(), int(view->bubbleBox().width));
    // What the user sees: the bubble in the theme's surface variant with the text on it.
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(bubble.left() + 3, bubble.center().y()), QColor(0xE7, 0xE0, 0xEC));
    // Counts dark pixels along the bubble's middle row. The background's lightness is about 230,
    // far above the limit of 120, so it cannot be counted as text.
    int ink = 0;
    for (int x = bubble.left(); x < bubble.right(); ++x)
        if (image.pixelColor(x, bubble.center().y()).lightness() < 120)
            ++ink;
    EXPECT_GT(ink, 0) << "the text is drawn inside";
    ASSERT_TRUE(view->arrowView());
    const QRect arrow(view->arrowView()->mapTo(m_window.get(), QPoint()), view->arrowView()->size());
    // On the right side the arrow is turned, 10 wide and 16 high. It ends where the bubble begins,
    // 180 - 10 = 170, and is centred on the host, 115 - 16 / 2 = 107.
    EXPECT_EQ(arrow, QRect(170, 107, 10, 16));

    tap();
    EXPECT_FALSE(view->isShown());
    EXPECT_TRUE(bubbleRect().isEmpty());
}

TEST_F(TooltipTest, ABubbleThatDoesNotFitOnTheRightGoesAboveTheTrigger) {
    // In a window 220 wide, a bubble starting at 180 has just 40 pixels left, too few for this
    // text, so the fallback placements are tried.
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap")"), QSize(220, 300));
    tap();
    ASSERT_TRUE(view->shownAt());
    EXPECT_EQ(view->shownAt()->position, TooltipPosition::topCenter);
    EXPECT_LT(bubbleRect().bottom(), 100);
}

TEST_F(TooltipTest, AHostThatTakesTapsItselfStillOpensItsTooltip) {
    // The host's own gesture takes the pointer; the tooltip watches it go by.
    for (const char* opener : {"tap", "longpress"}) {
        SCOPED_TRACE(opener);
        // The raw string needs the delimiter x because the onclick value ends in a parenthesis
        // followed by a quote, which would close a plain raw string early.
        showPage(QStringLiteral(R"x(<VYN><VAR id="taps" value="0"/><COLUMN margin="100,0,0,100">
            <GESTURE id="host" onclick="set('taps.value', '={taps.value} + 1')">
            <BOX width="60" height="30" color="#0000FF"/>
            <TOOLTIP openMethod="%1"><TEXT value="Hello there"/></TOOLTIP></GESTURE></COLUMN></VYN>)x")
                     .arg(QString::fromLatin1(opener)),
                 QSize(400, 300));
        frame();
        frame();
        TooltipView* view = tooltipView();
        ASSERT_TRUE(view);
        // Comparing with a std::string compares the characters; two char pointers would be
        // compared by address.
        const bool tapping = opener == std::string("tap");
        press(hostCenter());
        // 10 ms is short enough for a tap, and 500 ms is exactly where a press becomes a long
        // press.
        clock.advance(tapping ? 10 : 500);
        release(hostCenter());
        clock.advance(300);
        frame();
        EXPECT_TRUE(view->isShown());
        // A long press must not count as the host's tap, so in that pass the counter stays at 0.
        EXPECT_EQ(value(QStringLiteral("taps.value")).toDouble(), tapping ? 1 : 0)
            << "the host's own tap runs once";
        press(hostCenter());
        clock.advance(tapping ? 10 : 500);
        release(hostCenter());
        clock.advance(300);
        frame();
        EXPECT_FALSE(view->isShown()) << "the same gesture again hides it";
    }
}

TEST_F(TooltipTest, ALongPressOpensAndTheNextLongPressCloses) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="longpress")"));
    press(hostCenter());
    clock.advance(499);
    EXPECT_FALSE(view->isShown());
    // The bubble opens when the 500 ms are reached, with the button still down, and does not wait
    // for the release.
    clock.advance(1);
    EXPECT_TRUE(view->isShown());
    release(hostCenter());
    frame();
    EXPECT_TRUE(view->isShown()) << "the release of a long press is no tap";
    tap();
    EXPECT_TRUE(view->isShown()) << "a tap does not close what a long press opened";
    press(hostCenter());
    clock.advance(500);
    release(hostCenter());
    EXPECT_FALSE(view->isShown());
}

TEST_F(TooltipTest, HoverShowsOnEnteringAndHidesAfterLeavingUnlessThePointerComesBack) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="hover" timeout="2000")"));
    // The enter and leave events are sent straight to the tooltip view, so the test does not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &enter);
    frame();
    EXPECT_TRUE(view->isShown());
    // For hover the time-out starts when the pointer leaves and not when the bubble opens, so even
    // 10000 ms do not hide it.
    clock.advance(10000);
    EXPECT_TRUE(view->isShown()) << "it stays while the pointer does";
    QCoreApplication::sendEvent(view, &leave);
    clock.advance(1500);
    QCoreApplication::sendEvent(view, &enter);
    // By now 2500 ms have passed since the pointer left, more than the time-out of 2000. The
    // bubble is still there because coming back cancelled the hiding.
    clock.advance(1000);
    EXPECT_TRUE(view->isShown()) << "the pointer came back in time";
    QCoreApplication::sendEvent(view, &leave);
    // The second leave starts a full 2000 ms of its own; nothing of the earlier 1500 is counted.
    clock.advance(1999);
    EXPECT_TRUE(view->isShown());
    clock.advance(1);
    EXPECT_FALSE(view->isShown());

    // Without a time-out it goes 250 ms after the pointer.
    view = showHost(QStringLiteral(R"(openMethod="hover")"));
    QCoreApplication::sendEvent(view, &enter);
    QCoreApplication::sendEvent(view, &leave);
    clock.advance(249);
    EXPECT_TRUE(view->isShown());
    clock.advance(1);
    EXPECT_FALSE(view->isShown());
}

TEST_F(TooltipTest, OneTimeOutRunsAtATimeAndEachOpeningStartsItAgain) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap" timeout="3000")"));
    tap();
    EXPECT_TRUE(view->isShown());
    clock.advance(1000);
    tap();
    EXPECT_FALSE(view->isShown());
    clock.advance(1000);
    tap();
    EXPECT_TRUE(view->isShown());
    // The first opening's time-out ended with its bubble: the second lasts its own three seconds.
    clock.advance(1000);
    // Counted from the first opening, the bubble closed at 1000 and opened again at 2000. This is
    // 3000, when a time-out left from the first opening would hide it; its own ends at 5000.
    EXPECT_TRUE(view->isShown());
    clock.advance(1999);
    EXPECT_TRUE(view->isShown());
    clock.advance(1);
    EXPECT_FALSE(view->isShown());
}

TEST_F(TooltipTest, AModalTooltipDimsThePageAndATapOnTheBarrierCloses) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap" modal="true")"));
    tap();
    ASSERT_TRUE(view->barrierView());
    const QImage image = shot();
    // The point lies well away from the host and the bubble, so it shows the page through the
    // barrier. On a white page 38 % black leaves 255 × 0.62, about 158, which is below the limit
    // of 200.
    const QColor dimmed = image.pixelColor(20, 250);
    EXPECT_LT(dimmed.lightness(), 200) << "black at 38 % over the page";
    EXPECT_EQ(image.pixelColor(hostCenter()), QColor(0, 0, 255)) << "the trigger stays above the barrier";
    click({20, 250});
    frame();
    EXPECT_FALSE(view->isShown());
}

TEST_F(TooltipTest, AModalTooltipsTriggerTakesThePointerThroughTheBarrier) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap" modal="true")"));
    tap();
    ASSERT_TRUE(view->barrierView());
    // Frames that place the page again keep the hole over the trigger.
    for (int i = 0; i < 3; ++i) {
        // The heights are 300, 301 and 302, so the later passes change the window's size and make
        // the page place its parts again.
        m_window->resize(400, 300 + i);
        frame();
    }
    QWidget* under = m_window->childAt(hostCenter());
    // childAt gives the innermost child under the point, which may be the host or something inside
    // it, so the test asks whether the tooltip view is an ancestor.
    EXPECT_TRUE(under && view->isAncestorOf(under)) << "the pointer over the trigger reaches the trigger";
    EXPECT_FALSE(m_window->childAt({20, 250}) == nullptr) << "the barrier takes it elsewhere";
    tap();
    EXPECT_FALSE(view->isShown()) << "the same tap again hides the bubble";
    tap();
    EXPECT_TRUE(view->isShown());
}

TEST_F(TooltipTest, OpenAndCloseAnswerTrueAndActOnlyWhenTheyChangeSomething) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="manual")"));
    tap();
    EXPECT_FALSE(view->isShown()) << "manual tooltips ignore the pointer";
    run(QStringLiteral("tip.open()"));
    EXPECT_TRUE(view->isShown());
    run(QStringLiteral("tip.open()"));
    EXPECT_TRUE(view->isShown());
    auto* tip = view->tooltip();
    // The method name is matched without regard to case or surrounding spaces.
    EXPECT_EQ(result(tip->execute(QStringLiteral("page"), QStringLiteral(" CLOSE "), Value())), Value(true));
    EXPECT_FALSE(view->isShown());
    // Closing a hidden tooltip also answers true, so a caller cannot tell from the answer whether
    // the bubble changed.
    EXPECT_EQ(result(tip->execute(QStringLiteral("page"), QStringLiteral("close"), Value())), Value(true));
}

TEST_F(TooltipTest, AnyPageChangeHidesTheBubble) {
    TooltipView* view = showHost(QStringLiteral(R"(openMethod="tap")"));
    tap();
    ASSERT_TRUE(view->isShown());
    // The notification is called directly, so no real navigation is needed.
    view->onNavigatorChange();
    EXPECT_FALSE(view->isShown());
}

TEST_F(TooltipTest, ALabelTooltipShowsItsTextOverItsChildren) {
    // The three labels show the order of the sources: label wins over text, and text over value.
    // The third is bound to a name that does not exist yet and so starts empty.
    showPage(
        QStringLiteral(R"(<VYN><TIP id="t" label="First" text="Second"><BOX id="a" width="40" height="20"/>
        </TIP><TIP id="v" text="Third" value="Fourth"><BOX width="10" height="10"/></TIP>
        <TIP id="empty" label="{nothing.value}"><BOX id="b" width="30" height="20"/></TIP></VYN>)"));
    auto* first = dynamic_cast<LabelTooltipModel*>(find(QStringLiteral("t")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label(), QStringLiteral("First"));
    auto* third = dynamic_cast<LabelTooltipModel*>(find(QStringLiteral("v")));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->label(), QStringLiteral("Third")) << "text before value";

    WidgetView* child = viewOf(QStringLiteral("a"));
    ASSERT_TRUE(child);
    EXPECT_EQ(rectOf(QStringLiteral("a")).size(), QSize(40, 20)) << "the children are drawn in its place";
    auto* tip = dynamic_cast<LabelTooltipView*>(viewOf(QStringLiteral("t")));
    ASSERT_TRUE(tip);
    // The event goes to the child and not to the tooltip's view, as the child is the widget under
    // the pointer; the tooltip has to notice it from there.
    rest(child, QPoint(5, 5));
    LabelBubbleView* bubble = tip->bubble();
    ASSERT_TRUE(bubble) << "the pointer resting on a child shows the bubble";
    EXPECT_EQ(bubble->text(), QStringLiteral("First"));
    EXPECT_FALSE(QToolTip::isVisible()) << "the bubble is the element's own";
    // Centred below the child, in the theme's surface-variant colour.
    const QRect at(bubble->mapTo(m_window.get(), QPoint(0, 0)), bubble->size());
    const QRect host = rectOf(QStringLiteral("a"));
    // The bubble's top is counted from the child's middle and not from its lower edge; one pixel
    // is allowed for rounding.
    EXPECT_NEAR(at.top(), host.center().y() + LabelTooltipView::kVerticalOffset, 1);
    EXPECT_GE(at.height(), LabelBubbleView::kMinHeight);
    const QImage shot = m_window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(at.center().x(), at.top() + 2),
              ViewTheme::color(QStringLiteral("surfacevariant")));
    // It goes when the pointer leaves, and after a while when it stays.
    QEvent leave(QEvent::Leave);
    // After this bubble() is null, so the checks below ask the view again and do not use the
    // pointer fetched earlier.
    QCoreApplication::sendEvent(tip, &leave);
    EXPECT_FALSE(tip->bubble());
    rest(child, QPoint(5, 5));
    ASSERT_TRUE(tip->bubble());
    clock.advance(LabelTooltipView::kShowMs);
    EXPECT_FALSE(tip->bubble());

    auto* empty = dynamic_cast<LabelTooltipView*>(viewOf(QStringLiteral("empty")));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->label().isEmpty()) << "an empty label gives no tooltip";
    rest(viewOf(QStringLiteral("b")), QPoint(5, 5));
    EXPECT_FALSE(empty->bubble());
    // Giving the missing name a value fills the label through its binding, without the page being
    // built again.
    run(QStringLiteral("set('nothing', 'Now bound')"));
    EXPECT_EQ(empty->label(), QStringLiteral("Now bound"));
}

TEST_F(TooltipTest, ALabelIsShownAsWrittenAndNamesNoFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    // The picture really exists, so an attempt to load it would succeed and could be noticed. The
    // folder is removed when `folder` goes out of scope.
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    // The watch starts after the picture is saved; otherwise writing the file would count as an
    // event.
    test::OpenWatch watch(folder.path());
    ASSERT_TRUE(watch.watching());
    const qint64 before = test::residentKb();

    // Both %1 markers are replaced by the picture's path, once plain and once as a file URL.
    // /dev/zero has no end, so reading it would show up as growing memory.
    const QString label =
        QStringLiteral("<b>bold</b><img src='/dev/zero'><img src='%1'><img src='file://%1'>").arg(picture);
    // Escaping keeps the label's angle brackets from breaking the page markup; the parser turns
    // them back, so the model receives the label as it was written.
    showPage(QStringLiteral(R"(<VYN><TIP id="t" label="%1"><BOX id="a" width="40" height="20"/></TIP></VYN>)")
                 .arg(label.toHtmlEscaped()));
    auto* tip = dynamic_cast<LabelTooltipView*>(viewOf(QStringLiteral("t")));
    ASSERT_TRUE(tip);
    rest(viewOf(QStringLiteral("a")), QPoint(5, 5));
    ASSERT_TRUE(tip->bubble());
    EXPECT_EQ(tip->bubble()->text(), label) << "markup is text";
    EXPECT_GT(tip->bubble()->width(), 200) << "a long label wraps within the page, not within a few words";
    const QImage shot = m_window->grab().toImage();
    // A drawn picture would leave pixels of pure red, a colour that nothing else on this page is
    // given.
    int reddish = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            reddish += shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_EQ(reddish, 0);
    EXPECT_EQ(watch.events(), 0) << "the picture's file was not opened";
    EXPECT_TRUE(test::openFiles(QStringLiteral("/dev/zero")).isEmpty());
    // The limit is 64 × 1024 kB, or 64 MiB, which leaves room for the ordinary cost of building
    // and drawing a page.
    EXPECT_LT(test::residentKb() - before, 64 * 1024);
}

TEST_F(TooltipTest, ThePageTakesTapsBesideAShownBubbleAfterItsLayoutChanged) {
    // What changes the page's layout while the bubble is shown: a box above it grows, or the host hides.
    const char* const changes[] = {"set('tall.value', '40')", "set('vis.value', 'false')"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // Each pass builds the page anew, so the counter starts at 0 again and no bubble is left
        // from the pass before.
        showPage(QStringLiteral(R"x(<VYN><VAR id="tall" value="10"/><VAR id="vis" value="true"/>
            <VAR id="taps" value="0"/><COLUMN><BOX id="above" width="60" height="{tall.value}"/>
            <BOX id="host" width="60" height="30" color="#0000FF" visible="{vis.value}">
            <TOOLTIP id="tip" openMethod="tap"><TEXT value="Hello there"/></TOOLTIP></BOX>
            <GESTURE id="pad" onclick="set('taps.value', '={taps.value} + 1')">
            <BOX id="area" width="100" height="50" color="#00FF00"/></GESTURE></COLUMN></VYN>)x"),
                 QSize(400, 300));
        frame();
        frame();
        tap();
        ASSERT_TRUE(tooltipView()->isShown());
        const QRect bubble = bubbleRect();
        run(QString::fromLatin1(change));
        frame();
        frame();
        // The place is read after the change and two frames because the area moves: when the box
        // above grows from 10 to 40, it ends up 30 pixels lower.
        const QPoint area = rectOf(QStringLiteral("area")).center();
        // A tap inside the bubble would prove nothing about the page, so the test stops here if
        // the two overlap.
        ASSERT_FALSE(bubble.contains(area));
        click(area);
        clock.advance(300);
        frame();
        EXPECT_EQ(value(QStringLiteral("taps.value")).toDouble(), 1)
            << "a tap beside the bubble reaches the page";
        // This tooltip is not modal, so a tap elsewhere reaches the page and does not close the
        // bubble.
        EXPECT_TRUE(tooltipView()->isShown());
    }
}

} // namespace
} // namespace vyn::test
