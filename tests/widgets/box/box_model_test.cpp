/*
 * Builds box elements from short markup and checks what the resulting BoxModel reports: layout,
 * corner radii, decoration defaults, expansion and flex, alignment, bindings and drawn children.
 * The tests go through the fixture's box(), which builds the element and casts it, so a null
 * pointer means that the markup gave no box. Rules with many variants are tables walked in a loop,
 * with the markup or attribute streamed into the failure text. The kSeldomSet table also carries a
 * reader function per attribute, so that one test can compare getters of different types as text.
 */
#include "widgets/box/box_fixture.h"

#include "observable/color.h"
#include "widgets/box/box_model.h"

#include <functional>

namespace vyn::test {
namespace {

class BoxModelTest : public ModelTest {
protected:
    // The cast gives null both when build() returns nothing and when the element is of another
    // class, so a wrong tag shows up as a null model.
    std::shared_ptr<BoxModel> box(const QString& xml, WidgetModel* parent = nullptr) {
        return std::dynamic_pointer_cast<BoxModel>(build(xml, parent));
    }
};

TEST_F(BoxModelTest, LayoutWords) {
    // The word is trimmed and its case ignored: "Stack " with a trailing blank still means stack.
    // A missing word, an unknown one such as "grid", and even "none" end up as column.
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
    // The parser itself answers none for an unknown word, while a box with the same "grid" reports
    // column above. The fallback therefore belongs to the model and not to getLayoutType().
    EXPECT_EQ(BoxModel::getLayoutType(QStringLiteral("grid")), LayoutType::none);
}

TEST_F(BoxModelTest, CornerRadii) {
    struct Case {
        const char* radius;
        BorderRadius expected; // topLeft, topRight, bottomLeft, bottomRight
    };
    // A single number rounds the four corners alike. A list is read as topRight, bottomRight,
    // bottomLeft, topLeft, so "1,2,3,4,5" gives topRight 1, bottomRight 2, bottomLeft 3, topLeft 4
    // and drops the fifth number. Corners the list does not reach stay 0, as in "10,20", and so
    // does an entry that is no number, as the "a" of "a,5". The expected values stand in the field
    // order of BorderRadius, which differs from the order in the markup.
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
    // The colour is packed with alpha in the top byte: 0x42000000 is black at alpha 0x42, or 66 of
    // 255.
    EXPECT_EQ(Color::of(plain->shadowcolor()), 0x42000000u);
    EXPECT_EQ(plain->elevation(), std::nullopt);
    EXPECT_FALSE(plain->wrap());
    EXPECT_FALSE(plain->blur());
    EXPECT_EQ(plain->center(), std::nullopt);

    // Border and start words come back in lower case however the markup spells them.
    auto bordered = box(QStringLiteral(R"(<BOX border="All" start="TopLeft" shadowx="2" elevation="3"/>)"));
    EXPECT_EQ(bordered->border(), QStringLiteral("all"));
    // Naming a border raises the default width from 0 to 1; a width given beside it, like the 3
    // checked last, takes its place.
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
    // A size on an axis stops expansion along that axis and leaves the other alone, even beside
    // expand="true": width="100" gives false across and true down. A percentage counts as a size
    // too. SBOX and SHRINKBOX start out shrunk and need expand="true" to fill.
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
    // Flex follows expansion: the given width takes the flex factor away across, while the free
    // height keeps 1. An SBOX does not expand, so it has none.
    EXPECT_EQ(model->flexWidth(), std::nullopt);
    EXPECT_EQ(model->flexHeight(), 1);
    EXPECT_EQ(box(QStringLiteral("<SBOX/>"))->flexHeight(), std::nullopt);
}

TEST_F(BoxModelTest, AlignmentComesFromTheModelsWords) {
    auto model = box(QStringLiteral(R"(<BOX layout="row" halign="end" center="true"/>)"));
    // In a row halign drives the main axis, hence end. No valign is given, so the center flag
    // decides the cross axis, and the two together place the content at centerRight.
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
    // Registered after the box is built, so the initial "row" is not recorded and the list below
    // holds just the one later change.
    model->registerListener(&recorder);
    source->set(Value(QStringLiteral("stack")));
    EXPECT_EQ(model->layoutType(), LayoutType::stack);
    EXPECT_EQ(recorder.changes, QStringList{QStringLiteral("b.layout=stack")});
    // The recorder is declared after the model and so is destroyed first; removing it keeps the
    // model from holding a pointer to a dead listener.
    model->removeListener(&recorder);
}

// The attributes most boxes never set are kept apart from the box, made on the first write: each is
// read back from the box that set it, bound like any other, and never seen by a box that did not.
struct SeldomSetCase {
    const char* attribute;
    const char* text;
    // Turns the getter's result into text, so that numbers, flags, words and colours can share one
    // table and one comparison.
    std::function<QString(const BoxModel&)> read;
    const char* expected;
    // The text read from a box without the attribute. It may be a real default, such as "42000000"
    // for the shadow colour or "4" for its offsets.
    const char* unset;
    // Whether `{source.value}` in place of the text reads the same (a colour list, an event string or
    // a percentage limit is taken differently from a binding).
    bool bindable = true;
};

// QString::number() drops trailing zeros, so 50.0 reads "50" and 0.5 reads "0.5", the forms the
// table uses.
QString textOf(std::optional<double> v) {
    return v ? QString::number(*v) : QStringLiteral("none");
}

QString textOf(std::optional<QString> v) {
    return v.value_or(QStringLiteral("none"));
}

// A plain bool matches this overload exactly; without it the value would be wrapped in an
// optional<double> and read "1" or "0".
QString textOf(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Hexadecimal with alpha first and without padding: "#FF0000" reads "ffff0000".
QString colourOf(const Value& v) {
    const std::optional<quint32> colour = Color::of(v);
    return colour ? QString::number(*colour, 16) : QStringLiteral("none");
}

// Some attributes are read through a getter of another name: offscreen through visibleArea(),
// which gives 0 once the event is set, the second entry of a colour list through color2(), and
// margin through marginLeft(). Percentage limits have getters of their own, so "50%" reads as 50.
const SeldomSetCase kSeldomSet[] = {
    {"minwidth", "30", [](const BoxModel& b) { return textOf(b.minWidth()); }, "30", "none"},
    {"maxwidth", "50%", [](const BoxModel& b) { return textOf(b.maxWidthPercentage()); }, "50", "none",
     false},
    {"minheight", "25%", [](const BoxModel& b) { return textOf(b.minHeightPercentage()); }, "25", "none",
     false},
    {"maxheight", "70", [](const BoxModel& b) { return textOf(b.maxHeight()); }, "70", "none"},
    {"flexfit", "loose", [](const BoxModel& b) { return textOf(b.flexfit()); }, "loose", "none"},
    {"margin", "7", [](const BoxModel& b) { return textOf(b.marginLeft()); }, "7", "none"},
    {"onscreen", "go()", [](const BoxModel& b) { return textOf(b.onscreen()); }, "go()", "none", false},
    {"offscreen", "stop()", [](const BoxModel& b) { return textOf(b.visibleArea()); }, "0", "none", false},
    {"color", "red,#0000FF", [](const BoxModel& b) { return colourOf(b.color2()); }, "ff0000ff", "none",
     false},
    {"opacity", "0.5", [](const BoxModel& b) { return textOf(b.opacity()); }, "0.5", "none"},
    {"center", "true", [](const BoxModel& b) { return textOf(b.center().value_or(false)); }, "true", "false"},
    {"wrap", "true", [](const BoxModel& b) { return textOf(b.wrap()); }, "true", "false"},
    {"blur", "true", [](const BoxModel& b) { return textOf(b.blur()); }, "true", "false"},
    {"start", "Left", [](const BoxModel& b) { return b.start(); }, "left", "top"},
    {"end", "Right", [](const BoxModel& b) { return b.end(); }, "right", "bottom"},
    {"borderwidth", "3", [](const BoxModel& b) { return QString::number(b.borderwidth()); }, "3", "0"},
    {"shadowcolor", "#FF0000", [](const BoxModel& b) { return colourOf(b.shadowcolor()); }, "ffff0000",
     "42000000"},
    {"elevation", "2", [](const BoxModel& b) { return textOf(b.elevation()); }, "2", "none"},
    {"shadowx", "1", [](const BoxModel& b) { return QString::number(b.shadowx()); }, "1", "4"},
    {"shadowy", "2", [](const BoxModel& b) { return QString::number(b.shadowy()); }, "2", "4"},
    {"depth", "1.5", [](const BoxModel& b) { return textOf(b.depth()); }, "1.5", "none"},
};

TEST_F(BoxModelTest, SeldomSetAttributesBelongToTheBoxThatSetsThem) {
    for (const SeldomSetCase& c : kSeldomSet) {
        SCOPED_TRACE(c.attribute);
        const QString attribute = QString::fromLatin1(c.attribute);
        // One box is built before and one after the box that sets the attribute, so a value
        // leaking into shared state would show in either.
        auto before = box(QStringLiteral("<BOX/>"));
        auto set = box(QStringLiteral(R"(<BOX %1="%2"/>)").arg(attribute, QString::fromUtf8(c.text)));
        auto after = box(QStringLiteral("<BOX/>"));
        EXPECT_EQ(c.read(*set), QString::fromLatin1(c.expected));
        EXPECT_EQ(c.read(*before), QString::fromLatin1(c.unset));
        EXPECT_EQ(c.read(*after), QString::fromLatin1(c.unset));
        // A box that never set it makes nothing for it.
        for (const QString& key : page->scope()->observables().keys())
            EXPECT_FALSE(key.startsWith(before->id().toLower() + QLatin1Char('.')) ||
                         key.startsWith(after->id().toLower() + QLatin1Char('.')))
                << key.toStdString();

        if (!c.bindable)
            continue;
        // The attribute's name goes into both ids because the turns of the loop share one page.
        // For opacity the source is srcopacity, the box is bopacity and the binding is
        // {srcopacity.value}; arg() fills in each %1 of the markup.
        auto source = value(QStringLiteral("src") + attribute, QString::fromUtf8(c.text));
        auto bound = box(QStringLiteral(R"(<BOX id="b%1" %1="{src%1.value}"/>)").arg(attribute));
        EXPECT_EQ(c.read(*bound), QString::fromLatin1(c.expected));
    }
}

TEST_F(BoxModelTest, ChildrenAreBuiltAndWindowsAreNotInflated) {
    struct Window final : ViewableWidgetModel {
        using ViewableWidgetModel::ViewableWidgetModel;
    };
    // Ties the MODAL tag to the local class. The registration is made on the factory class and not
    // on the page, so it is taken back as soon as inflate() has run.
    ElementFactory::registerClass<Window>(QStringLiteral("ModalModel"), plainBuilder<Window>());
    auto model = box(QStringLiteral(R"(<BOX><BOX id="a"/><MODAL id="w"/><CONTAINER id="b"/></BOX>)"));
    // The window does count as a child; it is inflate() that leaves it out, giving two views'
    // models from three children, still in markup order.
    ASSERT_EQ(model->children().size(), 3u);
    const auto drawn = model->inflate();
    ElementFactory::unregisterClass(QStringLiteral("ModalModel"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(drawn[1]->id(), QStringLiteral("b"));
}

} // namespace
} // namespace vyn::test
