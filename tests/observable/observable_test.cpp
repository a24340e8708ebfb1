/*
 * Pins down how observables take values, bind to each other, notify and let go. An observable made
 * with a key and a scope is filed there, and a text with bindings in braces makes it a listener of
 * the observables it names. A set on a source therefore runs synchronously through the listener
 * list into the bound values and on to their own listeners. The later tests disturb that path
 * while it runs: they correct the source, change the listener list, or drop and dispose
 * observables. The ScopeTest fixture provides the current application through which sources are
 * found.
 */
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable_fixture.h"
#include "support/case_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vyn::test {

namespace {

using ::vyn::test::PrintTo;

// One text with the answers expected from both signature functions.
struct EvalCase {
    QString text;
    bool isEval;
    QString expression; // null: none
};

class EvalSignature : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvalSignature, ClassifiesAndExtracts) {
    const EvalCase& c = GetParam();
    EXPECT_EQ(Observable::isEvalSignature(c.text), c.isEval);
    const QString e = Observable::getEvalSignature(c.text);
    EXPECT_EQ(e, c.expression);
    // QString treats null and empty as equal, so nullness needs its own check: "eval()" is an eval
    // text, yet its expression is null.
    EXPECT_EQ(e.isNull(), c.expression.isNull());
}

// The = form counts only when = is the very first character, so " =1+2" is plain text, while the
// eval form accepts blanks around it and any letter case. Only the outer wrapping comes off:
// "Eval( f(x) )" gives " f(x) " with its blanks, and "==" gives "=".
INSTANTIATE_TEST_SUITE_P(Cases, EvalSignature,
                         ::testing::Values(EvalCase{"=1+2", true, "1+2"}, EvalCase{" =1+2", false, {}},
                                           EvalCase{"eval(1+2)", true, "1+2"},
                                           EvalCase{"  EVAL(1+2)  ", true, "1+2"},
                                           EvalCase{"Eval( f(x) )", true, " f(x) "},
                                           EvalCase{"eval()", true, {}}, EvalCase{"eval(1+2", false, {}},
                                           EvalCase{"a=b", false, {}}, EvalCase{"==", true, "="},
                                           EvalCase{"\tevaL(x) ", true, "x"}, EvalCase{"eval(", false, {}},
                                           EvalCase{"", false, {}}, EvalCase{QString(), false, {}}),
                         ::vyn::test::CaseNames());

TEST_F(ScopeTest, SubstitutesBoundTextsAndFollowsChanges) {
    auto scope = Scope::create(QStringLiteral("page"));
    auto name =
        StringObservable::create(QStringLiteral("user.name"), QStringLiteral("Ann"), {.scope = scope});
    auto greeting = StringObservable::create(QStringLiteral("t.value"), QStringLiteral("Hello {user.name}!"),
                                             {.scope = scope});
    EXPECT_EQ(greeting->get(), Value("Hello Ann!"));
    // The signature keeps the text as written while get() holds the filled-in one. That is what
    // lets a later change fill the name in again after "Ann" has taken the place of the braces.
    EXPECT_EQ(greeting->signature(), QStringLiteral("Hello {user.name}!"));
    name->set(QStringLiteral("Bob"));
    EXPECT_EQ(greeting->get(), Value("Hello Bob!"));
    // Setting no value is a change like any other: the binding becomes the empty text and the
    // words around it stay.
    name->set(Value());
    EXPECT_EQ(greeting->get(), Value("Hello !"));

    // A missing source contributes the empty text; the other binding still fills in.
    auto two = StringObservable::create(QStringLiteral("t2.value"),
                                        QStringLiteral("{user.name}/{nobody.here}"), {.scope = scope});
    name->set(QStringLiteral("Cy"));
    EXPECT_EQ(two->get(), Value("Cy/"));
}

