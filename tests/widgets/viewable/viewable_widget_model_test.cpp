/*
 * Checks what drawn elements have in common: lists of sides and colours, flex, visibility events,
 * measured geometry, and which children are drawn. A test builds a model from a line of markup and
 * compares what the model derives from it. Fakes registered in the element factory under the real
 * model names let ANIMATION, TOOLTIP and MODAL markup produce objects the tests control.
 * Registrations belong to the factory and not to a test, so they have to be undone afterwards.
 * Event scripts end up in runtime.runs in order, and page->keys names the bound values, which has
 * to be set before the model is built.
 */
#include "widgets/box/box_fixture.h"

#include "observable/color.h"
#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/viewable/viewable_widget_model.h"

namespace vyn::test {
namespace {

/// An animation stand-in that records the calls it is given.
class FakeAnimation final : public ViewableWidgetModel, public IAnimationModel {
public:
    using ViewableWidgetModel::ViewableWidgetModel;
    // Notes the call as "id:function" and answers true without animating anything.
    QCoro::Task<Value> execute(QString, QString function, Value) override {
        calls.append(id() + QStringLiteral(":") + function);
        co_return Value(true);
    }
    // Counts and then still runs the base class's own clean-up.
    void dispose() override {
        ++disposed;
        ViewableWidgetModel::dispose();
    }
    QStringList calls;
    // A count and not a flag, so that disposing twice would show.
    int disposed = 0;
};

class FakeTooltip final : public ViewableWidgetModel {
public:
    using ViewableWidgetModel::ViewableWidgetModel;
};

// Registered as ModalModel by the one test that needs it, not by the fixture.
class FakeWindow final : public ViewableWidgetModel {
public:
    using ViewableWidgetModel::ViewableWidgetModel;
};

// Adds fake animations and tooltips to the factory for the length of a test.
class ViewableTest : public ModelTest {
protected:
    // The base fixture is set up first and torn down last, so the fakes are added to and removed
    // from a fixture that is in place.
    void SetUp() override {
        ModelTest::SetUp();
        ElementFactory::registerClass<FakeAnimation>(QStringLiteral("AnimationModel"),
                                                     plainBuilder<FakeAnimation>());
        ElementFactory::registerClass<FakeTooltip>(QStringLiteral("TooltipModel"),
                                                   plainBuilder<FakeTooltip>());
    }
    void TearDown() override {
        ElementFactory::unregisterClass(QStringLiteral("AnimationModel"));
        ElementFactory::unregisterClass(QStringLiteral("TooltipModel"));
        ModelTest::TearDown();
    }
    // Gives the sides in the order top, right, bottom, left, which is the order of the expected
    // lists. A side that was not given is an empty optional, not 0.
    static std::vector<std::optional<double>> margins(const ViewableWidgetModel& m) {
        return {m.marginTop(), m.marginRight(), m.marginBottom(), m.marginLeft()};
    }
    static std::vector<std::optional<double>> paddings(const ViewableWidgetModel& m) {
        return {m.paddingTop(), m.paddingRight(), m.paddingBottom(), m.paddingLeft()};
    }
};

struct SizeListCase {
    const char* attributes;
    std::vector<std::optional<double>> margins; // top, right, bottom, left
    std::vector<std::optional<double>> paddings;
};

TEST_F(ViewableTest, SizeListsGiveTheFourSides) {
    using O = std::optional<double>;
    const O none;
    // One number fills four sides; "4,8" is vertical then horizontal; with three, left copies
    // right; a fifth is ignored. An unreadable entry leaves its sides empty, so " 6 , x" sets top
    // and bottom alone. Where two spellings appear together, margin wins over margins and pad over
    // padding.
    const std::vector<SizeListCase> cases = {
        {R"(margin="8")", {8, 8, 8, 8}, {none, none, none, none}},
        {R"(margin="4,8")", {4, 8, 4, 8}, {none, none, none, none}},
        {R"(margin="1,2,3")", {1, 2, 3, 2}, {none, none, none, none}},
        {R"(margin="1,2,3,4,5")", {1, 2, 3, 4}, {none, none, none, none}},
        {R"(margin=" 6 , x")", {6, none, 6, none}, {none, none, none, none}},
        {R"(margin="1" margins="9")", {1, 1, 1, 1}, {none, none, none, none}},
        {R"(margins="9")", {9, 9, 9, 9}, {none, none, none, none}},
        {R"(pad="2" padding="7")", {none, none, none, none}, {2, 2, 2, 2}},
        {R"(padding="7,3")", {none, none, none, none}, {7, 3, 7, 3}},
        {R"(padd="5")", {none, none, none, none}, {5, 5, 5, 5}},
        {R"(><MARGIN>8</MARGIN)", {none, none, none, none}, {none, none, none, none}},
    };
    for (const SizeListCase& c : cases) {
        // The last row closes the opening tag itself and becomes <BOX ><MARGIN>8</MARGIN></BOX>,
        // which shows that a margin is not read from a child element.
        auto model =
            make<ViewableWidgetModel>(QStringLiteral("<BOX %1></BOX>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(margins(*model), c.margins) << c.attributes;
        EXPECT_EQ(paddings(*model), c.paddings) << c.attributes;
    }
}

TEST_F(ViewableTest, AMarginExpressionIsSplitAtItsCommasAndBindingsFillSides) {
    // Set before the model is built, so the binding has a value to read.
    value(QStringLiteral("gap"), QStringLiteral("12"));
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX margin="{gap.value},3"/>)"));
    // The binding gives 12, so the text is "12,3": 12 above and below, 3 at the sides.
    EXPECT_EQ(margins(*model), (std::vector<std::optional<double>>{12, 3, 12, 3}));
    // EdgeInsets begins with a horizontal side, unlike margins(), so the same values appear as 3,
    // 12, 3, 12.
    EXPECT_EQ(model->marginInsets(), (EdgeInsets{3, 12, 3, 12}));
}

TEST_F(ViewableTest, CommonAttributesAndTheirDefaults) {
    auto plain = make<ViewableWidgetModel>(QStringLiteral("<BOX/>"));
    EXPECT_TRUE(plain->visible());
    EXPECT_TRUE(plain->enabled());
    EXPECT_EQ(plain->halign(), std::nullopt);

    auto model = make<ViewableWidgetModel>(
        QStringLiteral(R"(<BOX enabled="false" halign="End" valign="top"><VISIBLE>false</VISIBLE></BOX>)"));
    EXPECT_FALSE(model->visible()) << "visible is read from a child element too";
    EXPECT_FALSE(model->enabled());
    EXPECT_EQ(model->halign(), QStringLiteral("End"));
    // Clearing brings back the default, which is true, and not the false from the markup.
    model->setVisible(Value());
    EXPECT_TRUE(model->visible()) << "an absent value clears an existing property";
}

TEST_F(ViewableTest, ColourListsAndOpacity) {
    // Two names fill the first two colours and leave the third empty.
    auto pair = make<DecoratedWidgetModel>(QStringLiteral(R"(<BOX color="red, blue" opacity="0.5"/>)"));
    EXPECT_EQ(Color::of(pair->color()), ColorHelper::toColor(QStringLiteral("red")));
    EXPECT_EQ(Color::of(pair->color2()), ColorHelper::toColor(QStringLiteral("blue")));
    EXPECT_TRUE(pair->color3().isNone());
    EXPECT_EQ(pair->opacity(), 0.5);

    auto four = make<DecoratedWidgetModel>(QStringLiteral(R"(<BOX color="red,green,blue,white,black"/>)"));
    EXPECT_EQ(Color::of(four->color4()), ColorHelper::toColor(QStringLiteral("white")));

    // An expression with commas stays whole in color.
    auto expression =
        make<DecoratedWidgetModel>(QStringLiteral(R"X(<BOX color="=iif(1 == 1, 'red', 'blue')"/>)X"));
    // Had the expression been split at its commas, the second colour would hold a piece of it.
    EXPECT_TRUE(expression->color2().isNone());
}

// Flex counts for both axes at first. Hiding the model removes it, while a fixed width removes it
// for the width alone and leaves the height at 3.
TEST_F(ViewableTest, FlexOfADrawnModel) {
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral("<BOX/>"))->flexWidth(), std::nullopt);
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flex="3"/>)"))->flexWidth(), 3);
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flex="3"/>)"))->flexHeight(), 3);
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flex="3" visible="false"/>)"))->flexWidth(),
              std::nullopt);
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flex="3" width="10"/>)"))->flexWidth(),
              std::nullopt);
    EXPECT_EQ(make<ViewableWidgetModel>(QStringLiteral(R"(<BOX flex="3" width="10"/>)"))->flexHeight(), 3);
}

