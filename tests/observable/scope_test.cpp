/*
 * Pins down how scopes find observables, models, data sources and files, and what has to disappear
 * along with each of them. A binding searches its own scope and then the parents, unless its first
 * part is the id of a filed scope; then the scope manager of the current application leads to that
 * scope alone. A binding that finds nothing waits until an observable is filed under its key. The
 * other tests cover the ways out: replaced keys, unregistered models, and scopes that are disposed
 * or destroyed. The order of filing matters throughout, as it decides what is found, hidden or
 * still awaited.
 */
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable_fixture.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace vyn::test {

namespace {

// Makes a text observable and files it in the scope under its key. The scope keeps a keyed one
// alive, so callers may drop the result and still find it by its key.
Observable::Ptr text(const QString& key, const QString& initial, const Scope::Ptr& scope) {
    return StringObservable::create(key, initial, {.scope = scope});
}

TEST_F(ScopeTest, UnnamedBindingsResolveHereThenUpTheParents) {
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create(QStringLiteral("row"), page);
    text(QStringLiteral("a.value"), QStringLiteral("page a"), page);
    text(QStringLiteral("b.value"), QStringLiteral("page b"), page);
    text(QStringLiteral("a.value"), QStringLiteral("row a"), row);
    auto bound = text({}, QStringLiteral("{a}|{b}"), row);
    // {a} is short for a.value. The row's own a hides the page's, while b is missing in the row
    // and comes from the page.
    EXPECT_EQ(bound->get(), Value("row a|page b"));
    // Property keys are lower case; bindings may write them in any case.
    auto upper = text({}, QStringLiteral("{A.VALUE}"), row);
    EXPECT_EQ(upper->get(), Value("row a"));
}

// A bound value reads, on every change, the sources a search by key finds now: not always the ones
// it listens to, which told of the change.
TEST_F(ScopeTest, ABoundValueReadsTheSourcesASearchFindsNow) {
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create({}, page);
    text(QStringLiteral("a.value"), QStringLiteral("page a"), page);
    auto pageB = text(QStringLiteral("b.value"), QStringLiteral("page b"), page);
    // The model's id is what ties it to a.value: the key starts with that id, so unregistering the
    // model later takes the row's value out with it.
    FakeModel a(QStringLiteral("a"));
    row->registerModel(&a);
    auto rowA = text(QStringLiteral("a.value"), QStringLiteral("row a"), row);
    auto bound = text({}, QStringLiteral("{a}|{b}"), row);
    EXPECT_EQ(bound->get(), Value("row a|page b"));
    rowA->set(QStringLiteral("row a2"));
    EXPECT_EQ(bound->get(), Value("row a2|page b"));

    // A value of the row's own under b's key hides the page's from then on.
    auto rowB = text(QStringLiteral("b.value"), QStringLiteral("row b"), row);
    // The bound value still listens to the page's b, so this change makes it search again. The
    // search now meets the row's b first, and "page b2" does not show up.
    pageB->set(QStringLiteral("page b2"));
    EXPECT_EQ(bound->get(), Value("row a2|row b"));

    // The row's a taken out with its model: the page's a is found again.
    row->unregisterModel(&a);
    // This change is what makes the bound value search again. Its text between the removal of the
    // model and this line is not checked.
    pageB->set(QStringLiteral("page b3"));
    EXPECT_EQ(bound->get(), Value("page a|row b"));

    // The row's b replaced under its key (the bound value listens to the page's): the newer one is read.
    text(QStringLiteral("b.value"), QStringLiteral("newer b"), row);
    pageB->set(QStringLiteral("page b4"));
    EXPECT_EQ(bound->get(), Value("page a|newer b"));
}

// Rows made from one template hold the same bound texts: each row's values read that row's sources,
// also when many other texts were bound in between (the values made from them never mix).
TEST_F(ScopeTest, ValuesBoundByTheSameTextEachReadTheirOwnScope) {
    struct Row {
        Scope::Ptr scope;
        // a and own are the row's sources. The others are bound texts of different forms: a
        // binding alone, two inside a frame, one through "this", and one whose text differs from
        // row to row.
        Observable::Ptr a, own, alone, framed, self, numbered;
    };
    auto page = Scope::create(QStringLiteral("page"));
    std::vector<Row> rows;
    // Gives 600 different numbered texts beside the three bound texts that all rows share, so
    // anything remembered per text has to cope with a long run of texts used once.
    constexpr int kRows = 600;
    for (int i = 0; i < kRows; ++i) {
        auto scope = Scope::create({}, page);
        Row row{.scope = scope};
        row.a = text(QStringLiteral("a.value"), QStringLiteral("a%1").arg(i), scope);
        row.own = text(QStringLiteral("own.value"), QStringLiteral("own%1").arg(i), scope);
        row.alone = text({}, QStringLiteral("{a}"), scope);
        row.framed = text({}, QStringLiteral("<{a}|{own}>"), scope);
        // "this" names the owner the key starts with.
        row.self = text(QStringLiteral("own.label"), QStringLiteral("[{this.value}]"), scope);
        // A text of its own in every row.
        row.numbered = text({}, QStringLiteral("{a}#%1").arg(i), scope);
        rows.push_back(row);
    }
    // The sources change only after all rows are bound. A value tied to another row's source would
    // then show that row's number in the checks.
    for (int i = 0; i < kRows; ++i) {
        const Row& row = rows[size_t(i)];
        row.a->set(QStringLiteral("b%1").arg(i));
        row.own->set(QStringLiteral("p%1").arg(i));
    }
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        const Row& row = rows[size_t(i)];
        EXPECT_EQ(row.alone->get(), Value(QStringLiteral("b%1").arg(i)));
        // arg fills both marks with the same number, so row 7 is expected to read "<b7|p7>".
        EXPECT_EQ(row.framed->get(), Value(QStringLiteral("<b%1|p%1>").arg(i)));
        EXPECT_EQ(row.self->get(), Value(QStringLiteral("[p%1]").arg(i)));
        EXPECT_EQ(row.numbered->get(), Value(QStringLiteral("b%1#%1").arg(i)));
        EXPECT_EQ(row.framed->signature(), QStringLiteral("<{a}|{own}>"));
        // An assertion that ends the test, so that at(1) is not asked of a shorter list.
        ASSERT_EQ(row.framed->bindings().size(), 2);
        EXPECT_EQ(row.framed->bindings().at(1).signature(), QStringLiteral("{own}"));
    }
}

// The first part of a dotted binding names a scope only while a scope has that name: the same text
// bound before, while and after such a scope exists reads as the scopes are at the time.
TEST_F(ScopeTest, ABindingsFirstPartNamesAScopeOnlyWhileOneHasThatName) {
    auto page = Scope::create(QStringLiteral("page"));
    // While no scope is called later, the first part of {later.width} is a source id, and the
    // whole text is the key of this value.
    text(QStringLiteral("later.width"), QStringLiteral("the page's"), page);
    EXPECT_EQ(text({}, QStringLiteral("{later.width}"), page)->get(), Value("the page's"));
    {
        auto later = Scope::create(QStringLiteral("later"));
        // Once a scope has the name, the same text asks that scope for width, which is short for
        // width.value. That is why the two sources are filed under different keys.
        text(QStringLiteral("width.value"), QStringLiteral("the scope's"), later);
        EXPECT_EQ(text({}, QStringLiteral("{later.width}"), page)->get(), Value("the scope's"));
        // Disposing frees the name, so the next binding reads the page's later.width again.
        later->dispose();
    }
    EXPECT_EQ(text({}, QStringLiteral("{later.width}"), page)->get(), Value("the page's"));
}

TEST_F(ScopeTest, ABindingWaitsForASourceThatRegistersLater) {
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create({}, page);
    auto early = text({}, QStringLiteral("[{late.value}]"), row);
    auto sameScope = text({}, QStringLiteral("<{late.value}>"), page);
    // Both texts were bound before late.value exists. They show the empty text in its place, and
    // the key stands among the unresolved ones of the row.
    EXPECT_EQ(early->get(), Value("[]"));
    EXPECT_EQ(row->unresolvedKeys(), QStringList{"late.value"});

    // Filing the value in the page has to serve the binding of the page and that of its child row,
    // and must clear the key from the row's list.
    text(QStringLiteral("late.value"), QStringLiteral("here"), page);
    EXPECT_EQ(early->get(), Value("[here]")) << "a row waiting for a page value finds it";
    EXPECT_EQ(sameScope->get(), Value("<here>"));
    EXPECT_TRUE(row->unresolvedKeys().isEmpty());
}

TEST_F(ScopeTest, NamedBindingsLookOnlyInTheScopeFiledLast) {
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    auto page = Scope::create(QStringLiteral("page"));
    text(QStringLiteral("screenwidth.value"), QStringLiteral("800"), system);
    text(QStringLiteral("screenwidth.value"), QStringLiteral("local"), page);
    // SYSTEM is the id of a filed scope, so the page's own screenwidth.value is not considered
    // although it is nearer.
    EXPECT_EQ(text({}, QStringLiteral("{SYSTEM.screenwidth}"), page)->get(), Value("800"));
    // Scope ids are exact: "system" names no scope, so this looks for system.screenwidth here.
    EXPECT_EQ(text({}, QStringLiteral("{system.screenwidth}"), page)->get(), Value(""));
    // A named scope's parents are not searched.
    auto child = Scope::create(QStringLiteral("CHILD"), system);
    EXPECT_EQ(text({}, QStringLiteral("{CHILD.screenwidth}"), page)->get(), Value(""));
}

TEST_F(ScopeTest, ANamedBindingWaitsForItsKeyInThatScope) {
    auto page1 = Scope::create(QStringLiteral("PAGE1"));
    auto page2 = Scope::create(QStringLiteral("PAGE2"));
    auto waiting = text({}, QStringLiteral("x={PAGE1.x}"), page2);
    EXPECT_EQ(waiting->get(), Value("x="));
    // The manager counts the wait under the id of the named scope, not under that of PAGE2, where
    // the text was bound.
    EXPECT_EQ(app.manager().waitingFor(QStringLiteral("PAGE1")), 1);
    // Another key filed in PAGE1 must leave the wait in place; only x.value may end it.
    text(QStringLiteral("other.value"), QStringLiteral("o"), page1);
    EXPECT_EQ(waiting->get(), Value("x="));
    auto x = text(QStringLiteral("x.value"), QStringLiteral("1"), page1);
    EXPECT_EQ(waiting->get(), Value("x=1"));
    // Once served, the wait is gone and the text follows x like any other bound value, as the
    // change to 2 shows.
    EXPECT_EQ(app.manager().waitingFor(QStringLiteral("PAGE1")), 0);
    x->set(QStringLiteral("2"));
    EXPECT_EQ(waiting->get(), Value("x=2"));
}

TEST_F(ScopeTest, ABindingThroughAnAliasWaitsForItsKey) {
    auto application = Scope::create(QStringLiteral("APPLICATION"));
    // Files the same scope under a second name. The binding below waits under GLOBAL, but x.value
    // is filed in the scope object itself, so serving must also reach waits under its other names.
    app.manager().add(application, QStringLiteral("GLOBAL"));
    auto page = Scope::create();
    auto waiting = text({}, QStringLiteral("v={GLOBAL.x}"), page);
    EXPECT_EQ(waiting->get(), Value("v="));
    text(QStringLiteral("x.value"), QStringLiteral("1"), application);
    EXPECT_EQ(waiting->get(), Value("v=1"));
}

TEST_F(ScopeTest, NothingResolvesWhileNoApplicationIsCurrent) {
    auto scope = Scope::create(QStringLiteral("s"));
    // From here on there is no current scope manager, and then not even the scope's own a.value is
    // found. The binding still becomes the empty text; it does not keep its braces as one made
    // without a scope does.
    app.setCurrent(false);
    text(QStringLiteral("a.value"), QStringLiteral("A"), scope);
    auto bound = text({}, QStringLiteral("{a}"), scope);
    EXPECT_EQ(bound->get(), Value(""));
    EXPECT_FALSE(scope->getObservable(*Binding::fromString(QStringLiteral("{a}"))));
}

TEST_F(ScopeTest, ScopesFiledUnderOneIdAreReachedLastFirst) {
    auto first = Scope::create(QStringLiteral("P"));
    auto second = Scope::create(QStringLiteral("P"));
    text(QStringLiteral("v.value"), QStringLiteral("first"), first);
    text(QStringLiteral("v.value"), QStringLiteral("second"), second);
    auto reader = Scope::create();
    EXPECT_EQ(text({}, QStringLiteral("{P.v}"), reader)->get(), Value("second"));
    // Waits for w at a time when P means the second scope, which has no w.value.
    auto waiting = text({}, QStringLiteral("[{P.w}]"), reader);
    // Takes the later of the two scopes off the id, so P leads to the first again.
    second->dispose();
    EXPECT_EQ(text({}, QStringLiteral("{P.v}"), reader)->get(), Value("first"));
    // A binding that waited while the later scope was filed is served by the earlier one.
    text(QStringLiteral("w.value"), QStringLiteral("w"), first);
    EXPECT_EQ(waiting->get(), Value("[w]"));
    first->dispose();
    // The id is forgotten only now, when the last scope filed under it is gone.
    EXPECT_FALSE(app.manager().hasScope(QStringLiteral("P")));
    EXPECT_FALSE(app.manager().of(QStringLiteral("P")));
}

TEST_F(ScopeTest, ADisposedScopeLeavesEveryNameItWasFiledUnder) {
    auto application = Scope::create(QStringLiteral("APPLICATION"));
    app.manager().add(application, QStringLiteral("GLOBAL"));
    auto page = Scope::create(QStringLiteral("page-auto-id"));
    app.manager().add(page, QStringLiteral("orders"));
    // The names come in the order of filing: the id given at creation, then the alias. dispose has
    // to clear both of them.
    EXPECT_EQ(app.manager().namesOf(page.get()), (QStringList{"page-auto-id", "orders"}));
    EXPECT_EQ(app.manager().of(QStringLiteral("GLOBAL")), application);

    page->dispose();
    EXPECT_FALSE(app.manager().hasScope(QStringLiteral("orders"))) << "the alias is gone too";
    EXPECT_FALSE(app.manager().hasScope(QStringLiteral("page-auto-id")));

    // An earlier scope filed under the same alias is reached again.
    auto older = Scope::create(QStringLiteral("older"));
    app.manager().add(older, QStringLiteral("GLOBAL2"));
    auto newer = Scope::create(QStringLiteral("newer"));
    app.manager().add(newer, QStringLiteral("GLOBAL2"));
    newer->dispose();
    // Only the newer scope's entry under the shared alias may go; the entry of the older one lies
    // beneath it and comes back into reach.
    EXPECT_EQ(app.manager().of(QStringLiteral("GLOBAL2")), older);

    // A scope destroyed without being disposed is not reached either.
    auto temp = Scope::create(QStringLiteral("TEMP"));
    // Dropping the last pointer must be enough to destroy the scope, so the manager may not keep
    // it alive, and the id must then find nothing.
    temp.reset();
    EXPECT_FALSE(app.manager().hasScope(QStringLiteral("TEMP")));
}

TEST_F(ScopeTest, RemovingAScopeDropsWhatWaitsForItsId) {
    auto page = Scope::create(QStringLiteral("PAGE"));
    auto reader = Scope::create();
    text({}, QStringLiteral("{PAGE.x}"), reader);
    EXPECT_EQ(app.manager().waitingFor(QStringLiteral("PAGE")), 1);
    // With its only scope gone, PAGE has nobody left to serve the wait, so the wait is dropped. It
    // stays when another scope of the same id remains, as the test with two scopes called P shows.
    page->dispose();
    EXPECT_EQ(app.manager().waitingFor(QStringLiteral("PAGE")), 0);
}

TEST_F(ScopeTest, ARegisteredKeyTakesOverTheListenersOfTheOlderObservable) {
    auto scope = Scope::create();
    auto old = text(QStringLiteral("k.value"), QStringLiteral("old"), scope);
    auto dependant = text({}, QStringLiteral("({k.value})"), scope);
    EXPECT_EQ(dependant->get(), Value("(old)"));

    // Filing a second k.value moves the listeners of the older observable to this one. The
    // dependant is among them and follows the new value without being bound again.
    auto replacement = text(QStringLiteral("k.value"), QStringLiteral("new"), scope);
    EXPECT_EQ(scope->observable(QStringLiteral("k.value")), replacement);
    EXPECT_FALSE(old->hasListeners());
    EXPECT_TRUE(replacement->hasListeners());
    replacement->set(QStringLiteral("newer"));
    EXPECT_EQ(dependant->get(), Value("(newer)"));
    // The variables, too, must come from the replacement and not from the observable found when
    // the text was bound.
    EXPECT_EQ(dependant->getVariables().value(QStringLiteral("{k.value}")), Value("newer"));

    dependant->dispose();
    EXPECT_FALSE(replacement->hasListeners()) << "the dependant lets go of the observable it listens to now";
}

TEST_F(ScopeTest, GetVariablesKeepsEachBindingsOwnSource) {
    auto a = Scope::create(QStringLiteral("A"));
    auto b = Scope::create(QStringLiteral("B"));
    text(QStringLiteral("x.value"), QStringLiteral("from A"), a);
    auto bx = text(QStringLiteral("x.value"), QStringLiteral("from B"), b);
    auto page = Scope::create();
    // Both x bindings end in the same key, x.value. The entries of getVariables are therefore
    // named by the whole binding as written, scope and braces included, or one would overwrite the
    // other.
    auto event =
        StringObservable::create(QStringLiteral("btn.onclick"), QStringLiteral("=toast({A.x}, {B.x}, {y})"),
                                 {.scope = page, .lazyEvaluation = true});
    const ValueMap vars = event->getVariables();
    EXPECT_EQ(vars.value(QStringLiteral("{A.x}")), Value("from A"));
    EXPECT_EQ(vars.value(QStringLiteral("{B.x}")), Value("from B"));
    // A binding without a source still gets an entry, one with no value. In the filled-in text
    // below it becomes empty, hence the blank before the last parenthesis.
    EXPECT_TRUE(vars.contains(QStringLiteral("{y}")));
    EXPECT_TRUE(vars.value(QStringLiteral("{y}")).isNone());
    bx->set(QStringLiteral("changed"));
    EXPECT_EQ(event->getVariables().value(QStringLiteral("{B.x}")), Value("changed"));
    // Lazily evaluated: the expression text with the bound values filled in.
    EXPECT_EQ(event->get(), Value("toast(from A, changed, )"));
}

TEST_F(ScopeTest, UnregisteringAModelDetachesItsObservables) {
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    auto width = text(QStringLiteral("screenwidth.value"), QStringLiteral("800"), system);
    auto page = Scope::create();
    // The id is written Input1 while the keys begin with input1. The model itself is found by its
    // exact id, its values by the lower-case form.
    FakeModel input(QStringLiteral("Input1"), {}, nullptr);
    page->registerModel(&input);
    auto value = text(QStringLiteral("input1.value"), QStringLiteral("{SYSTEM.screenwidth}"), page);
    auto label = text(QStringLiteral("input1.label"), QStringLiteral("L"), page);
    // This key starts with the same letters as those of Input1. Only the dot after the id tells
    // them apart, so a plain comparison of the beginnings would take this value out as well.
    auto other = text(QStringLiteral("input10.value"), QStringLiteral("{SYSTEM.screenwidth}"), page);
    Recorder rec;
    label->registerListener(rec.listener());
    EXPECT_EQ(page->model(QStringLiteral("Input1")), &input);

    // Takes the model's values out of the scope and cuts their ties in both directions: the label
    // loses its listener, and the value stops listening to the SYSTEM width.
    page->unregisterModel(&input);
    EXPECT_FALSE(page->model(QStringLiteral("Input1")));
    EXPECT_FALSE(page->observable(QStringLiteral("input1.value")));
    EXPECT_FALSE(page->observable(QStringLiteral("input1.label")));
    EXPECT_EQ(page->observable(QStringLiteral("input10.value")), other);
    EXPECT_FALSE(label->hasListeners());
    // The long-lived SYSTEM value no longer drives the removed model's observable.
    EXPECT_TRUE(value->sources().empty());
    EXPECT_EQ(width->listeners().size(), 1) << "only input10.value still listens";
    // The removed value keeps the last text it had, 800, while the one that still listens moves on
    // to 1024.
    width->set(QStringLiteral("1024"));
    EXPECT_EQ(value->get(), Value("800"));
    EXPECT_EQ(other->get(), Value("1024"));

    // A model id with a dot removes only its own keys.
    FakeModel dotted(QStringLiteral("Grp.X"));
    page->registerModel(&dotted);
    // The id itself contains a dot, so the owner cannot be taken as the text before the first dot.
    // What counts is the whole id followed by a dot: grp.x.value goes and grp.xy.value stays.
    text(QStringLiteral("grp.x.value"), QStringLiteral("1"), page);
    auto sibling = text(QStringLiteral("grp.xy.value"), QStringLiteral("2"), page);
    page->unregisterModel(&dotted);
    EXPECT_FALSE(page->observable(QStringLiteral("grp.x.value")));
    EXPECT_EQ(page->observable(QStringLiteral("grp.xy.value")), sibling);
}

// The scope finds a model's values by the model's id when the model goes: a value replaced under its
// key by a newer one (the older one let go by everyone) is taken out as the newer one.
TEST_F(ScopeTest, UnregisteringAModelTakesOutTheValuesThatReplacedItsOwn) {
    auto page = Scope::create();
    FakeModel model(QStringLiteral("Box"));
    page->registerModel(&model);
    auto kept = text(QStringLiteral("box.height"), QStringLiteral("5"), page);
    auto newer = text(QStringLiteral("box.color"), QStringLiteral("red"), page);
    Recorder rec;
    {
        // Three values pass through box.color: blue replaces red, then green replaces blue. When
        // the block ends, older is released, and only green is filed under the key.
        auto older = text(QStringLiteral("box.color"), QStringLiteral("blue"), page);
        older->registerListener(rec.listener());
        newer = text(QStringLiteral("box.color"), QStringLiteral("green"), page);
        EXPECT_TRUE(newer->hasListeners()) << "the newer value takes the older one's listeners";
    }
    // Two values that must survive: boxes.value belongs to a longer id, and the key box has no dot
    // after the id, so it is no property of the model.
    auto unowned = text(QStringLiteral("boxes.value"), QStringLiteral("1"), page);
    auto keyWithoutDot = text(QStringLiteral("box"), QStringLiteral("2"), page);

    page->unregisterModel(&model);
    EXPECT_FALSE(page->observable(QStringLiteral("box.height")));
    EXPECT_FALSE(page->observable(QStringLiteral("box.color")));
    EXPECT_FALSE(newer->hasListeners()) << "disposed";
    EXPECT_EQ(page->observable(QStringLiteral("boxes.value")), unowned);
    EXPECT_EQ(page->observable(QStringLiteral("box")), keyWithoutDot);

    // Filed again, the model's new values are found and taken out again.
    page->registerModel(&model);
    // The first removal must leave nothing behind that would hide this new value from the second
    // one.
    text(QStringLiteral("box.height"), QStringLiteral("6"), page);
    page->unregisterModel(&model);
    EXPECT_FALSE(page->observable(QStringLiteral("box.height")));
    EXPECT_EQ(page->observable(QStringLiteral("box")), keyWithoutDot);
}

// A value filed in a scope holds its key in parts, its first part as the scope files its owner and the
// rest shared with every key of that rest: the key it answers and the key it is found by stay as given,
// in a second scope, once its owner's model is gone and once its scopes are disposed.
TEST_F(ScopeTest, AValueKeepsItsKeyWhileItsOwnerAndScopesGo) {
    // The part after the dot has 100 characters here, so a long key is tested beside the short
    // ones.
    const QString longRest = QStringLiteral("box.") + QString(100, QLatin1Char('x'));
    struct Case {
        QString key;
        /// A key that does not find it (null: none tried).
        QString near;
        /// Taken out with the model "box".
        bool owned;
    };
    // Each near key is only a little off: box.heightx has a letter more, box.colo one less, and
    // box. differs from box by the dot. Box.Height is not owned because its beginning differs from
    // the model's id in case, and grp.x.value because it starts with another owner. The last two
    // keys, empty and null, must each stay what they are.
    const std::vector<Case> cases = {
        {QStringLiteral("box.height"), QStringLiteral("box.heightx"), true},
        {QStringLiteral("box.color"), QStringLiteral("box.colo"), true},
        {QStringLiteral("box."), QStringLiteral("box"), true},
        {QStringLiteral("box"), QStringLiteral("box."), false},
        {QStringLiteral("Box.Height"), QStringLiteral("box.Height"), false},
        {QStringLiteral("grp.x.value"), QStringLiteral("grp.x.valu"), false},
        {QStringLiteral("boxes.value"), QStringLiteral("box.value"), false},
        {longRest, longRest + QLatin1Char('y'), true},
        {QStringLiteral(""), {}, false},
        {QString(), {}, false},
    };
    auto page = Scope::create(QStringLiteral("page"));
    auto other = Scope::create(QStringLiteral("other"));
    std::vector<Observable::Ptr> values;
    {
        FakeModel model(QStringLiteral("box"));
        page->registerModel(&model);
        for (const Case& c : cases) {
            values.push_back(text(c.key, QStringLiteral("1"), page));
            // Creation has filed the value in page; this files the same observable in a second
            // scope under the same key.
            other->registerObservable(values.back());
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.key.toStdString());
            EXPECT_EQ(values[i]->key(), c.key);
            // An empty key and a null one compare as equal, so the difference is checked on its
            // own.
            EXPECT_EQ(values[i]->key().isNull(), c.key.isNull());
            if (!c.key.isEmpty()) {
                EXPECT_EQ(page->observable(c.key), values[i]);
                EXPECT_EQ(other->observable(c.key), values[i]);
            }
            // Asks for "not this value" and not for "nothing found", because a near key may belong
            // to another case: box. and box are each other's near keys.
            if (!c.near.isNull())
                EXPECT_NE(page->observable(c.near), values[i]);
        }
        page->unregisterModel(&model);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(values[i]->key(), c.key);
        if (!c.key.isEmpty())
            EXPECT_EQ(page->observable(c.key), c.owned ? nullptr : values[i]);
    }
    // Both scopes are disposed and then let go while the values live on in the vector, so each
    // value must be able to give its key without a scope to ask.
    page->dispose();
    other->dispose();
    page.reset();
    other.reset();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(values[i]->key(), cases[i].key);
}

