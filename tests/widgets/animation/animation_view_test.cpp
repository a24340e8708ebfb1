// Animations and transitions on screen: pages built from markup, shown offscreen, driven frame by frame
// with the animation clock, and checked on the pixels, the run's values and the event strings run.

#include "media_fixture.h"

#include "support/pure_colors.h"

#include "views/interaction_views.h"
#include "widgets/animation/animation_child/fade/fade_transition_model.h"
#include "widgets/animation/animation_child/fade/fade_transition_view.h"
#include "widgets/animation/animation_child/flip/flip_card_model.h"
#include "widgets/animation/animation_child/flip/flip_card_view.h"
#include "widgets/animation/animation_child/rotate/rotate_transition_view.h"
#include "widgets/animation/animation_child/scale/scale_transition_model.h"
#include "widgets/animation/animation_child/scale/scale_transition_view.h"
#include "widgets/animation/animation_child/slide/slide_transition_view.h"
#include "widgets/animation/animation_child/transition_view.h"
#include "widgets/animation/animation_child/tween/tween_model.h"
#include "widgets/animation/animation_model.h"
#include "widgets/animation/animation_view.h"
#include "widgets/box/box_model.h"
#include "widgets/box/box_view.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/text/text_model.h"

#include <QMouseEvent>

namespace vyn {
namespace {

using test::kBlue;
using test::kRed;
using test::kWhite;

class AnimationViewTest : public test::MediaTest {
protected:
    /// Runs `method` of `model` (the element methods that event strings call).
    static void call(const WidgetModel::Ptr& model, const QString& method, Value arguments = {}) {
        model->execute(QString(), method, std::move(arguments));
    }
    /// The model of `id` among the page's models (attached animations included).
    static WidgetModel::Ptr find(const std::shared_ptr<test::EventPage>& page, const QString& id) {
        std::vector<WidgetModel::Ptr> open(page->children().begin(), page->children().end());
        while (!open.empty()) {
            WidgetModel::Ptr model = open.back();
            open.pop_back();
            if (model->id() == id)
                return model;
            if (auto* viewable = dynamic_cast<ViewableWidgetModel*>(model.get()))
                open.insert(open.end(), viewable->animations().begin(), viewable->animations().end());
            if (model->hasChildList())
                open.insert(open.end(), model->children().begin(), model->children().end());
        }
        return nullptr;
    }
    /// Shows the page's first child in a window of `size`.
    WidgetView* showPage(const std::shared_ptr<test::EventPage>& page, QSize size = QSize(200, 100)) {
        return showModel(page->children().front(), size);
    }
    QColor at(int x, int y) { return shotOnWhite().pixelColor(x, y); }
    /// What a window of 300 by 200 shows of the page once the animation `id` ran for `ms`.
    QImage shotAfterRun(const std::shared_ptr<test::EventPage>& page, const QString& id, qint64 ms) {
        showPage(page, QSize(300, 200));
        call(find(page, id), QStringLiteral("start"));
        advance(ms);
        return shotOnWhite();
    }
};

TEST_F(AnimationViewTest, AnAnimationFadesItsElementInAndOutAgain) {
    const auto p = page(QStringLiteral("<BOX id='box' color='#FF0000'>"
                                       "<ANIMATE id='a' duration='500' oncomplete='done' ondismiss='back'>"
                                       "<FADE/></ANIMATE></BOX>"));
    WidgetView* root = showPage(p);
    // The box's view is wrapped in the animation's, and that one in the fade's.
    auto* animation = dynamic_cast<AnimationView*>(root);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->model()->id(), QStringLiteral("a"));
    EXPECT_TRUE(near(at(100, 50), kWhite));

    call(find(p, QStringLiteral("box")), QStringLiteral("animate"));
    advance(0);
    EXPECT_TRUE(near(at(100, 50), kWhite));
    advance(250);
    EXPECT_TRUE(near(at(100, 50), QColor(255, 128, 128))) << at(100, 50).name().toStdString();
    advance(250);
    EXPECT_TRUE(near(at(100, 50), kRed));
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("a: done")});

    // Started at its end it runs back.
    call(find(p, QStringLiteral("box")), QStringLiteral("animate"));
    advance(250);
    EXPECT_TRUE(near(at(100, 50), QColor(255, 128, 128)));
    advance(250);
    EXPECT_TRUE(near(at(100, 50), kWhite));
    EXPECT_EQ(runtime.runs, (QStringList{QStringLiteral("a: done"), QStringLiteral("a: back")}));
}