TEST_F(ViewableTest, OnscreenRunsOncePerVisiblePhase) {
    auto model = make<ViewableWidgetModel>(
        QStringLiteral(R"X(<BOX id="v" onscreen="toast('in')" offscreen="toast('out')"/>)X"));
    ASSERT_TRUE(model->tracksVisibility());
    // Zero and not absent: a model with events has a visible area before the first report.
    EXPECT_EQ(model->visibleArea(), 0) << "created with the event strings";

    // Reports a 100 by 50 view cut off at the right: 0.8 gives a visible part 80 wide and the full
    // 50 high, so 80 and 100 percent.
    const auto report = [&](double fraction) {
        model->onVisibilityChanged({fraction, Size{100, 50}, Rect{0, 0, 100 * fraction, 50}});
    };
    // Half a percent is stored as the visible area but is too little to run the event.
    report(0.005);
    EXPECT_TRUE(runtime.runs.isEmpty());
    EXPECT_DOUBLE_EQ(*model->visibleArea(), 0.5);
    // The first of these three reports runs onscreen; the others belong to the same visible phase
    // and add nothing.
    report(0.3);
    report(0.4);
    report(0.8);
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("v: toast('in')")});
    EXPECT_DOUBLE_EQ(*model->visibleWidth(), 80);
    EXPECT_DOUBLE_EQ(*model->visibleHeight(), 100);
    // Dropping to 0 ends the phase and runs offscreen, so the next report starts a new phase and
    // runs onscreen again.
    report(0);
    report(0.5);
    EXPECT_EQ(runtime.runs, (QStringList{QStringLiteral("v: toast('in')"), QStringLiteral("v: toast('out')"),
                                         QStringLiteral("v: toast('in')")}));
}