// When the whole text is one binding, a list observable takes over the source's value itself,
// while a text observable turns the same value into text.
TEST_F(ScopeTest, ALoneBindingGivesNonTextObservablesTheSourcesValue) {
    auto scope = Scope::create();
    const Value rows = Value::list({Value::map({{"a", 1}})});
    auto ds = ListObservable::create(QStringLiteral("ds.data"), rows, {.scope = scope});
    auto list =
        ListObservable::create(QStringLiteral("l.value"), QStringLiteral("{ds.data}"), {.scope = scope});
    EXPECT_EQ(list->items(), rows.listPtr()) << "the very list, not a copy";
    auto text =
        StringObservable::create(QStringLiteral("s.value"), QStringLiteral("{ds.data}"), {.scope = scope});
    EXPECT_TRUE(text->get().isText());

    auto five = StringObservable::create(QStringLiteral("a.b"), QStringLiteral("5"), {.scope = scope});
    auto whole =
        IntegerObservable::create(QStringLiteral("i.value"), QStringLiteral("{a.b}"), {.scope = scope});
    EXPECT_EQ(whole->get(), Value(5));
    // A blank behind the binding does not stop the result from being the integer 5, whereas the x
    // in front of the next one does.
    auto trailing =
        IntegerObservable::create(QStringLiteral("j.value"), QStringLiteral("{a.b} "), {.scope = scope});
    EXPECT_EQ(trailing->get(), Value(5));
    auto prefixed =
        IntegerObservable::create(QStringLiteral("k.value"), QStringLiteral("x{a.b}"), {.scope = scope});
    EXPECT_TRUE(prefixed->get().isNone()) << "x5 is no integer: the previous value (none) stays";
}

TEST_F(ScopeTest, EqualValuesAndRefusedValuesNotifyNobody) {
    Recorder rec;
    auto n = IntegerObservable::create(QStringLiteral("n.value"), 1, {.listener = rec.listener()});
    EXPECT_EQ(rec.calls.size(), 1) << "the constructor calls its listener once";
    n->set(1);
    // " 1 " converts to 1 and equals the stored value, and "abc" is refused, so neither reaches
    // the listener.
    n->set(QStringLiteral(" 1 "));
    n->set(QStringLiteral("abc"));
    EXPECT_EQ(n->get(), Value(1));
    EXPECT_EQ(rec.calls.size(), 1);
    n->set(2);
    EXPECT_EQ(rec.calls.size(), 2);
    n->set(Value());
    EXPECT_TRUE(n->get().isNone());
    EXPECT_EQ(rec.calls.size(), 3) << "no value over a value notifies";
    // With false as the second argument the value is stored but the listeners are not told, so the
    // count stays at 3.
    n->set(3, false);
    EXPECT_EQ(n->get(), Value(3));
    EXPECT_EQ(rec.calls.size(), 3);

    Recorder none;
    auto empty = StringObservable::create({}, Value(), {.listener = none.listener("x")});
    EXPECT_EQ(none.calls, QStringList{"x"}) << "called even when the value is none";
}

TEST_F(ScopeTest, SetterAndGetterTransformTheValue) {
    auto n = IntegerObservable::create(
        {}, 1,
        {.getter = [] { return Value(99); }, .setter = [](const Value& v) { return Value(v.toInt() * 10); }});
    // The setter's result is what gets stored, and the getter's result is what get() returns: 2 is
    // stored as 20, yet get() answers 99.
    n->set(2);
    EXPECT_EQ(n->storedValue(), Value(20));
    EXPECT_EQ(n->get(), Value(99));
}

TEST_F(ScopeTest, ChainsRecomputeSynchronouslyDepthFirst) {
    auto scope = Scope::create();
    QStringList order;
    auto a = StringObservable::create(QStringLiteral("a.value"), QStringLiteral("1"), {.scope = scope});
    // The listener passed to create stands in b's list before c binds to b, which is why b2 is
    // recorded ahead of cb2.
    auto b = StringObservable::create(
        QStringLiteral("b.value"), QStringLiteral("b{a.value}"),
        {.scope = scope, .listener = Listener(&order, [&](Observable& o) { order << o.get().toText(); })});
    auto c = StringObservable::create(
        QStringLiteral("c.value"), QStringLiteral("c{b.value}"),
        {.scope = scope, .listener = Listener(&order, [&](Observable& o) { order << o.get().toText(); })});
    auto d = StringObservable::create(
        QStringLiteral("d.value"), QStringLiteral("d{a.value}"),
        {.scope = scope, .listener = Listener(&order, [&](Observable& o) { order << o.get().toText(); })});
    // Creation has already called each listener, so the list is emptied to hold only what the
    // change of a causes.
    order.clear();
    a->set(QStringLiteral("2"));
    // b's own dependants run before a's next listener (d).
    EXPECT_EQ(order, (QStringList{"b2", "cb2", "d2"}));
    EXPECT_EQ(c->get(), Value("cb2"));
}