TEST_F(AnimationViewTest, TheFirstTransitionIsInnermostAndTheFirstAnimationOutermost) {
    const auto p = page(QStringLiteral("<BOX id='box' color='#FF0000'>"
                                       "<ANIMATE id='a1'><FADE id='f'/><SLIDE id='s'/></ANIMATE>"
                                       "<ANIMATE id='a2'/></BOX>"));
    WidgetView* root = showPage(p);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->model()->id(), QStringLiteral("a1"));
    WidgetView* slide = root->childViewOf(find(p, QStringLiteral("s")).get());
    ASSERT_TRUE(dynamic_cast<SlideTransitionView*>(slide));
    WidgetView* fade = slide->childViewOf(find(p, QStringLiteral("f")).get());
    ASSERT_TRUE(dynamic_cast<FadeTransitionView*>(fade));
    WidgetView* second = fade->childViewOf(find(p, QStringLiteral("a2")).get());
    ASSERT_TRUE(dynamic_cast<AnimationView*>(second));
    EXPECT_TRUE(dynamic_cast<BoxView*>(second->childViewOf(find(p, QStringLiteral("box")).get())));
    // The animation without transitions shows the element as it is.
    auto* fadeView = static_cast<FadeTransitionView*>(fade);
    EXPECT_EQ(fadeView->opacity(), 0.0);
}

TEST_F(AnimationViewTest, ASlideMovesItsElementFromOneWidthToTheLeft) {
    const auto p = page(QStringLiteral("<ROW><BOX id='box' width='100' height='50' color='#FF0000'>"
                                       "<SLIDE id='s' duration='400'/></BOX></ROW>"));
    showPage(p);
    // A transition attached directly rests at its start and never plays by itself.
    advance(400);
    EXPECT_EQ(count(shotOnWhite(), kRed), 0);

    call(find(p, QStringLiteral("s")), QStringLiteral("start"));
    advance(200);
    QImage image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(25, 25), kRed));
    EXPECT_TRUE(near(image.pixelColor(75, 25), kWhite));
    advance(200);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(5, 25), kRed));
    EXPECT_TRUE(near(image.pixelColor(95, 25), kRed));
    EXPECT_TRUE(near(image.pixelColor(105, 25), kWhite));
}

TEST_F(AnimationViewTest, AFlipCardTurnsOverAndShowsTheOtherFace) {
    const auto p = page(QStringLiteral("<STACK id='card' width='100' height='100'>"
                                       "<BOX color='#FF0000'/><BOX color='#0000FF'/>"
                                       "<FLIP id='f' duration='400'/></STACK>"));
    showPage(p, QSize(100, 100));
    auto flip = std::dynamic_pointer_cast<FlipCardModel>(find(p, QStringLiteral("f")));
    ASSERT_TRUE(flip);
    // At rest the second face shows.
    EXPECT_TRUE(near(at(50, 50), kBlue));
    EXPECT_TRUE(near(at(3, 50), kBlue));

    call(flip, QStringLiteral("start"));
    advance(100);
    QImage image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(50, 50), kBlue));
    EXPECT_TRUE(near(image.pixelColor(3, 50), kWhite)) << "turned a quarter, the card is narrower";
    advance(100);
    // Half-way the card stands on its edge.
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(25, 50), kWhite));
    EXPECT_TRUE(near(image.pixelColor(75, 50), kWhite));
    advance(100);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(50, 50), kRed)) << "past half-way the first face shows";
    EXPECT_TRUE(near(image.pixelColor(3, 50), kWhite));
    advance(100);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(3, 50), kRed));
    EXPECT_TRUE(near(image.pixelColor(96, 50), kRed));
    EXPECT_EQ(flip->side(), QStringLiteral("back"));

    call(flip, QStringLiteral("start"));
    advance(400);
    EXPECT_TRUE(near(at(50, 50), kBlue));
    EXPECT_EQ(flip->side(), QStringLiteral("front"));
}