TEST_F(ViewableTest, VisibilityReportsEdgeCases) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"X(<BOX id="v" onscreen="toast('in')"/>)X"));
    model->onVisibilityChanged({0, Size{100, 50}, Rect{}});
    EXPECT_DOUBLE_EQ(*model->visibleArea(), 0) << "a first report of 0 changes nothing";
    // The height share would be 0 divided by 0 here; the expected result is a plain 0.
    model->onVisibilityChanged({0.5, Size{100, 0}, Rect{0, 0, 50, 0}});
    EXPECT_DOUBLE_EQ(*model->visibleHeight(), 0) << "a view of height 0 reports a visible height of 0";

    auto hidden =
        make<ViewableWidgetModel>(QStringLiteral(R"X(<BOX visible="false" onscreen="toast('in')"/>)X"));
    // Being hidden outweighs having an event script.
    EXPECT_FALSE(hidden->tracksVisibility());

    // No event here: the binding to w.visiblearea alone makes the model track its visibility. The
    // key matches through the id.
    page->keys = QStringList{QStringLiteral("w.visiblearea")};
    auto bound = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX id="w"/>)"));
    EXPECT_TRUE(bound->tracksVisibility());
}

TEST_F(ViewableTest, MeasuredGeometryReachesBoundValuesOnlyWhenBound) {
    page->keys = QStringList{QStringLiteral("m.viewwidth")};
    auto model = make<ViewableWidgetModel>(QStringLiteral(R"(<BOX id="m"/>)"));
    // Looks up the observable for one of the model's attributes; it is null when nothing on the
    // page is bound to that attribute.
    const auto key = [&](const char* name) {
        return page->scope()->observable(model->attributeKey(QLatin1String(name)));
    };
    ASSERT_TRUE(key("viewwidth"));
    EXPECT_FALSE(key("viewheight"));
    // The model itself keeps the whole rectangle, so viewX() and viewHeight() answer although
    // neither is bound. The width alone also goes to an observable.
    model->setViewGeometry(Rect{10, 20, 300, 40});
    EXPECT_EQ(key("viewwidth")->get(), Value(300.0));
    EXPECT_EQ(model->viewX(), 10);
    EXPECT_EQ(model->viewHeight(), 40);
}