TEST_F(ScopeTest, DisposingAScopeDetachesEverythingItHolds) {
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    auto width = text(QStringLiteral("screenwidth.value"), QStringLiteral("800"), system);
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create({}, page);
    auto keyed = text(QStringLiteral("box.width"), QStringLiteral("{SYSTEM.screenwidth}"), page);
    // Has no key and so cannot be found through the scope's keys, yet dispose must detach it from
    // SYSTEM just like box.width.
    auto keyless = text({}, QStringLiteral("{SYSTEM.screenwidth}"), page);
    text({}, QStringLiteral("{SYSTEM.missing}"), page);
    FakeDataSource ds(QStringLiteral("ds"));
    page->registerDataSource(&ds);
    // The two listeners are box.width and the value without a key.
    EXPECT_EQ(width->listeners().size(), 2);

    // Has to undo all ties of the page: its values stop listening to SYSTEM, the data source is
    // disposed once, and the lists of values, open keys and children become empty. The manager
    // forgets its name as well. What box.width held before, 800, stays readable.
    page->dispose();
    EXPECT_FALSE(width->hasListeners());
    EXPECT_EQ(ds.disposed, 1);
    EXPECT_FALSE(page->getDataSource(QStringLiteral("ds")));
    EXPECT_TRUE(page->observables().isEmpty());
    EXPECT_TRUE(page->unresolvedKeys().isEmpty());
    EXPECT_TRUE(page->children().empty());
    EXPECT_FALSE(app.manager().hasScope(QStringLiteral("page")));
    EXPECT_EQ(row->parent(), page) << "children keep their parent; they are not disposed";
    EXPECT_EQ(keyed->get(), Value("800"));
}