TEST_F(ScopeTest, ThisNamesTheOwner) {
    auto scope = Scope::create();
    auto value =
        StringObservable::create(QStringLiteral("box1.value"), QStringLiteral("v"), {.scope = scope});
    auto width = StringObservable::create(QStringLiteral("box1.width"), QStringLiteral("w={this.value}"),
                                          {.scope = scope});
    // The owner is the part of the key before the property, so in box1.width the word this becomes
    // box1, and the signature already shows the replaced name.
    EXPECT_EQ(width->signature(), QStringLiteral("w={box1.value}"));
    EXPECT_EQ(width->get(), Value("w=v"));
    auto upper = StringObservable::create(QStringLiteral("box1.height"), QStringLiteral("{This.value}"),
                                          {.scope = scope});
    // The word is matched in its exact case, so This is left as written.
    EXPECT_EQ(upper->signature(), QStringLiteral("{This.value}"));
}

TEST_F(ScopeTest, TwoWayBindingsWriteBack) {
    auto scope = Scope::create();
    Recorder rec;
    auto source = StringObservable::create(QStringLiteral("v.value"), QStringLiteral("start"),
                                           {.scope = scope, .listener = rec.listener("source")});
    // An @ in front of a lone binding makes it two-way: v.value becomes the partner, and a value
    // set on either side reaches the other.
    auto field = StringObservable::create(QStringLiteral("f.value"), QStringLiteral("@{v.value}"),
                                          {.scope = scope, .listener = rec.listener("field")});
    EXPECT_TRUE(field->isTwoWay());
    EXPECT_EQ(field->partner(), source);
    EXPECT_EQ(field->get(), Value("start"));
    rec.calls.clear();

    // The field tells its own listener and writes "typed" to the source. The source then notifies
    // the field in turn, which already holds that text, so each of the two is recorded once.
    field->set(QStringLiteral("typed"));
    EXPECT_EQ(source->get(), Value("typed"));
    EXPECT_EQ(rec.calls, (QStringList{"field", "source"})) << "the echo back stops at the equal value";

    source->set(QStringLiteral("from source"));
    EXPECT_EQ(field->get(), Value("from source"));

    // A text with two bindings has no single source to write back to, so the @ in front does not
    // make it two-way.
    auto notTwoWay = StringObservable::create(QStringLiteral("g.value"),
                                              QStringLiteral("@{v.value}{v.value}"), {.scope = scope});
    EXPECT_FALSE(notTwoWay->isTwoWay());
}

TEST_F(ScopeTest, SelfReferenceAndCyclesTerminate) {
    auto scope = Scope::create();
    // Bound to its own key: creating it must already come to an end.
    auto self =
        StringObservable::create(QStringLiteral("a.value"), QStringLiteral("x{a.value}"), {.scope = scope});
    auto b =
        StringObservable::create(QStringLiteral("b.value"), QStringLiteral("b{c.value}"), {.scope = scope});
    auto c =
        StringObservable::create(QStringLiteral("c.value"), QStringLiteral("c{b.value}"), {.scope = scope});
    // b and c each read the other, so this change travels to c and back to b. The call has to
    // return and leave some text in c; which text is not checked.
    b->set(QStringLiteral("start"));
    EXPECT_TRUE(c->get().isText());
    SUCCEED() << "no endless recursion";
}

