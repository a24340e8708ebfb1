/*
 * Checks how element names in markup become widget models: which class is selected from name,
 * parent and attributes, and how the fixture's builders, clones, item prototypes and throwing
 * builders behave. Most tests pass a small page to page(), which builds the tree under a root
 * model, and then inspect the children, the datasources and the log. The selection table skips
 * building and asks classFor directly. Class registrations are reached through static functions
 * and outlive a test, so a name registered beyond the fixture's own set has to be unregistered by
 * the test that added it.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/string_observable.h"
#include "widgets/trigger/trigger_condition_model.h"
#include "widgets/trigger/trigger_model.h"
#include "support/case_names.h"

#include <QSet>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using ElementFactoryTest = FactoryTest;

// FOO is unknown and CONDITION needs a trigger as parent, so both drop out without a log entry.
// GET goes to datasources instead of children, which leaves TEXT and EXPANDED as the two children.
TEST_F(ElementFactoryTest, APageShapedTemplateBuildsExactlyTheModelsItNames) {
    auto model = page(QStringLiteral(
        "<VYN><BOX id=\"b\"><TEXT/><GET id=\"ds\"/><FOO/><CONDITION/><EXPANDED/></BOX></VYN>"));
    ASSERT_EQ(model->children().size(), 1u);
    auto box = model->children()[0];
    EXPECT_TRUE(WidgetModel::isExactly<FakeBoxModel>(box.get()));
    EXPECT_EQ(box->id(), QStringLiteral("b"));
    ASSERT_EQ(box->datasources().size(), 1u);
    EXPECT_EQ(box->datasources()[0]->id(), QStringLiteral("ds"));
    ASSERT_EQ(box->children().size(), 2u);
    EXPECT_TRUE(WidgetModel::isExactly<FakeTextModel>(box->children()[0].get()));
    auto* column = dynamic_cast<FakeColumnModel*>(box->children()[1].get());
    ASSERT_TRUE(column);
    EXPECT_EQ(column->flex, QStringLiteral("1"));
    EXPECT_EQ(column->parent(), box.get());
    EXPECT_TRUE(log->entries.isEmpty()) << log->entries.join(QLatin1Char('\n')).toStdString();
}

// Comparing the list's length with the size of a set built from it catches a name entered twice.
// Adding or removing an element name means changing both numbers.
TEST_F(ElementFactoryTest, TheTableHas147DistinctNames) {
    // "biometic" and "biometric" both name the face detector.
    const QStringList names = ElementFactory::names();
    EXPECT_EQ(names.size(), 147);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 147);
    EXPECT_TRUE(names.contains(QStringLiteral("biometic")) && names.contains(QStringLiteral("biometric")));
}

// One row of the selection table. The attributes are pasted into the start tag as written, so they
// must be valid XML.
struct Selection {
    const char* name;
    const char* parentClass; // registered stand-in class of the parent, or "" for a plain model
    const char* expected;    // selected class, or "" for none
    const char* attributes = "";
};

// Makes a failing case readable as markup, for example "<tooltip text=''/> under a model".
void PrintTo(const Selection& c, std::ostream* os) {
    *os << "<" << c.name << " " << c.attributes << "/> under "
        << (*c.parentClass ? c.parentClass : "a model");
}

class ElementSelectionTest : public FactoryTest, public ::testing::WithParamInterface<Selection> {};

// Registering Parent under the row's class name ties the C++ type of the parent to the name that
// the selection rule looks for. A plain WidgetModel as parent covers the rows where no special
// parent is given.
TEST_P(ElementSelectionTest, SelectsTheClassByNameAndParent) {
    // Parents of these exact classes, registered under the class names the table tests.
    struct Parent final : WidgetModel {
        using WidgetModel::WidgetModel;
    };
    const Selection& c = GetParam();
    std::shared_ptr<WidgetModel> parent;
    // "source" is not a class name but a marker for a parent that implements IDataSourceModel.
    // With it "flip" selects Flip; under a plain model the same name selects FlipCardModel.
    if (QString::fromLatin1(c.parentClass) == QLatin1String("source")) {
        parent = std::make_shared<FakeSourceModel>(nullptr);
    } else if (*c.parentClass) {
        ElementFactory::registerClass<Parent>(QString::fromLatin1(c.parentClass), plainBuilder<Parent>());
        parent = std::make_shared<Parent>(nullptr);
    } else {
        parent = std::make_shared<WidgetModel>(nullptr);
    }
    // Without attributes the text is for example "<foo />", which is still well formed.
    const XmlElement element =
        parse(QStringLiteral("<%1 %2/>").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.attributes)));
    // The element is passed along with its name because attributes can decide: tooltip gives
    // TooltipModel, but LabelTooltipModel once it has a text or label.
    const auto selected = ElementFactory::classFor(element.localName(), parent.get(), element);
    // The fixture's TearDown does not know names such as "GridModel", so the registration is
    // undone here. "ListModel" and "HttpGetModel" belong to the fixture too, and TearDown then
    // unregisters them a second time.
    if (*c.parentClass && QString::fromLatin1(c.parentClass) != QLatin1String("source"))
        ElementFactory::unregisterClass(QString::fromLatin1(c.parentClass));
    // An empty optional becomes an empty string, so "" in the table stands for no class.
    EXPECT_EQ(selected.value_or(QString()), QString::fromLatin1(c.expected));
}

// The rows come in pairs where context matters: "item" gives ListItemModel under a list,
// GridItemModel under a grid and nothing under a plain model. For tooltips the presence of the
// attribute counts, not its value, as text='' shows, and LABEL matches in upper case. "detector"
// without attributes selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ElementSelectionTest,
    ::testing::Values(
        Selection{"BOX", "", "BoxModel"}, Selection{"Box", "", "BoxModel"},
        Selection{"container", "", "BoxModel"}, Selection{"vyn", "", "BoxModel"},
        Selection{"condition", "", ""}, Selection{"case", "TriggerModel", "TriggerConditionModel"},
        Selection{"filter", "source", "Filter"}, Selection{"filter", "", ""},
        Selection{"flip", "source", "Flip"}, Selection{"flip", "", "FlipCardModel"},
        Selection{"item", "ListModel", "ListItemModel"}, Selection{"item", "GridModel", "GridItemModel"},
        Selection{"item", "", ""}, Selection{"td", "TableRowModel", "TableRowCellModel"},
        Selection{"cell", "TableHeaderModel", "TableHeaderCellModel"}, Selection{"td", "", ""},
        Selection{"tooltip", "", "LabelTooltipModel", "text=''"},
        Selection{"TIP", "", "LabelTooltipModel", "LABEL='x'"}, Selection{"tooltip", "", "TooltipModel"},
        Selection{"option", "SelectModel", "OptionModel"}, Selection{"option", "", ""},
        Selection{"header", "FrameworkModel", "HeaderModel"}, Selection{"footer", "", ""},
        Selection{"xaxis", "ChartModel", "ChartAxisModel"}, Selection{"marker", "", ""},
        Selection{"const", "", "VariableModel"}, Selection{"VAR", "", "VariableModel"},
        Selection{"detector", "", ""}, Selection{"foo", "", ""},
        Selection{"subquery", "HttpGetModel", "Query"}, Selection{"view", "SplitModel", "BoxModel"}),
    ::vyn::test::CaseNames());

// The first four elements differ in case or prefix and build the same class; v:box matches because
// the namespace prefix is ignored. Foo and the bare detector add neither a child, a datasource nor
// a log entry.
TEST_F(ElementFactoryTest, NamesMatchInAnyCaseAndByLocalName) {
    auto model =
        page(QStringLiteral("<VYN xmlns:v='urn:x'><BOX/><Box/><box/><v:box/><Foo/><detector/></VYN>"));
    ASSERT_EQ(model->children().size(), 4u);
    for (const auto& child : model->children())
        EXPECT_TRUE(WidgetModel::isExactly<FakeBoxModel>(child.get()));
    EXPECT_TRUE(model->datasources().empty());
    EXPECT_TRUE(log->entries.isEmpty());
}

// SBOX and BOX build the same class and differ in the expandDefault argument handed to the
// builder. For EXPAND, the default flex of "1" must not overwrite a value from the markup, so
// flex='3' stays "3".
TEST_F(ElementFactoryTest, RowsPassTheirExtraArguments) {
    auto model = page(QStringLiteral("<VYN><SBOX/><BOX/><EXPAND flex='3'/><EXPAND/></VYN>"));
    ASSERT_EQ(model->children().size(), 4u);
    // The unchecked casts rely on the fixture registering FakeBoxModel as BoxModel and
    // FakeColumnModel as ColumnModel.
    EXPECT_FALSE(static_cast<FakeBoxModel*>(model->children()[0].get())->expandDefault);
    EXPECT_TRUE(static_cast<FakeBoxModel*>(model->children()[1].get())->expandDefault);
    EXPECT_EQ(static_cast<FakeColumnModel*>(model->children()[2].get())->flex, QStringLiteral("3"));
    EXPECT_EQ(static_cast<FakeColumnModel*>(model->children()[3].get())->flex, QStringLiteral("1"));
}

// CONDITION and CASE are two names for the same thing and end up in conditions(). The same element
// inside a BOX, even on a page that has a trigger, builds nothing.
TEST_F(ElementFactoryTest, ConditionsAreBuiltOnlyDirectlyUnderATrigger) {
    auto model = page(QStringLiteral("<VYN><TRIGGER id='t'><CONDITION when='true' call='a'/><CASE/></TRIGGER>"
                                     "<BOX><CONDITION/></BOX></VYN>"));
    auto* trigger = dynamic_cast<TriggerModel*>(model->children()[0].get());
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->conditions().size(), 2u);
    EXPECT_TRUE(model->children()[1]->children().empty());
}

// Only box a is left out. The binding on b reads "false", the upper-case EXCLUDE on c is not taken
// as the attribute, and "nonsense" on d does not count as true.
TEST_F(ElementFactoryTest, ExcludeLeavesTheElementOutWhenItReadsTrue) {
    // The page is put together by hand instead of through page() because vars.off has to exist in
    // the scope before deserialize reads the binding.
    auto scope = Scope::create(QStringLiteral("page"));
    auto flag = StringObservable::create(QStringLiteral("vars.off"), Value("false"), {scope});
    auto model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"), scope);
    model->deserialize(
        parse(QStringLiteral("<VYN><BOX id='a' exclude='true'/><BOX id='b' exclude='{vars.off}'/>"
                             "<BOX id='c' EXCLUDE='true'/><BOX id='d' exclude='nonsense'/></VYN>")));
    QStringList ids;
    for (const auto& child : model->children())
        ids << child->id();
    EXPECT_EQ(ids, (QStringList{"b", "c", "d"}));
}

// One page covers a working clone, a source of another element type and a source that does not
// exist. Document order matters, since "src" must already be built when a later element asks for
// it.
TEST_F(ElementFactoryTest, CloneCopiesTheSourceElementWithItsOwnAttributesWinning) {
    auto model = page(QStringLiteral("<VYN><BOX id='src' color='red' state='x'><TEXT id='inside'/></BOX>"
                                     "<BOX id='copy' clone='src' state='y'><ROW/></BOX>"
                                     "<TEXT id='wrong' clone='src'/>"
                                     "<BOX id='missing' clone='nobody'/></VYN>"));
    ASSERT_EQ(model->children().size(), 4u);
    auto copy = model->children()[1];
    EXPECT_EQ(copy->id(), QStringLiteral("copy"));
    // The merge starts from the source's attributes and lays the clone's over them: color comes
    // from src, while state is "y" and not "x". The clone attribute itself stays on the element.
    const pugi::xml_node element = copy->element().node();
    EXPECT_STREQ(element.attribute("color").value(), "red");
    EXPECT_STREQ(element.attribute("state").value(), "y");
    EXPECT_STREQ(element.attribute("clone").value(), "src");
    // The source's children come along; the clone's own are discarded.
    ASSERT_EQ(copy->children().size(), 1u);
    EXPECT_TRUE(WidgetModel::isExactly<FakeTextModel>(copy->children()[0].get()));
    // The copy took the element's place in the document.
    EXPECT_EQ(element.parent(), model->element().node());

    // A failed clone falls back to the element as it was written, so both are still built and the
    // page keeps four children. Each failure adds one entry to the log, in document order.
    EXPECT_TRUE(WidgetModel::isExactly<FakeTextModel>(model->children()[2].get()));
    EXPECT_EQ(model->children()[3]->id(), QStringLiteral("missing"));
    EXPECT_EQ(log->entries,
              (QStringList{"exception: A model of type <TEXT/> cannot be cloned from a model of type <BOX/>",
                           "exception: Error attempting to clone model nobody. Model not found."}));
}

// The bare model is created in code and never deserialized, so the scope can find it by id but
// there is no XML to copy. The box is built all the same.
TEST_F(ElementFactoryTest, CloneOfAModelWithoutElementIsLogged) {
    auto scope = Scope::create(QStringLiteral("page"));
    auto bare = std::make_shared<WidgetModel>(nullptr, QStringLiteral("bare"), scope);
    auto model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"), scope);
    model->deserialize(parse(QStringLiteral("<VYN><BOX clone='bare'/></VYN>")));
    EXPECT_EQ(model->children().size(), 1u);
    EXPECT_EQ(log->entries, QStringList{"exception: Model bare has no element to copy from"});
}

// In an item's template a binding to "data" is prefixed with the item's id: {data.name} becomes
// {<id>.data.name}, {data} becomes {<id>.data.value}, and {data:2.a.b} loses its ":2" and becomes
// {<id>.data.a.b}.
TEST_F(ElementFactoryTest, PrototypeRewritesDataBindingsToTheItemsOwnData) {
    const XmlElement item = parse(QStringLiteral(
        "<ITEM><TEXT value='{data.name}' label='{data}' extra='{data:2.a.b}'/><TEXT value='{other.name}'/>"
        "<TEXT value='{DATA.name}'/><TEXT value='{data.name}'/></ITEM>"));
    const XmlElement prototype = ElementFactory::prototypeOf(item);
    // The item has no id, so prototypeOf generates one and also writes it back to the item passed
    // in. The expectations are built from that value because it is not known beforehand.
    const QString id = QString::fromUtf8(item.node().attribute("id").value());
    ASSERT_TRUE(id.startsWith(QLatin1String("auto")));
    ASSERT_FALSE(prototype.isNull());
    EXPECT_EQ(QString::fromUtf8(prototype.node().attribute("id").value()), id);
    pugi::xml_node text = prototype.node().first_child();
    EXPECT_EQ(QString::fromUtf8(text.attribute("value").value()),
              QLatin1Char('{') + id + QStringLiteral(".data.name}"));
    EXPECT_EQ(QString::fromUtf8(text.attribute("label").value()),
              QLatin1Char('{') + id + QStringLiteral(".data.value}"));
    EXPECT_EQ(QString::fromUtf8(text.attribute("extra").value()),
              QLatin1Char('{') + id + QStringLiteral(".data.a.b}"));
    // The walk over siblings needs markup without whitespace between the TEXT elements. Bindings
    // to another source and to upper-case DATA stay untouched, and the fourth TEXT shows that
    // rewriting goes on after them.
    text = text.next_sibling();
    EXPECT_STREQ(text.attribute("value").value(), "{other.name}");
    text = text.next_sibling();
    EXPECT_STREQ(text.attribute("value").value(), "{DATA.name}");
    text = text.next_sibling();
    EXPECT_EQ(QString::fromUtf8(text.attribute("value").value()),
              QLatin1Char('{') + id + QStringLiteral(".data.name}"));

    // With an id and no data binding there is nothing to rewrite, and the result equals the
    // element passed in. A null element gives a null prototype.
    const XmlElement plain = parse(QStringLiteral("<ITEM id='keep'><TEXT value='fixed'/></ITEM>"));
    EXPECT_EQ(ElementFactory::prototypeOf(plain), plain);
    EXPECT_TRUE(ElementFactory::prototypeOf(XmlElement()).isNull());
}

// CHART, TABLE and BUTTON have no builder in this fixture. They are skipped without a log entry,
// and TEXT after them is still built.
TEST_F(ElementFactoryTest, AClassNotYetRegisteredBuildsNothingSilently) {
    auto model = page(QStringLiteral("<VYN><CHART/><TABLE/><BUTTON/><TEXT/></VYN>"));
    ASSERT_EQ(model->children().size(), 1u);
    EXPECT_TRUE(log->entries.isEmpty());
}

// Both builders throw, and both calls answer null instead of letting the exception out. The third
// argument suppresses the log entry, so "quiet" is missing from the log.
TEST_F(ElementFactoryTest, AGuardedBuildLogsUnderItsTagAndGivesNothing) {
    EXPECT_EQ(ElementFactory::guarded(QStringLiteral("box.Model"),
                                      []() -> WidgetModel::Ptr { throw std::runtime_error("broken"); }),
              nullptr);
    EXPECT_EQ(ElementFactory::guarded(
                  QStringLiteral("drag.Model"),
                  []() -> WidgetModel::Ptr { throw std::runtime_error("quiet"); }, true),
              nullptr);
    EXPECT_EQ(log->entries, QStringList{"exception: broken"});
}

} // namespace
} // namespace vyn::test