TEST_F(AnimationViewTest, RunOnceReverseResetAndStop) {
    const auto p =
        page(QStringLiteral("<COLUMN>"
                            "<BOX id='once' height='10'><FADE id='f1' duration='100' runonce='true' "
                            "onstart='started' oncomplete='completed'/></BOX>"
                            "<BOX id='again' height='10'><FADE id='f2' duration='100' "
                            "ondismiss='dismissed'/></BOX></COLUMN>"));
    showPage(p);
    const auto once = std::static_pointer_cast<AnimationModel>(find(p, QStringLiteral("f1")));
    const auto again = std::static_pointer_cast<AnimationModel>(find(p, QStringLiteral("f2")));

    call(once, QStringLiteral("start"));
    advance(100);
    EXPECT_TRUE(once->hasRun());
    EXPECT_EQ(once->targetValue(), 1);
    call(once, QStringLiteral("stop"));
    call(once, QStringLiteral("start"));
    advance(100);
    EXPECT_EQ(runtime.runs.count(QStringLiteral("f1: started")), 1);
    EXPECT_EQ(runtime.runs.count(QStringLiteral("f1: completed")), 1);
    EXPECT_EQ(once->targetValue(), 0) << "the stop put it back at the start";

    // A reset at the start runs nothing; one during a run runs the dismiss event.
    runtime.runs.clear();
    call(again, QStringLiteral("reset"));
    EXPECT_TRUE(runtime.runs.isEmpty());
    call(again, QStringLiteral("start"));
    advance(50);
    call(again, QStringLiteral("reset"));
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("f2: dismissed")});
    advance(100);
    EXPECT_EQ(again->targetValue(), 0);

    // A stop during a run puts the element back at the start of its transitions.
    call(again, QStringLiteral("start"));
    advance(50);
    call(again, QStringLiteral("stop"));
    advance(100);
    const QList<FadeTransitionView*> fades = findViews<FadeTransitionView>(m_window.get());
    ASSERT_EQ(fades.size(), 2);
    for (FadeTransitionView* view : fades)
        if (view->model() == again.get())
            EXPECT_EQ(view->opacity(), 0.0);
    EXPECT_EQ(runtime.runs.count(QStringLiteral("f2: dismissed")), 2);
}

TEST_F(AnimationViewTest, PageEventsStartStopAndReset) {
    const auto p = page(QStringLiteral("<COLUMN>"
                                       "<BOX height='10'><FADE id='one' duration='100'/></BOX>"
                                       "<BOX height='10'><FADE id='two' duration='100'/></BOX>"
                                       "<BOX height='10'><ANIMATE id='group' duration='100'>"
                                       "<FADE id='inner' onstart='inner started'/></ANIMATE></BOX>"
                                       "</COLUMN>"));
    showPage(p);
    const auto model = [&p](const char* id) {
        return std::static_pointer_cast<AnimationModel>(find(p, QLatin1String(id)));
    };
    // Without an id only the first animation that registered starts.
    broadcast(*p, EventTypes::animate, std::nullopt);
    advance(100);
    EXPECT_EQ(model("one")->targetValue(), 1);
    EXPECT_FALSE(model("two")->targetValue());

    broadcast(*p, EventTypes::animate, QStringLiteral("two"));
    advance(50);
    EXPECT_EQ(model("two")->targetValue(), 1);
    broadcast(*p, EventTypes::animate, QStringLiteral("two"), QStringLiteral("FALSE"));
    EXPECT_EQ(model("two")->targetValue(), 0);

    // A transition inside an animation element does not answer the page events with its own id...
    broadcast(*p, EventTypes::animate, QStringLiteral("inner"));
    advance(100);
    EXPECT_FALSE(model("group")->targetValue());
    // ...but its method runs the group's run, and only its own start event.
    call(model("inner"), QStringLiteral("start"));
    advance(100);
    EXPECT_EQ(model("group")->targetValue(), 1);
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("inner: inner started")});

    // A reset without an id resets every animation of the page.
    broadcast(*p, EventTypes::reset, std::nullopt);
    EXPECT_EQ(model("one")->targetValue(), 0);
    EXPECT_EQ(model("group")->targetValue(), 0);
}

