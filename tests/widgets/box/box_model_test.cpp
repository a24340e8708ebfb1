#include "widgets/box/box_fixture.h"

#include "observable/color.h"
#include "widgets/box/box_model.h"

namespace vyn::test {
namespace {

class BoxModelTest : public ModelTest {
protected:
    std::shared_ptr<BoxModel> box(const QString& xml, WidgetModel* parent = nullptr) {
        return std::dynamic_pointer_cast<BoxModel>(build(xml, parent));
    }
};

TEST_F(BoxModelTest, LayoutWords) {
    const std::vector<std::pair<const char*, LayoutType>> cases = {
        {"<BOX/>", LayoutType::column},
        {R"(<BOX layout="Stack "/>)", LayoutType::stack},
        {R"(<BOX layout="row"/>)", LayoutType::row},
        {R"(<BOX layout="COL"/>)", LayoutType::column},
        {R"(<BOX layout="grid"/>)", LayoutType::column},
        {R"(<BOX layout="none"/>)", LayoutType::column},
    };
    for (const auto& [xml, type] : cases) {
        auto model = box(QLatin1String(xml));
        ASSERT_TRUE(model) << xml;
        EXPECT_EQ(model->layoutType(), type) << xml;
    }
    EXPECT_EQ(BoxModel::getLayoutType(QStringLiteral("grid")), LayoutType::none);
}

TEST_F(BoxModelTest, CornerRadii) {
    struct Case {
        const char* radius;
        BorderRadius expected; // topLeft, topRight, bottomLeft, bottomRight
    };
    const std::vector<Case> cases = {
        {"10", {10, 10, 10, 10}}, {"10,20", {0, 10, 0, 20}}, {"a,5", {0, 0, 0, 5}},
        {"8,0", {0, 8, 0, 0}},    {"8,8,8", {0, 8, 8, 8}},   {"1,2,3,4,5", {4, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        auto model = box(QStringLiteral(R"(<BOX radius="%1"/>)").arg(QLatin1String(c.radius)));
        EXPECT_EQ(model->borderRadius(), c.expected) << c.radius;
    }
    EXPECT_EQ(box(QStringLiteral("<BOX/>"))->borderRadius(), BorderRadius{});
}

TEST_F(BoxModelTest, DecorationDefaults) {
    auto plain = box(QStringLiteral(R"(<BOX bordercolor="red"/>)"));
    EXPECT_EQ(plain->border(), QStringLiteral("none"));
    EXPECT_EQ(plain->borderwidth(), 0) << "a border colour alone draws no border";
    EXPECT_EQ(plain->start(), QStringLiteral("top"));
    EXPECT_EQ(plain->end(), QStringLiteral("bottom"));
    EXPECT_EQ(plain->shadowx(), 4);
    EXPECT_EQ(plain->shadowy(), 4);
    EXPECT_EQ(Color::of(plain->shadowcolor()), 0x42000000u);
    EXPECT_EQ(plain->elevation(), std::nullopt);
    EXPECT_FALSE(plain->wrap());
    EXPECT_FALSE(plain->blur());
    EXPECT_EQ(plain->center(), std::nullopt);

    auto bordered = box(QStringLiteral(R"(<BOX border="All" start="TopLeft" shadowx="2" elevation="3"/>)"));
    EXPECT_EQ(bordered->border(), QStringLiteral("all"));
    EXPECT_EQ(bordered->borderwidth(), 1);
    EXPECT_EQ(bordered->start(), QStringLiteral("topleft"));
    EXPECT_EQ(bordered->shadowx(), 2);
    EXPECT_EQ(bordered->elevation(), 3);
    EXPECT_EQ(box(QStringLiteral(R"(<BOX border="all" borderwidth="3"/>)"))->borderwidth(), 3);
}

TEST_F(BoxModelTest, ExpansionRules) {
    struct Case {
        const char* xml;
        bool horizontally;
        bool vertically;
    };
    const std::vector<Case> cases = {
        {"<BOX/>", true, true},
        {R"(<BOX expand="true" width="100"/>)", false, true},
        {R"(<BOX height="50%"/>)", true, false},
        {R"(<BOX expand="false"/>)", false, false},
        {"<SBOX/>", false, false},
        {"<SHRINKBOX/>", false, false},
        {R"(<SBOX expand="true"/>)", true, true},
    };
    for (const Case& c : cases) {
        auto model = box(QLatin1String(c.xml));
        ASSERT_TRUE(model) << c.xml;
        EXPECT_EQ(model->expandHorizontally(), c.horizontally) << c.xml;
        EXPECT_EQ(model->expandVertically(), c.vertically) << c.xml;
    }
}

TEST_F(BoxModelTest, AnExpandingBoxFlexesAlongBothAxesUnlessSized) {
    auto model = box(QStringLiteral(R"(<BOX width="20"/>)"));
    EXPECT_EQ(model->flexWidth(), std::nullopt);
    EXPECT_EQ(model->flexHeight(), 1);
    EXPECT_EQ(box(QStringLiteral("<SBOX/>"))->flexHeight(), std::nullopt);
}

TEST_F(BoxModelTest, AlignmentComesFromTheModelsWords) {
    auto model = box(QStringLiteral(R"(<BOX layout="row" halign="end" center="true"/>)"));
    const WidgetAlignment a = model->widgetAlignment();
    EXPECT_EQ(a.mainAxisAlignment, MainAxisAlignment::end);
    EXPECT_EQ(a.crossAxisAlignment, CrossAxisAlignment::center);
    EXPECT_EQ(a.alignment, Alignment::centerRight());
}

TEST_F(BoxModelTest, AttributesAreBoundObservablesInTheScope) {
    auto source = value(QStringLiteral("lay"), QStringLiteral("row"));
    auto model = box(QStringLiteral(R"(<BOX id="b" layout="{lay.value}"/>)"));
    EXPECT_EQ(model->layoutType(), LayoutType::row);
    ModelRecorder recorder;
    model->registerListener(&recorder);
    source->set(Value(QStringLiteral("stack")));
    EXPECT_EQ(model->layoutType(), LayoutType::stack);
    EXPECT_EQ(recorder.changes, QStringList{QStringLiteral("b.layout=stack")});
    model->removeListener(&recorder);
}

TEST_F(BoxModelTest, ChildrenAreBuiltAndWindowsAreNotInflated) {
    struct Window final : ViewableWidgetModel {
        using ViewableWidgetModel::ViewableWidgetModel;
    };
    ElementFactory::registerClass<Window>(QStringLiteral("ModalModel"), plainBuilder<Window>());
    auto model = box(QStringLiteral(R"(<BOX><BOX id="a"/><MODAL id="w"/><CONTAINER id="b"/></BOX>)"));
    ASSERT_EQ(model->children().size(), 3u);
    const auto drawn = model->inflate();
    ElementFactory::unregisterClass(QStringLiteral("ModalModel"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(drawn[1]->id(), QStringLiteral("b"));
}

} // namespace
} // namespace vyn::test