TEST_F(ScopeTest, SetObservableEvaluatesExpressionsAndKeepsOtherTextsAsWritten) {
    auto page = Scope::create(QStringLiteral("page"));
    auto stash = Scope::create(QStringLiteral("STASH"));
    auto existing = IntegerObservable::create(QStringLiteral("count.value"), 1, {.scope = page});

    // The target may be given with or without braces: {count} here and count below both mean
    // count.value.
    page->setObservable(QStringLiteral("{count}"), QStringLiteral("5"));
    EXPECT_EQ(existing->get(), Value(5));
    // The integer observable refuses "abc" and keeps 5, so a write through the scope obeys the
    // same conversion as a direct set.
    page->setObservable(QStringLiteral("count"), QStringLiteral("abc"));
    EXPECT_EQ(existing->get(), Value(5));

    // An expression is stored as its result; a text that looks like a binding is kept as written.
    page->setObservable(QStringLiteral("{x}"), QStringLiteral("=1+1"));
    ASSERT_TRUE(page->observable(QStringLiteral("x.value")));
    // Arithmetic hands out reals, so the text form is "2.0".
    EXPECT_EQ(page->observable(QStringLiteral("x.value"))->get(), Value("2.0"));
    // The existing integer observable takes the result as the whole number 6, while x.value, which
    // this call had to create, became a text.
    page->setObservable(QStringLiteral("{count}"), QStringLiteral("=2*3"));
    EXPECT_EQ(existing->get(), Value(6));
    page->setObservable(QStringLiteral("{y.value}"), QStringLiteral("{x}"));
    EXPECT_EQ(page->observable(QStringLiteral("y.value"))->get(), Value("{x}"));

    // A value written before anything binds to it is found by later bindings.
    auto reader = text({}, QStringLiteral("<{z}>"), page);
    // The reader is already bound and waits for z.value. The write files that value and serves the
    // wait, so the text changes from "<>" to "<7>".
    page->setObservable(QStringLiteral("z"), 7);
    EXPECT_EQ(reader->get(), Value("<7>"));

    // Into a named scope: registered there and in the writing scope.
    page->setObservable(QStringLiteral("{STASH.token}"), QStringLiteral("abc"));
    ASSERT_TRUE(stash->observable(QStringLiteral("token.value")));
    EXPECT_EQ(stash->observable(QStringLiteral("token.value"))->get(), Value("abc"));
    // Both scopes hold the very same observable and not two with equal texts, so a change made
    // through one is seen through the other.
    EXPECT_EQ(page->observable(QStringLiteral("token.value")),
              stash->observable(QStringLiteral("token.value")));

    // A binding elsewhere that waits for the named scope's value gets it.
    auto other = Scope::create(QStringLiteral("other"));
    auto waiting = text({}, QStringLiteral("[{STASH.user}]"), other);
    EXPECT_EQ(waiting->get(), Value("[]"));
    page->setObservable(QStringLiteral("{STASH.user}"), QStringLiteral("ann"));
    EXPECT_EQ(waiting->get(), Value("[ann]"));

    // A first part that names no filed scope is the source id.
    page->setObservable(QStringLiteral("{NOSCOPE.token}"), QStringLiteral("t"));
    // The key is filed in lower case: NOSCOPE.token becomes noscope.token.
    EXPECT_EQ(page->observable(QStringLiteral("noscope.token"))->get(), Value("t"));
    // The first part of this target is empty. No expectation follows; the call merely has to
    // return.
    page->setObservable(QStringLiteral("{.bad}"), QStringLiteral("t"));
}