TEST_F(ScopeTest, AListenerThatCorrectsTheSourceLeavesTheBoundValueCorrected) {
    auto scope = Scope::create();
    auto source = StringObservable::create(QStringLiteral("b.value"), QStringLiteral("ok"), {.scope = scope});
    auto bound =
        StringObservable::create(QStringLiteral("a.value"), QStringLiteral("{b.value}"), {.scope = scope});
    int owner = 0;
    // Keeps the source away from the text "bad".
    bound->registerListener(Listener(&owner, [&](Observable& changed) {
        if (changed.get() == Value("bad"))
            source->set(QStringLiteral("fixed"));
    }));
    // Filling "bad" into the bound value runs its listener, which sets the source to "fixed" while
    // the outer notification is still under way. The nested change has to win: when the outer one
    // carries on, it must not put the older "bad" back.
    source->set(QStringLiteral("bad"));
    EXPECT_EQ(source->get(), Value("fixed"));
    EXPECT_EQ(bound->get(), Value("fixed"));

    // Listeners that keep correcting each other still stop.
    int other = 0;
    bound->registerListener(Listener(
        &other, [&](Observable& changed) { source->set(changed.get().toText() + QLatin1Char('+')); }));
    // Each round appends a + and so produces a new text, which means the check for equal values
    // cannot end this loop; something else has to. Only the start of the result is compared, so
    // the number of rounds may change.
    source->set(QStringLiteral("again"));
    EXPECT_TRUE(bound->get().toText().startsWith(QStringLiteral("again+")));
}

TEST_F(ScopeTest, ListenersAreUniqueAndSafeToChangeWhileNotifying) {
    auto o = StringObservable::create({}, QStringLiteral("a"));
    QStringList calls;
    int owner1 = 0, owner2 = 0, owner3 = 0;
    const Listener second(&owner2, [&](Observable&) { calls << "second"; });
    const Listener third(&owner3, [&](Observable&) { calls << "third"; });
    const Listener first(&owner1, [&](Observable& changed) {
        calls << "first";
        changed.removeListener(second);
        changed.registerListener(third);
    });
    o->registerListener(first);
    // The second registration adds nothing, so the list below holds two listeners and not three.
    o->registerListener(first);
    o->registerListener(second);
    EXPECT_EQ(o->listeners().size(), 2);

    o->set(QStringLiteral("b"));
    // The pass runs over the list it started with; a listener removed during it is skipped.
    EXPECT_EQ(calls, QStringList{"first"});
    calls.clear();
    // In this pass first removes a listener that is already gone and registers one that is already
    // there. Both calls change nothing, and third is heard because it was in the list when the
    // pass began.
    o->set(QStringLiteral("c"));
    EXPECT_EQ(calls, (QStringList{"first", "third"}));

    o->removeListener(first);
    // Removing a listener that is no longer in the list is allowed and does nothing.
    o->removeListener(first);
    o->removeListener(third);
    EXPECT_FALSE(o->hasListeners());
}

/// What the first listener of a pass does to the others (and to itself) while the pass runs.
enum class MidPass { removeTheOthers, removeAll, dispose, replaceInScope, addAnother };

struct MidPassCase {
    MidPass action;
    int listeners; // the first one included: one is held in place, few stay on the stack, many take the heap
};

// Joins the scope fixture with the parameter, so each case runs with its own application and scope
// manager.
class ListenersLetGoMidPass : public ScopeTest, public ::testing::WithParamInterface<MidPassCase> {};