TEST_F(AnimationViewTest, ATweenWritesItsValueAtEveryFrame) {
    const auto p =
        page(QStringLiteral("<COLUMN>"
                            "<BOX height='10'><TWEEN id='tw' duration='400'/></BOX>"
                            "<BOX height='10'><TWEEN id='hue' type='color' from='#ff0000' to='#0000ff' "
                            "duration='400'/></BOX>"
                            "<TEXT id='label' value='{tw.value}'/></COLUMN>"),
             {QStringLiteral("tw.value")});
    showPage(p);
    const auto tween = std::static_pointer_cast<TweenModel>(find(p, QStringLiteral("tw")));
    const auto hue = std::static_pointer_cast<TweenModel>(find(p, QStringLiteral("hue")));
    const auto label = std::static_pointer_cast<TextModel>(find(p, QStringLiteral("label")));
    EXPECT_EQ(tween->value(), QStringLiteral("0"));
    EXPECT_EQ(label->value(), QStringLiteral("0"));

    call(tween, QStringLiteral("start"));
    call(hue, QStringLiteral("start"));
    advance(100);
    EXPECT_EQ(tween->value(), QStringLiteral("0.25"));
    EXPECT_EQ(hue->value(), QStringLiteral("#ffbf003f"));
    advance(100);
    EXPECT_EQ(tween->value(), QStringLiteral("0.5"));
    EXPECT_EQ(label->value(), QStringLiteral("0.5"));
    EXPECT_EQ(hue->value(), QStringLiteral("#ff7f007f"));
    advance(200);
    EXPECT_EQ(tween->value(), QStringLiteral("1.0"));
    EXPECT_EQ(hue->value(), QStringLiteral("#ff0000ff"));

    call(tween, QStringLiteral("reset"));
    EXPECT_EQ(tween->value(), QStringLiteral("0.0"));
}

TEST_F(AnimationViewTest, AutoplayStartsAnAnimationButNotATransition) {
    const auto p =
        page(QStringLiteral("<COLUMN>"
                            "<BOX height='10'><ANIMATE id='auto' autoplay='true' duration='100'><FADE/>"
                            "</ANIMATE></BOX>"
                            "<BOX height='10'><FADE id='bare' autoplay='true' duration='100'/></BOX>"
                            "</COLUMN>"));
    showPage(p);
    advance(100);
    EXPECT_EQ(std::static_pointer_cast<AnimationModel>(find(p, QStringLiteral("auto")))->targetValue(), 1);
    EXPECT_FALSE(std::static_pointer_cast<AnimationModel>(find(p, QStringLiteral("bare")))->targetValue());
}

TEST_F(AnimationViewTest, ASizeTransitionGrowsDownFromTheTop) {
    const auto p = page(QStringLiteral("<COLUMN><BOX id='box' width='100' height='60' color='#FF0000'>"
                                       "<SIZE id='s' size='Height' align='start' duration='400'/></BOX>"
                                       "<BOX width='100' height='20' color='#0000FF'/></COLUMN>"));
    showPage(p, QSize(200, 120));
    // At its start it takes no space: the blue box below sits at the top.
    QImage image = shotOnWhite();
    EXPECT_EQ(count(image, kRed), 0);
    EXPECT_TRUE(near(image.pixelColor(50, 5), kBlue));

    call(find(p, QStringLiteral("s")), QStringLiteral("start"));
    advance(200);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(50, 2), kRed));
    EXPECT_TRUE(near(image.pixelColor(50, 27), kRed));
    EXPECT_TRUE(near(image.pixelColor(50, 35), kBlue));
    advance(200);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(50, 57), kRed));
    EXPECT_TRUE(near(image.pixelColor(50, 65), kBlue));
}

TEST_F(AnimationViewTest, ASizeTransitionTakesOnlyItsElementsExtentAcrossItsAxis) {
    // Across its axis the transition is as wide (high) as its element, so what follows in the row
    // (column) still shows beside (below) it.
    struct Case {
        const char* layout;
        const char* axis;
        QPoint follower;
    };
    for (const Case& c : {Case{"ROW", "height", QPoint(130, 30)}, Case{"COLUMN", "width", QPoint(30, 80)}}) {
        SCOPED_TRACE(c.layout);
        const auto p = page(QStringLiteral("<%1><BOX width='100' height='60' color='#FF0000'>"
                                           "<SIZE id='s' size='%2' from='1' duration='400'/></BOX>"
                                           "<BOX width='60' height='60' color='#0000FF'/></%1>")
                                .arg(QLatin1String(c.layout), QLatin1String(c.axis)));
        showPage(p, QSize(300, 200));
        const QImage image = shotOnWhite();
        EXPECT_TRUE(near(image.pixelColor(50, 30), kRed));
        EXPECT_TRUE(near(image.pixelColor(c.follower), kBlue))
            << image.pixelColor(c.follower).name().toStdString();
    }
}