TEST_F(ScopeTest, FindsModelsAndDataSourcesUpTheChain) {
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create({}, page);
    FakeModel pageModel(QStringLiteral("pageModel"), page);
    // Has no scope of its own, but its parent model has one. Scope::of therefore climbs from a to
    // pageModel and answers page.
    FakeModel a(QStringLiteral("a"), {}, &pageModel);
    FakeModel x(QStringLiteral("x"));
    page->registerModel(&a);
    system->registerModel(&x);

    EXPECT_EQ(Scope::findWidgetModel(QStringLiteral("a"), row), &a);
    EXPECT_EQ(Scope::findWidgetModel(QStringLiteral("a.b"), row), &a) << "no scope a: looks for a";
    // SYSTEM is no parent of the row, so x is found only with the scope's id in front; the plain x
    // on the next line finds nothing.
    EXPECT_EQ(Scope::findWidgetModel(QStringLiteral("SYSTEM.x"), row), &x);
    EXPECT_FALSE(Scope::findWidgetModel(QStringLiteral("x"), row));
    EXPECT_FALSE(Scope::findWidgetModel(QStringLiteral("A"), row)) << "ids are exact";
    EXPECT_FALSE(Scope::findWidgetModel(QString(), row));

    EXPECT_EQ(Scope::of(&a), page);
    // x is registered in SYSTEM, but it holds no scope and has no parent model. Being registered
    // does not count for Scope::of.
    EXPECT_FALSE(Scope::of(&x));
    EXPECT_FALSE(Scope::of(nullptr));

    FakeDataSource ds(QStringLiteral("ds"));
    page->registerDataSource(&ds);
    EXPECT_EQ(row->getDataSource(QStringLiteral("ds")), &ds);
    // Removed from page, where it was registered, so the search that starts in the row no longer
    // finds it either.
    page->removeDataSource(&ds);
    EXPECT_FALSE(row->getDataSource(QStringLiteral("ds")));

    {
        // Neither this model nor the data source below is unregistered by hand. Their end must
        // take them out of the scope, which would otherwise keep pointers to objects that no
        // longer exist.
        FakeModel shortLived(QStringLiteral("gone"));
        page->registerModel(&shortLived);
        FakeDataSource shortSource(QStringLiteral("gone"));
        page->registerDataSource(&shortSource);
    }
    EXPECT_FALSE(page->model(QStringLiteral("gone"))) << "a destroyed model leaves the scope";
    EXPECT_FALSE(page->getDataSource(QStringLiteral("gone")));
}