// The listeners of a pass are let go of by the first one; the pass skips them, and what they hold
// lives until it ends (a sanitized build tells when a skipped one was freed under the pass).
TEST_P(ListenersLetGoMidPass, AreSkippedAndOutliveThePass) {
    const MidPassCase& c = GetParam();
    auto scope = Scope::create();
    auto o = StringObservable::create(QStringLiteral("o.value"), QStringLiteral("a"), {.scope = scope});
    QStringList calls;
    // Only the addresses of the elements matter, as the owners that tell listeners apart. The
    // vector must not grow once they are handed out.
    std::vector<int> owners(size_t(c.listeners));
    std::vector<Listener> others;
    for (int i = 1; i < c.listeners; ++i) {
        // Each holds a text of its own on the heap, read when it is called.
        auto name = std::make_shared<QString>(QStringLiteral("listener %1").arg(i));
        // The callback owns the text through its capture, so the text dies with the last copy of
        // the listener.
        others.emplace_back(&owners[size_t(i)], [&calls, name](Observable&) { calls << *name; });
    }
    bool acted = false;
    const Listener first(&owners[0], [&](Observable& changed) {
        calls << QStringLiteral("first");
        // Once: the newer observable of a replacement tells its listeners, this one among them.
        if (std::exchange(acted, true))
            return;
        switch (c.action) {
        case MidPass::removeTheOthers:
            // Walks the test's own list, so taking entries out of the observable does not disturb
            // the loop.
            for (const Listener& l : others)
                changed.removeListener(l);
            break;
        case MidPass::removeAll:
            for (const Listener& l : others)
                changed.removeListener(l);
            // A listener without a callback is enough here: owner and tag identify it, so this
            // takes out the listener that is running right now.
            changed.removeListener(Listener(&owners[0], {}));
            break;
        case MidPass::dispose:
            changed.dispose();
            break;
        case MidPass::replaceInScope:
            // A newer observable under the same key takes the listeners over.
            StringObservable::create(QStringLiteral("o.value"), QStringLiteral("b"), {.scope = scope});
            break;
        // The address of acted serves as one more owner. It differs from those in owners, so the
        // registration adds a listener instead of matching one.
        case MidPass::addAnother:
            // Heard from the next pass on.
            changed.registerListener(
                Listener(&acted, [&calls](Observable&) { calls << QStringLiteral("added"); }));
            break;
        }
        // What the listeners held is gone once nothing else holds it.
        others.clear();
    });
    // Has to be registered ahead of the others, since its action can only affect listeners whose
    // turn is still to come.
    o->registerListener(first);
    for (const Listener& l : others)
        o->registerListener(l);
    o->set(QStringLiteral("changed"));
    // A replacement tells the listeners it took over when it is filed, within the older one's pass;
    // the older one calls none of them again.
    QStringList expected{QStringLiteral("first")};
    if (c.action == MidPass::replaceInScope)
        expected << QStringLiteral("first");
    if (c.action == MidPass::replaceInScope || c.action == MidPass::addAnother)
        for (int i = 1; i < c.listeners; ++i)
            expected << QStringLiteral("listener %1").arg(i);
    EXPECT_EQ(calls, expected);
    calls.clear();
    o->set(QStringLiteral("again"));
    // Calls expected from the second pass. With the others removed, first is heard alone; with one
    // added, a case of 3 listeners gives 4 calls; in the remaining cases o has no listeners left
    // and gives 0.
    const qsizetype heard = c.action == MidPass::removeTheOthers ? 1
                            : c.action == MidPass::addAnother    ? c.listeners + 1
                                                                 : 0;
    EXPECT_EQ(calls.size(), heard) << calls.join(u',').toStdString();
}

// The counts 1, 3 and 12 stand for the three ways of holding listeners named at the field above,
// so they need another look if those limits move. With 1 listener removeTheOthers would have
// nothing to remove, hence no such case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenersLetGoMidPass,
    ::testing::Values(MidPassCase{MidPass::removeTheOthers, 3}, MidPassCase{MidPass::removeTheOthers, 12},
                      MidPassCase{MidPass::removeAll, 1}, MidPassCase{MidPass::removeAll, 3},
                      MidPassCase{MidPass::removeAll, 12}, MidPassCase{MidPass::dispose, 1},
                      MidPassCase{MidPass::dispose, 3}, MidPassCase{MidPass::dispose, 12},
                      MidPassCase{MidPass::replaceInScope, 1}, MidPassCase{MidPass::replaceInScope, 3},
                      MidPassCase{MidPass::replaceInScope, 12}, MidPassCase{MidPass::addAnother, 1},
                      MidPassCase{MidPass::addAnother, 3}, MidPassCase{MidPass::addAnother, 12}));