TEST_F(AnimationViewTest, RotateScaleAndTransformOnPixels) {
    const auto p =
        page(QStringLiteral("<COLUMN>"
                            "<ROW height='100'><BOX id='turned' width='100' height='40' color='#FF0000'>"
                            "<ROTATE id='r' to='0.25' duration='100'/></BOX></ROW>"
                            "<ROW height='100'><BOX width='100' height='100' color='#0000FF'>"
                            "<SCALE id='s' duration='100'/></BOX></ROW>"
                            "<ROW height='50'><BOX width='50' height='50' color='#FF0000'>"
                            "<TRANSFORM id='t' translateTo='100' duration='100'/></BOX></ROW>"
                            "</COLUMN>"));
    showPage(p, QSize(300, 250));
    QImage image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(5, 20), kRed));
    EXPECT_TRUE(near(image.pixelColor(50, 60), kWhite));
    EXPECT_EQ(count(image, kBlue, QRect(0, 100, 100, 100)), 0) << "a scale starts at 0";
    EXPECT_TRUE(near(image.pixelColor(25, 225), kRed));

    for (const char* id : {"r", "s", "t"})
        call(find(p, QLatin1String(id)), QStringLiteral("start"));
    advance(50);
    image = shotOnWhite();
    // Half-way the scale covers the middle half of its box.
    EXPECT_TRUE(near(image.pixelColor(50, 150), kBlue));
    EXPECT_TRUE(near(image.pixelColor(20, 150), kWhite));
    // ...and the transform has moved half of its way.
    EXPECT_TRUE(near(image.pixelColor(75, 225), kRed));
    advance(50);
    image = shotOnWhite();
    // A quarter turn stands the box up about its centre.
    EXPECT_TRUE(near(image.pixelColor(5, 20), kWhite));
    EXPECT_TRUE(near(image.pixelColor(50, 60), kRed));
    EXPECT_TRUE(near(image.pixelColor(5, 105), kBlue));
    EXPECT_TRUE(near(image.pixelColor(25, 225), kWhite));
    EXPECT_TRUE(near(image.pixelColor(125, 225), kRed));
}