TEST_F(ViewableTest, TooltipAndAnimationsWrapTheViewInsteadOfBeingChildren) {
    auto model = make<ViewableWidgetModel>(QStringLiteral(
        R"(<BOX id="b"><TOOLTIP id="t1"/><ANIMATION id="a"/><BOX id="c"/><TOOLTIP id="t2"/><ANIMATION id="b2"/></BOX>)"));
    ASSERT_TRUE(model->tooltip());
    // The first tooltip is kept; the second becomes neither the tooltip nor a child.
    EXPECT_EQ(model->tooltip()->id(), QStringLiteral("t1"));
    ASSERT_EQ(model->animations().size(), 2u);
    ASSERT_EQ(model->children().size(), 1u);
    EXPECT_EQ(model->children()[0]->id(), QStringLiteral("c"));

    const auto calls = [&](size_t i) {
        // The cast holds because the fixture's factory entry builds a FakeAnimation for each
        // ANIMATION element.
        return static_cast<FakeAnimation*>(model->animations()[i].get())->calls;
    };
    // Blanks and capitals in the method name are deliberate: they must not matter.
    const auto animate = [&](const Value& args) {
        return result(model->execute(QStringLiteral("b"), QStringLiteral(" Animate "), args));
    };
    // Without an argument the first animation runs, and with an id the one that has it. An unknown
    // id still answers true but runs nothing, so the total stays at 2.
    EXPECT_EQ(animate(Value::list()), Value(true));
    EXPECT_EQ(calls(0).size(), 1);
    EXPECT_EQ(animate(Value::list({Value(QStringLiteral("b2"))})), Value(true));
    EXPECT_EQ(calls(1).size(), 1);
    EXPECT_EQ(animate(Value::list({Value(QStringLiteral("zz"))})), Value(true));
    EXPECT_EQ(calls(0).size() + calls(1).size(), 2);

    // This pointer keeps the animation alive past the model's dispose(), so its count can still be
    // read.
    auto first = std::static_pointer_cast<FakeAnimation>(model->animations()[0]);
    model->dispose();
    EXPECT_EQ(first->disposed, 1);
}

TEST_F(ViewableTest, InflateLeavesWindowsOut) {
    ElementFactory::registerClass<FakeWindow>(QStringLiteral("ModalModel"), plainBuilder<FakeWindow>());
    auto model = make<ViewableWidgetModel>(
        QStringLiteral(R"(<BOX><MODAL id="w"/><VARIABLE id="v"/><BOX id="c"/></BOX>)"));
    // The window and the box count, the variable does not. inflate() then leaves the window out as
    // well, so one remains.
    EXPECT_EQ(model->viewableChildren().size(), 2u);
    const auto drawn = model->inflate();
    // Done before the fatal check below, which would otherwise leave the test with the fake still
    // registered.
    ElementFactory::unregisterClass(QStringLiteral("ModalModel"));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->id(), QStringLiteral("c"));
}

} // namespace
} // namespace vyn::test
