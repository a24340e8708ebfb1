/*
 * Checks how widget models behave inside a page tree: identity, scope lookup, data source wiring,
 * attribute observables, tree searches, start-up and disposal. Many tests pass a markup string to
 * page(), get back the root model with id "page", and then pick models by position, so reordering
 * elements in a string changes what the indexes mean. Models and their attributes meet in the
 * shared scope, where an attribute is found under a key such as "b.state". Tests without markup
 * build models directly, so that they control the parent, the scope and the lifetime.
 */
#include "widgets/widget/widget_fixture.h"

#include "helper/s.h"
#include "observable/observables/string_observable.h"

#include <QRegularExpression>

namespace vyn::test {
namespace {

using WidgetModelTest = FactoryTest;

TEST_F(WidgetModelTest, EmptyIdsAreGeneratedAndUnique) {
    const QRegularExpression generated(QStringLiteral("^auto[0-9a-f]{32}$"));
    QStringList ids;
    // A null string, blanks and the literal text "null" count as no id, so a generated one takes
    // their place: "auto" followed by 32 lowercase hex digits.
    for (const QString& given :
         {QString(), QStringLiteral(""), QStringLiteral("   "), QStringLiteral("null")}) {
        auto model = std::make_shared<WidgetModel>(nullptr, given);
        EXPECT_TRUE(generated.match(model->id()).hasMatch()) << "given '" << given.toStdString() << "'";
        ids << model->id();
    }
    ids.removeDuplicates();
    // The count stays at 4 after removing duplicates only if no two generated ids were equal.
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(std::make_shared<WidgetModel>(nullptr, QStringLiteral("b1"))->id(), QStringLiteral("b1"));
}

TEST_F(WidgetModelTest, ModelsRegisterInTheNearestScopeAndALaterIdReplacesAnEarlierOne) {
    auto scope = Scope::create(QStringLiteral("S"));
    auto root = std::make_shared<WidgetModel>(nullptr, QStringLiteral("root"), scope);
    // No scope is passed here, so the model takes the one its parent has.
    auto first = std::make_shared<WidgetModel>(root.get(), QStringLiteral("x"));
    EXPECT_EQ(first->scope(), scope);
    EXPECT_EQ(scope->model(QStringLiteral("x")), first.get());
    // The first model is still alive, so the lookup changes because the newer registration wins,
    // not because the older entry expired.
    auto second = std::make_shared<WidgetModel>(root.get(), QStringLiteral("x"));
    EXPECT_EQ(scope->model(QStringLiteral("x")), second.get());
    // With neither a parent nor a scope there is nothing to inherit, and the scope stays null
    // instead of being created on demand.
    auto unscoped = std::make_shared<WidgetModel>(nullptr, QStringLiteral("y"));
    EXPECT_EQ(unscoped->scope(), nullptr);
}

TEST_F(WidgetModelTest, DataSourcesAreBuiltFirstAndKeptApartFromTheChildren) {
    auto model =
        page(QStringLiteral("<VYN><TEXT id='t'/><GET id='g'/><BOX id='b'/><BIOMETRIC id='bio'/></VYN>"));
    // Fatal assertions on the sizes come before the indexing, since reading past the end of a
    // vector is undefined. Markup order is kept within both lists: g before bio, t before b.
    ASSERT_EQ(model->datasources().size(), 2u);
    EXPECT_EQ(model->datasources()[0]->id(), QStringLiteral("g"));
    EXPECT_EQ(model->datasources()[1]->id(), QStringLiteral("bio"));
    ASSERT_EQ(model->children().size(), 2u);
    EXPECT_EQ(model->children()[0]->id(), QStringLiteral("t"));
    EXPECT_EQ(model->children()[1]->id(), QStringLiteral("b"));
    // Data sources register in the scope under their ids.
    EXPECT_NE(model->scope()->getDataSource(QStringLiteral("g")), nullptr);
}

TEST_F(WidgetModelTest, AWidgetListensToADataSourceTheBuildHasAlreadyReached) {
    // The tree is built in document order and a data attribute is resolved at that moment. The
    // subtree of "c" is finished before "d" is built, so "d" finds "later" although the source
    // sits in a sibling.
    auto model = page(QStringLiteral("<VYN><GET id='top'/>"
                                     "<BOX id='a' data='top'/>"
                                     "<BOX id='b' data='later'/>"
                                     "<BOX id='c'><GET id='later'/></BOX>"
                                     "<BOX id='d' data='later'/>"
                                     "<BOX id='e' data='nothing'/></VYN>"));
    auto* top = dynamic_cast<FakeSourceModel*>(model->datasources()[0].get());
    // Sources don't take up child positions, so "top" is not counted and index 2 is "c", after "a"
    // and "b".
    auto* later = dynamic_cast<FakeSourceModel*>(model->children()[2]->datasources()[0].get());
    ASSERT_TRUE(top && later);
    const auto listeners = [](FakeSourceModel* s) {
        QStringList ids;
        // Listeners are held weakly, so each entry must be locked, and expired ones are skipped.
        for (const auto& w : s->dataListeners)
            if (auto m = w.lock())
                ids << m->id();
        return ids;
    };
    EXPECT_EQ(listeners(top), QStringList{QStringLiteral("a")});
    // "b" names a source declared later in a sibling's subtree: not yet built, so not listened to.
    EXPECT_EQ(listeners(later), QStringList{QStringLiteral("d")});
    // A name that matches no source doesn't stop the build, and the model keeps it as written.
    EXPECT_EQ(model->children()[4]->dataSourceId(), QStringLiteral("nothing"));
}

TEST_F(WidgetModelTest, BusyIsTrueOnlyWhileTheModelDeserialises) {
    // An optional tells a builder that was not called from one that saw busy as false; the
    // comparison with true below fails in both cases.
    std::optional<bool> busyDuringBuild;
    // The builder runs for the nested TEXT while its parent is still inside deserialize(), which
    // makes it a probe into the middle of the build. It captures a local by reference, so it is
    // valid only during this test.
    ElementFactory::registerClass<FakeTextModel>(
        QStringLiteral("TextModel"), [&](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            busyDuringBuild = parent->busy();
            auto model = std::make_shared<FakeTextModel>(parent);
            model->deserialize(element);
            return model;
        });
    auto model = std::make_shared<WidgetModel>(nullptr, QStringLiteral("m"), Scope::create());
    EXPECT_FALSE(model->busy());
    model->deserialize(parse(QStringLiteral("<BOX><TEXT/></BOX>")));
    EXPECT_EQ(busyDuringBuild, true);
    EXPECT_FALSE(model->busy());
}

TEST_F(WidgetModelTest, BaseAttributesAreReadAsAttributesOrChildElements) {
    auto model =
        page(QStringLiteral("<VYN><BOX id='b' DEPTH='2.5' state='open'><debug>true</debug></BOX></VYN>"));
    auto* box = model->children()[0].get();
    EXPECT_EQ(box->depth(), 2.5);
    auto scope = model->scope();
    ASSERT_TRUE(scope->observable(QStringLiteral("b.state")));
    EXPECT_EQ(scope->observable(QStringLiteral("b.state"))->get(), Value("open"));
    ASSERT_TRUE(scope->observable(QStringLiteral("b.debug")));
    EXPECT_EQ(scope->observable(QStringLiteral("b.debug"))->get(), Value(true));
    // Unset attributes create nothing; busy exists once written.
    EXPECT_FALSE(scope->observable(QStringLiteral("page.state")));
    EXPECT_TRUE(scope->observable(QStringLiteral("b.busy")));
}

TEST_F(WidgetModelTest, AttributeChangesAndDataReachTheListenersInOrder) {
    auto model = page(QStringLiteral("<VYN><BOX id='b' state='a'/></VYN>"));
    auto* box = model->children()[0].get();
    ModelRecorder first, second;
    box->registerListener(&first);
    box->registerListener(&second);
    // Registering the same listener again adds no second entry. Otherwise the size would be 3 and
    // the first recorder would note the change to "b" twice.
    box->registerListener(&first);
    EXPECT_EQ(box->listeners().size(), 2);
    box->setState(QStringLiteral("b"));
    EXPECT_EQ(first.changes, QStringList{QStringLiteral("b.state=b")});
    EXPECT_EQ(second.changes, QStringList{QStringLiteral("b.state=b")});

    // One removal is enough for the listener that was registered twice. The later change to "c"
    // then leaves its record at one entry.
    box->removeListener(&first);
    box->removeListener(&second);
    EXPECT_TRUE(box->listeners().isEmpty());
    box->setState(QStringLiteral("c"));
    EXPECT_EQ(first.changes.size(), 1);

    EXPECT_TRUE(box->data().isNone());
    // Setting an empty value on a model without data doesn't create the data observable; the first
    // real rows do.
    box->setData(Value());
    EXPECT_FALSE(box->dataObservable());
    const Value rows = Value::list({Value::map({{QStringLiteral("a"), 1}})});
    box->setData(rows);
    EXPECT_EQ(box->data(), rows);
}

TEST_F(WidgetModelTest, TreeQueriesMatchTheExactClassOnly) {
    auto model = page(QStringLiteral("<VYN>"
                                     "<BOX id='b1'><ROW id='r1'><BOX id='inner'/></ROW><TEXT id='x'/></BOX>"
                                     "<ROW id='r2'/><BOX id='b2'><TEXT id='x'/></BOX>"
                                     "</VYN>"));
    auto ids = [](const std::vector<WidgetModel*>& models) {
        QStringList out;
        for (auto* m : models)
            out << m->id();
        return out;
    };
    // This search covers direct children, so "inner", which sits under r1, is left out. The
    // descendant search further down does include it, in pre-order.
    EXPECT_EQ(ids(model->findChildrenOfExactType(typeid(FakeBoxModel))), (QStringList{"b1", "b2"}));
    EXPECT_EQ(model->findChildOfExactType<FakeRowModel>()->id(), QStringLiteral("r2"));
    EXPECT_EQ(ids(*model->findDescendantsOfExactType(&typeid(FakeBoxModel))),
              (QStringList{"b1", "inner", "b2"}));
    // No class and an id: pre-order, the first "x" is the one under b1.
    WidgetModel* x = model->findDescendantOfExactType(nullptr, QStringLiteral("x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->parent()->id(), QStringLiteral("b1"));
    // The search starts below the model, so the root doesn't find itself by its own id.
    EXPECT_EQ(model->findDescendantOfExactType(nullptr, QStringLiteral("page")), nullptr);
    // No match gives an empty optional, not an empty list, so a caller must check before
    // dereferencing.
    EXPECT_FALSE(x->findDescendantsOfExactType(nullptr).has_value());

    WidgetModel* inner = model->findDescendantOfExactType(nullptr, QStringLiteral("inner"));
    EXPECT_EQ(ids(*inner->findAncestorsOfExactType(&typeid(FakeBoxModel))), QStringList{"b1"});
    // With siblings: each ancestor, then its matching children; the model itself is among them.
    EXPECT_EQ(ids(*inner->findAncestorsOfExactType(&typeid(FakeBoxModel), {}, true)),
              (QStringList{"inner", "b1", "b1", "b2"}));
    EXPECT_EQ(inner->findParentOfExactType<FakeRowModel>()->id(), QStringLiteral("r1"));
    // Only the immediate parent is tested. The box b1 is an ancestor of "inner", but r1 lies
    // between them, so the answer is null.
    EXPECT_EQ(inner->findParentOfExactType<FakeBoxModel>(), nullptr);
    EXPECT_FALSE(model->findAncestorsOfExactType(&typeid(FakeBoxModel)).has_value());

    ModelRecorder recorder;
    model->registerListener(&recorder);
    EXPECT_EQ(model->findListenerOfExactType(typeid(ModelRecorder)), &recorder);

    model->removeChildrenOfExactType(typeid(FakeBoxModel));
    EXPECT_EQ(ids([&] {
                  std::vector<WidgetModel*> v;
                  for (auto& c : model->children())
                      v.push_back(c.get());
                  return v;
              }()),
              QStringList{"r2"});
}

TEST_F(WidgetModelTest, DisposeReleasesTheSubtreeButNotForeignDataSources) {
    auto model = page(QStringLiteral("<VYN><BOX id='b' state='s'><GET id='own'/><TEXT id='t'/></BOX></VYN>"));
    // These shared pointers keep the box, and below its source and text, alive after dispose()
    // empties the lists, so their state can still be read.
    auto box = model->children()[0];
    // The parent decides who disposes a source. This one belongs to the page and is merely
    // attached to the box, so disposing the box drops it from the list but leaves it running.
    auto foreign = std::make_shared<FakeSourceModel>(model.get(), QStringLiteral("foreign"));
    box->appendDataSource(foreign);
    auto own = std::dynamic_pointer_cast<FakeSourceModel>(box->datasources()[0]);
    auto text = box->children()[0];
    ModelRecorder recorder;
    box->registerListener(&recorder);
    auto scope = model->scope();
    ASSERT_TRUE(scope->observable(QStringLiteral("b.state")));

    box->dispose();
    EXPECT_TRUE(box->isDisposed());
    EXPECT_TRUE(box->listeners().isEmpty());
    EXPECT_TRUE(box->datasources().empty());
    EXPECT_TRUE(box->children().empty());
    EXPECT_EQ(own->disposed, 1);
    EXPECT_EQ(foreign->disposed, 0);
    EXPECT_TRUE(text->isDisposed());
    EXPECT_EQ(scope->model(QStringLiteral("b")), nullptr);
    EXPECT_EQ(scope->model(QStringLiteral("t")), nullptr);
    EXPECT_FALSE(scope->observable(QStringLiteral("b.state")));
    // Disposal unregisters the subtree and its attributes, while the parent stays in the scope.
    EXPECT_EQ(scope->model(QStringLiteral("page")), model.get());
}

TEST_F(WidgetModelTest, InitializeHandsOverRowsAndStartsEachSourceOnce) {
    auto model = page(QStringLiteral("<VYN><GET id='auto' autoexecute='true'/><GET id='manual'/></VYN>"));
    auto automatic = std::dynamic_pointer_cast<FakeSourceModel>(model->datasources()[0]);
    auto manual = std::dynamic_pointer_cast<FakeSourceModel>(model->datasources()[1]);
    // Rows present before initialisation mean there is something to hand to listeners without
    // starting the source.
    manual->setData(Value::list({Value::map({{QStringLiteral("a"), 1}})}));
    model->initialize();
    // The second call must change nothing: the automatic source stays at one start and no
    // notification, the manual one at no start and one notification.
    model->initialize();
    EXPECT_TRUE(automatic->initialized());
    EXPECT_EQ(automatic->started, 1);
    EXPECT_EQ(automatic->notified, 0);
    EXPECT_EQ(manual->started, 0);
    EXPECT_EQ(manual->notified, 1);
}

TEST_F(WidgetModelTest, ElementNameIsUpperCaseOrTheClassName) {
    auto model = page(QStringLiteral("<VYN><box id='b'/></VYN>"));
    EXPECT_EQ(model->children()[0]->elementName(), QStringLiteral("BOX"));
    // A model that was not read from an element has no tag to report, so the class name is used,
    // without its namespace.
    EXPECT_EQ(std::make_shared<FakeTextModel>(nullptr)->elementName(), QStringLiteral("FakeTextModel"));
}

TEST_F(WidgetModelTest, IsBoundAsksThePageForItsBindingKeys) {
    // The second argument lists the binding keys the page knows, and the box reaches them through
    // framework(), which is the root model.
    auto model = page(QStringLiteral("<VYN><BOX id='b'/></VYN>"), {QStringLiteral("b.value")});
    auto* box = model->children()[0].get();
    EXPECT_EQ(box->framework(), model.get());
    EXPECT_TRUE(box->isBound(QStringLiteral("b.value")));
    EXPECT_FALSE(box->isBound(QStringLiteral("b.other")));
    EXPECT_FALSE(box->isBound(QStringLiteral("")));
    // Without a page above it there is nobody to ask, and the answer is false.
    EXPECT_FALSE(std::make_shared<WidgetModel>(nullptr)->isBound(QStringLiteral("b.value")));
}

/// A model that counts the changes its attribute observables tell it of.
struct PropertyCountingModel final : WidgetModel {
    using WidgetModel::WidgetModel;
    void onPropertyChange(Observable&) override { ++*calls; }
    // The counter is shared so that a test can still read it after the model is destroyed.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
};

TEST_F(WidgetModelTest, AnObservableThatOutlivesItsModelNoLongerCallsIt) {
    auto scope = Scope::create(QStringLiteral("page"));
    auto model = std::make_shared<PropertyCountingModel>(nullptr, QStringLiteral("m"), scope);
    const auto calls = model->calls;
    model->setState(QStringLiteral("a"));
    // The depth is heard through a listener of the model's own, the state through the plain one.
    model->setDepth(QStringLiteral("1"));
    const auto state = scope->observable(QStringLiteral("m.state"));
    const auto depth = scope->observable(QStringLiteral("m.depth"));
    ASSERT_TRUE(state && depth);
    // Setting up the attributes may already have been counted, so later checks are relative to
    // this number.
    const int before = *calls;
    state->set(Value("b"));
    EXPECT_EQ(*calls, before + 1);
    depth->set(Value(2.0));
    EXPECT_EQ(*calls, before + 2);
    // The observables outlive the model through the two local pointers. Their next changes must
    // not reach the destroyed object, so the count stays at before + 2.
    model.reset();
    state->set(Value("c"));
    depth->set(Value(3.0));
    EXPECT_EQ(*calls, before + 2);
}

TEST_F(WidgetModelTest, ANewerObservableUnderAnAttributesKeyTellsTheModelOfItsChanges) {
    auto scope = Scope::create(QStringLiteral("page"));
    auto model = std::make_shared<PropertyCountingModel>(nullptr, QStringLiteral("m"), scope);
    model->setState(QStringLiteral("a"));
    // The model did not create this observable, yet it takes over the key "m.state" and the model
    // follows it. One change gives exactly one call, and destroying the model ends that link too.
    const auto newer = StringObservable::create(QStringLiteral("m.state"), Value("b"), {.scope = scope});
    ASSERT_EQ(scope->observable(QStringLiteral("m.state")), newer);
    const auto calls = model->calls;
    const int before = *calls;
    newer->set(Value("c"));
    EXPECT_EQ(*calls, before + 1);
    model.reset();
    newer->set(Value("d"));
    EXPECT_EQ(*calls, before + 1);
}

TEST_F(WidgetModelTest, DataSourceCallbacksClearBusy) {
    auto model = std::make_shared<WidgetModel>(nullptr, QStringLiteral("m"), Scope::create());
    model->setBusy(true);
    EXPECT_TRUE(result(model->onDataSourceSuccess(nullptr, Data())));
    EXPECT_FALSE(model->busy());
    // Busy is raised again because the success callback has just cleared it; without this the
    // check after the exception would pass whatever the callback did.
    model->setBusy(true);
    model->onDataSourceException();
    EXPECT_FALSE(model->busy());
}

} // namespace
} // namespace vyn::test