TEST_F(AnimationViewTest, AMovedElementIsDrawnWhereItGoesAndTakesThePointerThere) {
    // One box holds them all (a box cuts what its content draws to its outline): a blue bar, a red bar
    // that stands up, a box that slides two widths to the right and one that starts 200 to the right.
    const auto p =
        page(QStringLiteral("<COLUMN width='300' height='200'>"
                            "<BOX width='300' height='40' color='#0000FF'/>"
                            "<BOX id='bar' width='120' height='20' color='#FF0000'><ROTATE id='r' to='0.25' "
                            "duration='100'/></BOX>"
                            "<BOX id='slid' width='50' height='40' color='#FF0000'><SLIDE id='s' from='0,0' "
                            "to='2' duration='100'/>"
                            "</BOX>"
                            "<BOX id='far' width='40' height='40' color='#FF0000'>"
                            "<TRANSFORM id='t' translateFrom='200' translateTo='0' duration='100'/></BOX>"
                            "</COLUMN>"));
    showPage(p, QSize(300, 200));
    const auto viewOf = [this, &p](const char* id) -> WidgetView* {
        for (BoxView* box : findViews<BoxView>(m_window.get()))
            if (box->model() == find(p, QLatin1String(id)).get())
                return box;
        return nullptr;
    };
    const auto takes = [this](WidgetView* view, QPoint at) {
        QWidget* hit = m_window->childAt(at);
        return hit && (hit == view || view->isAncestorOf(hit));
    };
    QImage image = shotOnWhite();
    // At rest the box that starts 200 to the right is drawn there, outside its own place.
    EXPECT_TRUE(near(image.pixelColor(220, 120), kRed));
    EXPECT_TRUE(near(image.pixelColor(20, 120), kWhite));
    EXPECT_TRUE(near(image.pixelColor(10, 50), kRed));
    EXPECT_TRUE(near(image.pixelColor(25, 80), kRed));

    for (const char* id : {"r", "s", "t"})
        call(find(p, QLatin1String(id)), QStringLiteral("start"));
    advance(100);
    image = shotOnWhite();
    // The bar stands up about its middle (60, 50): over the box before it and past its own place.
    EXPECT_TRUE(near(image.pixelColor(60, 15), kRed)) << "drawn over the earlier neighbour";
    EXPECT_TRUE(near(image.pixelColor(60, 90), kRed)) << "drawn past its own place";
    EXPECT_TRUE(near(image.pixelColor(5, 15), kBlue));
    EXPECT_TRUE(near(image.pixelColor(10, 50), kWhite));
    // A press where the turned bar is seen reaches the bar where that point lies in it.
    WidgetView* bar = viewOf("bar");
    ASSERT_TRUE(bar);
    QPoint pressedAt(-1, -1);
    struct Presses final : QObject {
        QPoint* at;
        explicit Presses(QPoint* where)
            : at(where) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                *at = static_cast<QMouseEvent*>(event)->position().toPoint();
            return false;
        }
    } presses(&pressedAt);
    bar->installEventFilter(&presses);
    click(QPoint(60, 90));
    // 40 below the middle of the upright bar is 40 right of the middle of the lying one.
    EXPECT_NEAR(pressedAt.x(), 100, 2);
    EXPECT_NEAR(pressedAt.y(), 10, 2);
    bar->removeEventFilter(&presses);
    // The slid box is two widths to the right, and so is what takes the pointer.
    WidgetView* slid = viewOf("slid");
    ASSERT_TRUE(slid);
    EXPECT_TRUE(near(image.pixelColor(125, 80), kRed));
    EXPECT_TRUE(near(image.pixelColor(25, 80), kWhite));
    EXPECT_TRUE(takes(slid, {125, 80}));
    EXPECT_FALSE(takes(slid, {25, 80}));
    // The far box has come home.
    EXPECT_TRUE(near(image.pixelColor(20, 120), kRed));
    EXPECT_TRUE(near(image.pixelColor(220, 120), kWhite));

    // Back at the start everything is drawn and takes the pointer in place again.
    for (const char* id : {"r", "s", "t"})
        call(find(p, QLatin1String(id)), QStringLiteral("reset"));
    advance(0);
    image = shotOnWhite();
    EXPECT_TRUE(near(image.pixelColor(10, 50), kRed));
    EXPECT_TRUE(near(image.pixelColor(60, 15), kBlue));
    EXPECT_TRUE(near(image.pixelColor(25, 80), kRed));
    EXPECT_TRUE(near(image.pixelColor(220, 120), kRed));
    EXPECT_TRUE(takes(slid, {25, 80}));
}

TEST_F(AnimationViewTest, TransitionsOfAnAnimationElementAreDrawnWhereTheyGo) {
    // The same moves as transitions attached directly, but run by an animation element: the element's
    // place is no box, so it cuts nothing of what its transitions draw.
    struct Case {
        const char* transitions;
        QPoint seen;
        QPoint left;
    };
    const Case cases[] = {
        // A slide two widths to the right, alone, outside a fade, and inside one.
        {"<SLIDE from='0,0' to='2'/>", {170, 10}, {40, 10}},
        {"<FADE/><SLIDE from='0,0' to='2'/>", {170, 10}, {40, 10}},
        {"<SLIDE from='0,0' to='2'/><FADE/>", {170, 10}, {40, 10}},
        // A move of 100 to the right in space.
        {"<TRANSFORM translateTo='100'/>", {170, 10}, {40, 10}},
        // A quarter turn stands the lying box up about its middle (40, 10), past its own place.
        {"<ROTATE to='0.25'/>", {40, 45}, {5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transitions);
        const auto p = page(QStringLiteral("<COLUMN width='300' height='200'><BOX id='box' width='80' "
                                           "height='20' color='#FF0000'><ANIMATE id='a' duration='100'>") +
                            QLatin1String(c.transitions) + QStringLiteral("</ANIMATE></BOX></COLUMN>"));
        const QImage image = shotAfterRun(p, QStringLiteral("a"), 100);
        EXPECT_TRUE(near(image.pixelColor(c.seen), kRed)) << image.pixelColor(c.seen).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(c.left), kWhite));
        // What is seen there takes the pointer there.
        QWidget* hit = m_window->childAt(c.seen);
        BoxView* box = nullptr;
        for (BoxView* view : findViews<BoxView>(m_window.get()))
            if (view->model() == find(p, QStringLiteral("box")).get())
                box = view;
        ASSERT_TRUE(box);
        // A turned one takes it first and hands it to what lies there.
        EXPECT_TRUE(hit && (hit == box || box->isAncestorOf(hit) ||
                            (dynamic_cast<TransitionView*>(hit) && hit->isAncestorOf(box))));
    }
}