TEST_F(ScopeTest, AModelFiledOverByAnotherOfTheSameIdLeavesTheNewerOneFiled) {
    auto page = Scope::create(QStringLiteral("page"));
    // Declared outside the block so that it outlives the older model, which is destroyed at the
    // closing brace while this one holds the id.
    FakeModel newer(QStringLiteral("m"));
    {
        FakeModel older(QStringLiteral("m"));
        page->registerModel(&older);
        // Registering the same model again must not leave a second entry that stays when the model
        // goes.
        page->registerModel(&older);
        page->registerModel(&newer);
        EXPECT_EQ(page->model(QStringLiteral("m")), &newer);
        // Unregistering has to compare the model and not just its id: the older one has been filed
        // over, so there is nothing of its own left to take out.
        page->unregisterModel(&older);
        EXPECT_EQ(page->model(QStringLiteral("m")), &newer) << "the older model no longer holds the id";
    }
    EXPECT_EQ(page->model(QStringLiteral("m")), &newer) << "nor does its destruction take the id away";

    FakeModel other(QStringLiteral("o"));
    page->registerModel(&other);
    page->unregisterModel(&newer);
    EXPECT_FALSE(page->model(QStringLiteral("m")));
    EXPECT_EQ(page->model(QStringLiteral("o")), &other);
    // The removal must leave no mark on the model that would keep it from being registered a
    // second time.
    page->registerModel(&newer);
    EXPECT_EQ(page->model(QStringLiteral("m")), &newer) << "a model may be filed again";
}