TEST_F(ScopeTest, ManyListenersStayUniqueAndInOrderAsTheListGrowsAndShrinks) {
    auto o = StringObservable::create({}, QStringLiteral("a"));
    QList<int> calls;
    std::vector<int> owners(20);
    // Both tags hold the same value but are separate objects, so their addresses differ, and the
    // address is what counts. Listener i takes owner i / 2 and a tag by parity: 0 and 1 share an
    // owner and differ by tag, 2 and 3 share the next owner, and so on.
    const char tagA = 0, tagB = 0;
    std::vector<Listener> all;
    for (int i = 0; i < 20; ++i)
        all.emplace_back(
            &owners[size_t(i / 2)], [&calls, i](Observable&) { calls << i; }, i % 2 ? &tagB : &tagA);
    // Runs one pass and compares both the calls in their order and the length of the list, so a
    // duplicate or a leftover entry shows up at the step that caused it.
    const auto expectCalls = [&](const QList<int>& expected) {
        calls.clear();
        o->notifyListeners();
        // Element by element: comparing two empty lists with == hands memcmp a null pointer in this Qt.
        EXPECT_THAT(calls, ::testing::ElementsAreArray(expected));
        EXPECT_EQ(o->listeners().size(), expected.size());
    };
    QList<int> expected;
    // Goes through each length from 1 to 20 and registers each listener twice, so uniqueness is
    // tested at each size the list passes through.
    for (int i = 0; i < 20; ++i) {
        o->registerListener(all[size_t(i)]);
        o->registerListener(all[size_t(i)]);
        expected << i;
        expectCalls(expected);
    }
    // The same owner and tag is the same listener, whatever its callback.
    o->registerListener(Listener(
        &owners[0], [&calls](Observable&) { calls << -1; }, &tagA));
    expectCalls(expected);

    // Taking out the even indexes opens a gap before each remaining entry. What stays, 1, 3, 5 up
    // to 19, must keep its order.
    for (int i = 0; i < 20; i += 2) {
        o->removeListener(all[size_t(i)]);
        expected.removeAll(i);
        expectCalls(expected);
    }
    // A listener that comes back goes to the end, behind 19, and not to its old place at the
    // front.
    o->registerListener(all[0]);
    expected << 0;
    expectCalls(expected);
    for (int i = 1; i < 20; i += 2)
        o->removeListener(all[size_t(i)]);
    expectCalls({0});
    o->removeListener(all[0]);
    EXPECT_FALSE(o->hasListeners());
    // A pass over an empty list is allowed and calls nobody.
    expectCalls({});
}

TEST_F(ScopeTest, AListenerMayDropTheLastOwnerWhileNotified) {
    auto scope = Scope::create();
    auto source = StringObservable::create(QStringLiteral("s.value"), QStringLiteral("1"), {.scope = scope});
    auto holder = std::make_shared<Observable::Ptr>();
    *holder =
        StringObservable::create(QStringLiteral("d.value"), QStringLiteral("{s.value}"), {.scope = scope});
    int owner = 0;
    // The scope holds the observable that holds the listener: a strong capture would keep all three.
    (*holder)->registerListener(Listener(&owner, [holder, weakScope = std::weak_ptr(scope)](Observable&) {
        if (const auto scope = weakScope.lock())
            scope->unregisterModel(nullptr);
        holder->reset();
    }));
    // Filling d.value calls its listener, which resets the holder while d.value is still
    // notifying. The test expects no more than that the call returns.
    source->set(QStringLiteral("2"));
    SUCCEED();
}

TEST_F(ScopeTest, DisposeDetachesFromSources) {
    auto scope = Scope::create();
    auto source = StringObservable::create(QStringLiteral("s.value"), QStringLiteral("1"), {.scope = scope});
    auto bound = StringObservable::create({}, QStringLiteral("{s.value}"), {.scope = scope});
    // Binding has made bound a listener of the source. dispose must take that entry out again, or
    // the source would go on calling it.
    EXPECT_TRUE(source->hasListeners());
    bound->dispose();
    EXPECT_FALSE(source->hasListeners());
    EXPECT_TRUE(bound->sources().empty());
    EXPECT_EQ(bound->get(), Value("1")) << "the stored value stays readable";

    // Destroying a bound observable without disposing it leaves nothing behind either.
    auto other = StringObservable::create({}, QStringLiteral("{s.value}"), {.scope = scope});
    EXPECT_TRUE(source->hasListeners());
    // For this to work, the scope must not keep an observable without a key alive by itself.
    other.reset();
    EXPECT_FALSE(source->hasListeners());
}

TEST_F(ScopeTest, WithoutAScopeBindingsKeepTheirRawText) {
    auto raw = StringObservable::create({}, QStringLiteral("Hi {a.b}"));
    // Without a scope there is nowhere to look a source up, so the braces stay. With a scope, an
    // unknown source becomes the empty text instead.
    EXPECT_EQ(raw->get(), Value("Hi {a.b}"));
    // With lazy evaluation the expression is not worked out: get() gives "1+2", the text without
    // its =, and isEval() tells that it is an expression.
    auto lazy = StringObservable::create({}, QStringLiteral("=1+2"), {.lazyEvaluation = true});
    EXPECT_EQ(lazy->get(), Value("1+2"));
    EXPECT_TRUE(lazy->isEval());
}

} // namespace

} // namespace vyn::test