TEST_F(AnimationViewTest, ACardTurnedAndFadedByOneAnimationIsDrawnWhereTheTurnAloneDrawsIt) {
    // The card lies 50 below the top; half faded, it shows pink on every pixel the turn alone paints
    // red, whichever of the two wraps the other.
    const QColor pink(255, 128, 128);
    const QString fade = QStringLiteral("<FADE from='0.5' to='0.5'/>");
    struct Case {
        const char* turn;
        qint64 ms;
    };
    // Stood up about its middle, 30 above and below its place; a third of the way over as a card.
    for (const Case& c : {Case{"<ROTATE to='0.25'/>", 100}, Case{"<FLIP/>", 30}}) {
        const auto shotOf = [&](const QString& transitions) {
            const auto p =
                page(QStringLiteral("<COLUMN width='300' height='200'><BOX width='300' height='50'/>"
                                    "<BOX width='80' height='20' color='#FF0000'>"
                                    "<ANIMATE id='a' duration='100'>") +
                     transitions + QStringLiteral("</ANIMATE></BOX></COLUMN>"));
            return shotAfterRun(p, QStringLiteral("a"), c.ms);
        };
        const QString turn = QLatin1String(c.turn);
        const QImage alone = shotOf(turn);
        const int painted = count(alone, kRed);
        ASSERT_GT(painted, 900) << c.turn;
        for (const QString& both : {turn + fade, fade + turn}) {
            SCOPED_TRACE(both.toStdString());
            const QImage faded = shotOf(both);
            int same = 0;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x)
                    if (near(alone.pixelColor(x, y), kRed) && near(faded.pixelColor(x, y), pink))
                        ++same;
            EXPECT_GE(same, painted * 97 / 100) << same << " of " << painted;
            EXPECT_LE(count(faded, pink), painted * 103 / 100);
        }
    }
}

TEST_F(AnimationViewTest, AWrapperAroundAMovedCardDoesNotCutItAndTheCardTakesTheTapThere) {
    // Elements that draw nothing of their own around what they hold, each in a view of its own: a card
    // moved or turned inside one shows whole and takes the pointer where it is drawn.
    registerInteractionElements();
    registerInteractionViews();
    struct Wrapper {
        const char* name;
        const char* before;
        const char* after;
        // What the card also carries, and how far that moves it.
        const char* attached = "";
        QPoint shift = {};
    };
    const Wrapper wrappers[] = {
        {"gesture", "<GESTURE onclick='other'>", "</GESTURE>"},
        {"drag", "<DRAG id='d'>", "</DRAG>"},
        {"drop", "<DROP accept='d'>", "</DROP>"},
        {"link", "<LINK onclick='other'>", "</LINK>"},
        {"label tooltip", "<TOOLTIP label='A hint'>", "</TOOLTIP>"},
        {"overlay tooltip", "<GESTURE><TIP><TEXT value='A hint'/></TIP>", "</GESTURE>"},
        // An animation element outside the card's own that moves it 60 further down.
        {"animation",
         "",
         "",
         "<ANIMATE id='outer' autoplay='true'><TRANSFORM translateTo='0,60'/></ANIMATE>",
         {0, 60}},
    };
    struct Move {
        const char* transition;
        QPoint seen;
        QPoint left;
    };
    const Move moves[] = {
        // Two widths to the right.
        {"<SLIDE id='t' from='0,0' to='2'/>", {170, 10}, {40, 10}},
        // Stood up about its middle (40, 10), by an animation element.
        {"<ANIMATE id='t'><ROTATE to='0.25'/></ANIMATE>", {40, 45}, {5, 10}},
    };
    for (const Wrapper& w : wrappers) {
        for (const Move& m : moves) {
            SCOPED_TRACE(std::string(w.name) + " " + m.transition);
            runtime.runs.clear();
            const auto p =
                page(QStringLiteral("<COLUMN width='300' height='200'>") + QLatin1String(w.before) +
                     QStringLiteral("<GESTURE id='card' onrightclick='tapped'><BOX width='80' "
                                    "height='20' color='#FF0000'/>") +
                     QLatin1String(w.attached) + QLatin1String(m.transition) + QStringLiteral("</GESTURE>") +
                     QLatin1String(w.after) + QStringLiteral("</COLUMN>"));
            const QImage image = shotAfterRun(p, QStringLiteral("t"), 300);
            const QPoint seen = m.seen + w.shift;
            EXPECT_TRUE(near(image.pixelColor(seen), kRed)) << image.pixelColor(seen).name().toStdString();
            EXPECT_TRUE(near(image.pixelColor(m.left + w.shift), kWhite));
            click(seen, Qt::RightButton);
            EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("card: tapped")});
        }
    }
}

