/*
 * Drives the tree-editing methods that a model answers by name and compares what they leave
 * behind: the child list, the disposed models and the notifications sent to views. Each test
 * starts from a page whose box holds the texts a, b and c. call() runs a method to its end,
 * childIds() turns the resulting children into comparable strings, and two recorders tell whether
 * the box or its parent was asked to rebuild.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/string_observable.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

class WidgetMethodsTest : public FactoryTest {
protected:
    // The base SetUp must run first because page() needs the registered builders. The recorders
    // are attached after the page is built, so they hold only what later edits send.
    void SetUp() override {
        FactoryTest::SetUp();
        root =
            page(QStringLiteral("<VYN><BOX id='box'><TEXT id='a'/><TEXT id='b'/><TEXT id='c'/></BOX></VYN>"));
        box = root->children()[0];
        box->registerListener(&boxViews);
        root->registerListener(&rootViews);
    }

    // Addresses the model by its own id and packs the arguments into one list value. The method
    // must finish without suspending, or result() reports a failure.
    Value call(const std::shared_ptr<WidgetModel>& model, const QString& method, ValueList args = {}) {
        return result(model->execute(model->id(), method, Value::list(std::move(args))));
    }

    // Gives entries such as "TEXT:a", using the element's name so that a test can tell a ROW from
    // a TEXT in the same place. A model without an element is listed by its id alone.
    QStringList childIds(const std::shared_ptr<WidgetModel>& model) const {
        QStringList ids;
        for (const auto& child : model->children())
            ids << (child->element().isNull()
                        ? child->id()
                        : child->elementName() + QLatin1Char(':') +
                              QString::fromUtf8(child->element().node().attribute("id").value()));
        return ids;
    }

    std::shared_ptr<FakePageModel> root;
    std::shared_ptr<WidgetModel> box;
    ModelRecorder boxViews;
    ModelRecorder rootViews;
    // Stands for exactly one rebuild; comparing the whole list also catches a second notification.
    const QStringList rebuilt{QStringLiteral("rebuild=true")};
};

TEST_F(WidgetMethodsTest, MethodNamesAreTrimmedAndCaseInsensitiveAndUnknownOnesAnswerFalse) {
    EXPECT_EQ(call(box, QStringLiteral("  AddChild "), {"<TEXT id='d'/>"}), Value(true));
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:a", "TEXT:b", "TEXT:c", "TEXT:d"}));
    EXPECT_EQ(call(box, QStringLiteral("explode")), Value(false));
}

// The missing scope is noticed before the method name matters: an unknown method also answers none
// here, where a model with a scope answers false.
TEST_F(WidgetMethodsTest, AModelWithoutScopeAnswersNoneAndChangesNothing) {
    auto loose = std::make_shared<WidgetModel>(nullptr, QStringLiteral("loose"));
    EXPECT_TRUE(call(loose, QStringLiteral("addchild"), {"<TEXT/>"}).isNone());
    EXPECT_TRUE(call(loose, QStringLiteral("nothing")).isNone());
    EXPECT_TRUE(loose->children().empty());
}

// With one argument the value goes to "<id>.value", which is created on demand, and the number 5
// is read back as the text "5". A second argument names another target, with or without braces.
// Views are not asked to rebuild.
TEST_F(WidgetMethodsTest, SetWritesTheValueOrTheNamedTarget) {
    auto scope = root->scope();
    EXPECT_EQ(result(box->execute(QStringLiteral("box"), QStringLiteral("set"), Value::list({5}))),
              Value(true));
    ASSERT_TRUE(scope->observable(QStringLiteral("box.value")));
    EXPECT_EQ(scope->observable(QStringLiteral("box.value"))->get(), Value("5"));

    auto title = StringObservable::create(QStringLiteral("a.title"), Value("old"), {scope});
    call(box, QStringLiteral("set"), {"new", "a.title"});
    EXPECT_EQ(title->get(), Value("new"));
    call(box, QStringLiteral("set"), {"braced", "{a.title}"});
    EXPECT_EQ(title->get(), Value("braced"));
    EXPECT_TRUE(boxViews.changes.isEmpty());
}

// One addchild call and the children expected after it.
struct AddCase {
    const char* name;
    const char* xml;
    Value position;
    QStringList expected;
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class AddChildTest : public WidgetMethodsTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddChildTest, AppendsOrInsertsTheBuiltModels) {
    const AddCase& c = GetParam();
    ValueList args{QString::fromUtf8(c.xml)};
    // An empty position means the argument is left out altogether, not passed as an empty value.
    if (!c.position.isNone())
        args.push_back(c.position);
    EXPECT_EQ(call(box, QStringLiteral("addchild"), args), Value(true));
    EXPECT_EQ(childIds(box), c.expected);
    // One call sends one rebuild, however many models the text builds: two for a fragment, none
    // for the unknown element.
    EXPECT_EQ(boxViews.changes, rebuilt);
    for (const auto& child : box->children())
        EXPECT_EQ(child->parent(), box.get());
}

// The position is applied to each built model in turn: at 0, x goes in first and y then lands
// before it, giving y, x, a, b, c. Text such as "1" counts as a number, and positions outside the
// list, 9 or -1, append. Loose text between the elements of a fragment is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddChildTest,
    ::testing::Values(
        AddCase{"one", "<TEXT id='d'/>", Value(), {"TEXT:a", "TEXT:b", "TEXT:c", "TEXT:d"}},
        AddCase{"fragment",
                "<TEXT id='x'/> text <TEXT id='y'/>",
                Value(),
                {"TEXT:a", "TEXT:b", "TEXT:c", "TEXT:x", "TEXT:y"}},
        AddCase{"fragmentAtZero",
                "<TEXT id='x'/><TEXT id='y'/>",
                Value(0),
                {"TEXT:y", "TEXT:x", "TEXT:a", "TEXT:b", "TEXT:c"}},
        AddCase{"numericText", "<TEXT id='x'/>", Value("1"), {"TEXT:a", "TEXT:x", "TEXT:b", "TEXT:c"}},
        AddCase{"pastTheEnd", "<TEXT id='x'/>", Value(9), {"TEXT:a", "TEXT:b", "TEXT:c", "TEXT:x"}},
        AddCase{"negative", "<TEXT id='x'/>", Value(-1), {"TEXT:a", "TEXT:b", "TEXT:c", "TEXT:x"}},
        AddCase{
            "vynRootIsABox", "<VYN id='v'><TEXT/></VYN>", Value(), {"TEXT:a", "TEXT:b", "TEXT:c", "VYN:v"}},
        AddCase{"unknown", "<FOO/>", Value(), {"TEXT:a", "TEXT:b", "TEXT:c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The source goes to datasources, so the children stay at three. autoexecute='true' gets it
// started once, and the box still rebuilds.
TEST_F(WidgetMethodsTest, AddChildOfADataSourceInitialisesItInsteadOfAddingAChild) {
    call(box, QStringLiteral("addchild"), {"<GET id='g' autoexecute='true'/>"});
    ASSERT_EQ(box->datasources().size(), 1u);
    auto source = std::dynamic_pointer_cast<FakeSourceModel>(box->datasources()[0]);
    EXPECT_EQ(source->started, 1);
    EXPECT_EQ(box->children().size(), 3u);
    EXPECT_EQ(boxViews.changes, rebuilt);
}

// Broken markup is ignored by default, though the call answers true and rebuilds. A third argument
// of "false" asks for a visible error element instead.
TEST_F(WidgetMethodsTest, TextThatIsNotXmlAddsNothingOrAnErrorElement) {
    EXPECT_EQ(call(box, QStringLiteral("addchild"), {"<oops"}), Value(true));
    EXPECT_EQ(box->children().size(), 3u);
    EXPECT_EQ(boxViews.changes, rebuilt);

    // Built as a box standing in for the centre element, holding a text that shows the failure.
    ElementFactory::registerClass<FakeBoxModel>(QStringLiteral("CenterModel"), plainBuilder<FakeBoxModel>());
    // The empty second argument leaves the position open, so the error element is appended at
    // index 3.
    call(box, QStringLiteral("addchild"), {"<oops", Value(), "false"});
    ElementFactory::unregisterClass(QStringLiteral("CenterModel"));
    ASSERT_EQ(box->children().size(), 4u);
    const auto& error = box->children()[3];
    EXPECT_EQ(error->elementName(), QStringLiteral("CENTER"));
    ASSERT_EQ(error->children().size(), 1u);
    const pugi::xml_node text = error->children()[0]->element().node();
    EXPECT_STREQ(text.attribute("size").value(), "18");
    EXPECT_STREQ(text.attribute("color").value(), "#EF5858");
    EXPECT_TRUE(QString::fromUtf8(text.attribute("value").value()).startsWith(QLatin1String("Exception: ")));
}

// A missing argument and a number both count as no XML text. Unlike the broken text "<oops", they
// do not even cause a rebuild, yet the call still answers true.
TEST_F(WidgetMethodsTest, EditsWithoutXmlTextDoNothingAndSendNoRebuild) {
    for (const char* method : {"addchild", "replacechild", "replacechildren", "replacewidget"}) {
        EXPECT_EQ(call(box, QString::fromLatin1(method), {}), Value(true)) << method;
        EXPECT_EQ(call(box, QString::fromLatin1(method), {42}), Value(true)) << method;
    }
    EXPECT_EQ(box->children().size(), 3u);
    EXPECT_EQ(root->children().size(), 1u);
    EXPECT_TRUE(boxViews.changes.isEmpty());
    EXPECT_TRUE(rootViews.changes.isEmpty());
}

struct RemoveCase {
    const char* name;
    Value position;
    QStringList expected;
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoveChildTest : public WidgetMethodsTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveChildTest, RemovesOneChildOrNothing) {
    const RemoveCase& c = GetParam();
    // A copy of the list, so the removed models stay alive and can be asked whether they were
    // disposed.
    const auto before = box->children();
    call(box, QStringLiteral("removechild"), c.position.isNone() ? ValueList{} : ValueList{c.position});
    EXPECT_EQ(childIds(box), c.expected);
    // The rebuild is sent even when the position matched no child.
    EXPECT_EQ(boxViews.changes, rebuilt);
    // The number of disposed models must equal the number that left the list: one for "first",
    // none for "outside".
    const auto disposed =
        std::count_if(before.begin(), before.end(), [](const auto& m) { return m->isDisposed(); });
    EXPECT_EQ(size_t(disposed), before.size() - box->children().size());
}

// A position that is not a number acts like a missing one and removes the last child. A number
// outside the list removes nothing, whereas addchild appends in that case.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveChildTest,
                         ::testing::Values(RemoveCase{"last", Value(), {"TEXT:a", "TEXT:b"}},
                                           RemoveCase{"first", Value(0), {"TEXT:b", "TEXT:c"}},
                                           RemoveCase{"outside", Value(5), {"TEXT:a", "TEXT:b", "TEXT:c"}},
                                           RemoveCase{"negative", Value(-1), {"TEXT:a", "TEXT:b", "TEXT:c"}},
                                           RemoveCase{"notANumber", Value("x"), {"TEXT:a", "TEXT:b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing to remove the call leaves the list empty but still sends the one rebuild.
TEST_F(WidgetMethodsTest, RemoveChildOnAModelWithoutChildrenStillRebuilds) {
    auto text = box->children()[0];
    ModelRecorder views;
    text->registerListener(&views);
    call(text, QStringLiteral("removechild"));
    EXPECT_TRUE(text->children().empty());
    EXPECT_EQ(views.changes, rebuilt);
}

// The child list remains as an empty list instead of disappearing. Here the rebuild goes to the
// views of the parent and not to those of the box, and the scope no longer finds the removed
// models.
TEST_F(WidgetMethodsTest, RemoveChildrenEmptiesTheListAndRebuildsTheParent) {
    const auto before = box->children();
    call(box, QStringLiteral("removechildren"));
    EXPECT_TRUE(box->hasChildList());
    EXPECT_TRUE(box->children().empty());
    for (const auto& child : before)
        EXPECT_TRUE(child->isDisposed());
    EXPECT_TRUE(boxViews.changes.isEmpty());
    EXPECT_EQ(rootViews.changes, rebuilt);
    EXPECT_EQ(root->scope()->model(QStringLiteral("a")), nullptr);
}

// Position 1 swaps b for x and keeps the neighbours in place. Without a position the last child,
// c, gives way to y. Each call sends its own rebuild.
TEST_F(WidgetMethodsTest, ReplaceChildReplacesInPlaceOrAtTheEnd) {
    call(box, QStringLiteral("replacechild"), {"<TEXT id='x'/>", 1});
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:a", "TEXT:x", "TEXT:c"}));
    call(box, QStringLiteral("replacechild"), {"<TEXT id='y'/>"});
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:a", "TEXT:x", "TEXT:y"}));
    EXPECT_EQ(boxViews.changes, (QStringList{"rebuild=true", "rebuild=true"}));
}

// Three children give way to two, so the counts need not match. Unlike removechildren, this
// notifies the views of the box itself.
TEST_F(WidgetMethodsTest, ReplaceChildrenPutsTheNewModelsInPlaceOfAll) {
    call(box, QStringLiteral("replacechildren"), {"<TEXT id='x'/><ROW id='y'/>"});
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:x", "ROW:y"}));
    EXPECT_EQ(boxViews.changes, rebuilt);
}

// The new model takes over the old one's index and gets the box as its parent. The old model is
// disposed, and it is the parent's views that rebuild.
TEST_F(WidgetMethodsTest, ReplaceWidgetTakesTheModelsPlaceInItsParent) {
    auto second = box->children()[1];
    ModelRecorder secondViews;
    second->registerListener(&secondViews);
    call(second, QStringLiteral("replacewidget"), {"<ROW id='r'/>"});
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:a", "ROW:r", "TEXT:c"}));
    EXPECT_EQ(box->children()[1]->parent(), box.get());
    EXPECT_TRUE(second->isDisposed());
    EXPECT_EQ(boxViews.changes, rebuilt);
}

TEST_F(WidgetMethodsTest, RemoveWidgetTakesTheModelOutOfItsParent) {
    auto first = box->children()[0];
    call(first, QStringLiteral("removewidget"));
    EXPECT_EQ(childIds(box), (QStringList{"TEXT:b", "TEXT:c"}));
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(boxViews.changes, rebuilt);

    // A model its parent does not hold: nothing is removed, the parent still rebuilds.
    auto stray = std::make_shared<FakeTextModel>(box.get(), QStringLiteral("stray"));
    // The stray names the box as its parent but is not among its children. It is therefore not
    // disposed, and the second "rebuild=true" comes from this call.
    call(stray, QStringLiteral("removewidget"));
    EXPECT_EQ(box->children().size(), 2u);
    EXPECT_FALSE(stray->isDisposed());
    EXPECT_EQ(boxViews.changes, (QStringList{"rebuild=true", "rebuild=true"}));
}

// The position is taken from the parent's list, and without one the new text is not added
// anywhere. The parent still gets its rebuild.
TEST_F(WidgetMethodsTest, ReplaceWidgetOfAModelItsParentDoesNotHoldBuildsNothing) {
    auto stray = std::make_shared<FakeTextModel>(box.get(), QStringLiteral("stray"));
    call(stray, QStringLiteral("replacewidget"), {"<TEXT id='x'/>"});
    EXPECT_EQ(box->children().size(), 3u);
    EXPECT_EQ(boxViews.changes, rebuilt);
}

} // namespace
} // namespace vyn::test