TEST_F(ScopeTest, AModelFiledInSeveralScopesLeavesEachStillThereWhenItGoes) {
    auto page = Scope::create(QStringLiteral("page"));
    auto row = Scope::create(QStringLiteral("row"), page);
    auto other = Scope::create(QStringLiteral("other"));
    FakeModel kept(QStringLiteral("k"));
    page->registerModel(&kept);
    {
        FakeModel model(QStringLiteral("m"));
        // One model is filed in three scopes, so its destruction has to reach each scope that
        // still holds it at that time.
        for (const Scope::Ptr& scope : {page, row, other})
            scope->registerModel(&model);
        row->unregisterModel(&model);
        EXPECT_FALSE(row->model(QStringLiteral("m")));
        EXPECT_EQ(page->model(QStringLiteral("m")), &model) << "the other scopes keep it";
        EXPECT_EQ(other->model(QStringLiteral("m")), &model);
        // This scope is disposed and let go before the model. When the model is destroyed at the
        // end of the block, it must not reach for a scope that is already gone.
        other->dispose();
        other.reset();
        // Filed again after its removal, so the end of the block covers both kinds of scope: page,
        // which held the model all along, and row, which gave it up in between.
        row->registerModel(&model);
        EXPECT_EQ(row->model(QStringLiteral("m")), &model) << "filed again";
    }
    EXPECT_FALSE(page->model(QStringLiteral("m")));
    EXPECT_FALSE(row->model(QStringLiteral("m")));
    EXPECT_EQ(page->model(QStringLiteral("k")), &kept) << "another model of the scope stays filed";
}