TEST_F(AnimationViewTest, ALinkDrawsItsBoxInPlaceAroundACardTurnedPastIt) {
    // The card stands up about its middle (40, 60), from 30 above the link to 30 below its top; the
    // link's widget then reaches above its place, and its colour stays where the link lies.
    registerInteractionElements();
    registerInteractionViews();
    const auto p = page(QStringLiteral("<COLUMN width='300' height='200'><BOX width='300' height='50'/>"
                                       "<LINK height='60' color='#0000FF'><BOX width='80' height='20' "
                                       "color='#FF0000'><ROTATE id='r' to='0.25'/></BOX></LINK></COLUMN>"));
    const QImage image = shotAfterRun(p, QStringLiteral("r"), 300);
    EXPECT_TRUE(near(image.pixelColor(40, 25), kRed)) << "drawn above the link";
    EXPECT_TRUE(near(image.pixelColor(5, 55), kBlue));
    EXPECT_TRUE(near(image.pixelColor(40, 105), kBlue)) << image.pixelColor(40, 105).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(40, 115), kWhite));
    EXPECT_TRUE(near(image.pixelColor(5, 25), kWhite));
}

TEST_F(AnimationViewTest, AMovedElementIsCutByTheBoxThatHoldsIt) {
    // A row is a box: what its content draws stays within its outline, turned or not.
    const auto p =
        page(QStringLiteral("<COLUMN width='300' height='200'><BOX width='300' height='40' color='#0000FF'/>"
                            "<ROW height='40'><BOX width='120' height='20' color='#FF0000'><ROTATE id='r' "
                            "to='0.25' duration='100'/>"
                            "</BOX></ROW></COLUMN>"));
    const QImage image = shotAfterRun(p, QStringLiteral("r"), 100);
    EXPECT_TRUE(near(image.pixelColor(60, 15), kBlue));
    EXPECT_TRUE(near(image.pixelColor(60, 75), kRed));
    EXPECT_TRUE(near(image.pixelColor(60, 90), kWhite));
}

TEST_F(AnimationViewTest, AScaleFollowsItsEndsAtOnceAFadeKeepsThem) {
    const auto p = page(QStringLiteral("<COLUMN>"
                                       "<BOX height='10'><SCALE id='s' duration='100'/></BOX>"
                                       "<BOX height='10'><FADE id='f' duration='100'/></BOX></COLUMN>"));
    showPage(p);
    call(find(p, QStringLiteral("s")), QStringLiteral("start"));
    call(find(p, QStringLiteral("f")), QStringLiteral("start"));
    advance(100);
    std::static_pointer_cast<ScaleTransitionModel>(find(p, QStringLiteral("s")))->setTo(Value(0.5));
    std::static_pointer_cast<FadeTransitionModel>(find(p, QStringLiteral("f")))->setTo(Value(0.5));
    frame();
    auto* scale = findView<ScaleTransitionView>(m_window.get());
    auto* fade = findView<FadeTransitionView>(m_window.get());
    ASSERT_TRUE(scale && fade);
    EXPECT_EQ(scale->currentValue(), 0.5);
    EXPECT_EQ(fade->opacity(), 1.0);
}

TEST_F(AnimationViewTest, ARunOnceAnimationShownAgainRestsAtItsEnd) {
    const auto p = page(QStringLiteral("<BOX id='box' color='#FF0000'><ANIMATE id='f' duration='100' "
                                       "runonce='true'><FADE/></ANIMATE></BOX>"));
    showPage(p);
    call(find(p, QStringLiteral("f")), QStringLiteral("start"));
    advance(100);
    EXPECT_TRUE(near(at(100, 50), kRed));
    // The element leaves the page and comes back: a new view of the same models.
    showPage(p);
    EXPECT_TRUE(near(at(100, 50), kRed));
    call(find(p, QStringLiteral("f")), QStringLiteral("start"));
    advance(100);
    EXPECT_TRUE(near(at(100, 50), kRed));
}

} // namespace
} // namespace vyn