// A file whose data URI stays empty until read() runs and then becomes the text given as loaded.
// An empty loaded text plays a file that cannot be read.
class FakeFile final : public IScopeFile {
public:
    FakeFile(QString reference, QString loaded)
        : m_reference(std::move(reference))
        , m_loaded(std::move(loaded)) {}
    QString reference() const override { return m_reference; }
    QString bytesDataUri() const override { return m_uri; }
    // co_return makes this a coroutine, as the interface asks, but nothing in the body waits for
    // anything. The count lets a test tell one read from several.
    QCoro::Task<> read() override {
        ++reads;
        m_uri = m_loaded;
        co_return;
    }
    int reads = 0;

private:
    QString m_reference;
    QString m_loaded;
    QString m_uri;
};

TEST_F(ScopeTest, ReplacesFileReferencesWithDataUris) {
    auto scope = Scope::create();
    auto picked = std::make_shared<FakeFile>(QStringLiteral("/tmp/a.png"),
                                             QStringLiteral("data:image/png;base64,AA=="));
    // The trailing underscore is needed because inline is a keyword. The reference is already a
    // data URI and is used as it stands, so the file is not read.
    auto inline_ = std::make_shared<FakeFile>(QStringLiteral("data:text/plain,hi"), QString());
    auto unreadable = std::make_shared<FakeFile>(QStringLiteral("/tmp/missing"), QString());
    scope->addFile(QStringLiteral("file://a"), picked);
    scope->addFile(QStringLiteral("file://b"), inline_);
    scope->addFile(QStringLiteral("file://c"), unreadable);

    const QString result = QCoro::waitFor(scope->replaceFileReferences(
        QStringLiteral("{\"a\":\"file://a\",\"a2\":\"file://a\",\"b\":\"file://b\",\"c\":\"file://c\"}")));
    EXPECT_EQ(result,
              QStringLiteral("{\"a\":\"data:image/png;base64,AA==\",\"a2\":\"data:image/png;base64,AA==\","
                             "\"b\":\"data:text/plain,hi\",\"c\":\"\"}"));
    EXPECT_EQ(picked->reads, 1);
    EXPECT_EQ(inline_->reads, 0);
    // A text of blanks holds no reference and comes back unchanged, blanks included.
    EXPECT_EQ(QCoro::waitFor(scope->replaceFileReferences(QStringLiteral("  "))), QStringLiteral("  "));
}

} // namespace

} // namespace vyn::test
