/*
 * Feeds event strings such as "rec('a');rec('b')" to the event runtime and compares the calls that
 * result, their order and the answer of the whole string. The functions and elements used here
 * append to one shared list, calls, so an expected list shows both what ran and what was skipped.
 * The static helpers that split and prepare a string are also tested alone, without running
 * anything. Later tests follow an event up from manager to manager, move a clock by hand to
 * release a waiting chain, and fire a string from a trigger element. Recording functions have to
 * be registered before the string that calls them is run.
 */
#include "event/event_fixture.h"
#include "event/event_functions.h"
#include "widgets/trigger/trigger_model.h"
#include "widgets/widget/non_visual_elements.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// --- event strings: splitting, quoting, conditionals, stopping -----------------------------------------

struct StringCase {
    // Becomes the last part of the test's name, so it must be unique within the list and hold
    // letters, digits or underscores only, as GoogleTest requires.
    const char* name;
    QString text;
    QString count; // the value {count} reads (none when empty)
    // The recorded calls in order, with the quotes around text arguments gone: rec('a') is noted
    // as rec(a).
    QStringList expected;
    // What the whole string answers. It stays true even where nothing ran or the text could not be
    // parsed; the two cases that expect false both call no(), which answers false.
    bool answer = true;
};

class EventStringTest : public EventFixture, public ::testing::WithParamInterface<StringCase> {};

// The four functions differ in what they answer: rec as record() sets it up by default, no with
// false, nothing with no value at all. The last one, one, takes a single argument at most, so
// one('a','b') is dropped and the chain goes on.
TEST_P(EventStringTest, RunsTheCallsInOrderUntilOneAnswersFalse) {
    record(QStringLiteral("rec"));
    record(QStringLiteral("no"), Value(false));
    record(QStringLiteral("nothing"), Value());
    record(QStringLiteral("one"), Value(true), 1);
    // The value has to exist before the string is run, because {count} is looked up on the page.
    // It is stored as text, so the cases that compare it with 1 also show that the text "1" equals
    // the number 1.
    if (!GetParam().count.isEmpty())
        pageValue(QStringLiteral("count"), Value(GetParam().count));
    EXPECT_EQ(run(GetParam().text), GetParam().answer);
    EXPECT_EQ(calls, GetParam().expected);
}

// NestedConditional with count 3: 3 > 1 holds, so the inner test is taken; 3 > 5 fails, so mid is
// recorded. A false answer inside a branch ends that branch's chain just as it ends a plain one. A
// call placed before a conditional in the same string makes the whole string run nothing, not just
// the conditional part.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventStringTest,
    ::testing::Values(
        StringCase{"EmptyRunsNothing", "", "", {}}, StringCase{"BlankRunsNothing", "   ", "", {}},
        StringCase{"NullTextRunsNothing", "null", "", {}}, StringCase{"OneCall", "rec('a')", "", {"rec(a)"}},
        StringCase{"ChainWithBlankAndTrailingSeparator", "rec('a'); rec('b');", "", {"rec(a)", "rec(b)"}},
        StringCase{"ChainOverLines", "rec('a');\n    rec('b');\n", "", {"rec(a)", "rec(b)"}},
        StringCase{"SeparatorInsideQuotesSplitsNothing", "rec('a;b')", "", {"rec(a;b)"}},
        StringCase{"CallEndInsideQuotesSplitsNothing", "rec('x);y')", "", {"rec(x);y)"}},
        StringCase{"PlusInsideQuotesStays", "rec('x)+y');rec('z')", "", {"rec(x)+y)", "rec(z)"}},
        StringCase{"EscapedQuoteInsideQuotes", "rec('it\\'s;x');rec('b')", "", {"rec(it's;x)", "rec(b)"}},
        StringCase{"FalseStopsTheChain", "rec('a');no('b');rec('c')", "", {"rec(a)", "no(b)"}, false},
        StringCase{"NoValueGoesOn", "nothing('a');rec('b')", "", {"nothing(a)", "rec(b)"}},
        StringCase{"UnknownFunctionGoesOn", "nobodyknows('a');rec('b')", "", {"rec(b)"}},
        StringCase{"TooManyArgumentsGoesOn", "one('a','b');rec('c')", "", {"rec(c)"}},
        StringCase{"NameWithoutParenthesesCallsNothing", "rec", "", {}},
        StringCase{"ThisReachesInsideQuotes", "rec('this.value')", "", {"rec(city.value)"}},
        StringCase{"CapitalisedThis", "rec('This.value')", "", {"rec(city.value)"}},
        StringCase{"WordsEndingInThisStay", "rec('athis.value')", "", {"rec(athis.value)"}},
        StringCase{"BoundValueAsArgument", "rec({count})", "7", {"rec(7)"}},
        StringCase{"BoundValueInsideQuotes", "rec('n={count}')", "7", {"rec(n=7)"}},
        StringCase{"ConditionalFirstBranch", "{count} == 1 ? rec('one') : rec('other')", "1", {"rec(one)"}},
        StringCase{
            "ConditionalSecondBranch", "{count} == 1 ? rec('one') : rec('other')", "2", {"rec(other)"}},
        StringCase{
            "ConditionalOnTextOfADigit", "{count} == 1 ? rec('one') : rec('other')", "1", {"rec(one)"}},
        StringCase{"ConditionalBranchIsAChain",
                   "{count} == 1 ? rec('a'); rec('b') : rec('c')",
                   "1",
                   {"rec(a)", "rec(b)"}},
        StringCase{"ConditionalChainStopsAtFalse",
                   "{count} == 1 ? no('a'); rec('b') : rec('c')",
                   "1",
                   {"no(a)"},
                   false},
        StringCase{"NestedConditional",
                   "{count} > 1 ? ({count} > 5 ? rec('big') : rec('mid')) : rec('small')",
                   "3",
                   {"rec(mid)"}},
        StringCase{"ConditionalWithAnEmptyBranch", "{count} == 1 ? rec('one') : ''", "2", {}},
        StringCase{
            "CallBeforeAConditionalRunsNothing", "rec('a'); {count} == 1 ? rec('b') : rec('c')", "1", {}},
        StringCase{"UnparsableRunsNothing", "rec('a'", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test of a conditional is evaluated apart from the event functions. With yes() as the test
// neither branch runs, and yes itself is not recorded either, yet the string still answers true.
TEST_F(EventFixture, AConditionalTestCannotReachTheEventFunctions) {
    record(QStringLiteral("rec"));
    record(QStringLiteral("yes"));
    EXPECT_TRUE(run(QStringLiteral("yes() ? rec('a') : rec('b')")));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('|')).toStdString();
}

// With a null string the handler finishes at once and answers true, so an element without an event
// behaves like one whose event succeeded.
TEST_F(EventFixture, AStringWithoutAnObservableRunsNothing) {
    EventHandler handler(city.get());
    Started<bool> started(handler.execute(nullptr));
    ASSERT_TRUE(started.done());
    EXPECT_TRUE(started.value());
}

// The string is built while count is 1 and run after it became 2. Recording rec(2) shows that the
// value is filled in at run time and not when the string is created.
TEST_F(EventFixture, BoundValuesAreReadWhenTheEventFires) {
    record(QStringLiteral("rec"));
    auto count = pageValue(QStringLiteral("count"), Value(QStringLiteral("1")));
    auto string = eventString(QStringLiteral("rec({count})"), city.get());
    count->set(Value(QStringLiteral("2")));
    Started<bool> started(EventHandler::run(*city, string));
    EXPECT_EQ(calls, QStringList{QStringLiteral("rec(2)")});
}

// --- preparation and splitting ---------------------------------------------------------------------

TEST(EventHandlerStatic, SplitsAtSeparatorsOutsideQuotes) {
    // No text at all gives an empty list, not a list with one empty piece.
    EXPECT_TRUE(EventHandler::getEvents(std::nullopt).isEmpty());
    EXPECT_EQ(EventHandler::getEvents(QStringLiteral("a();b('x;y');c()")),
              (QStringList{"a()", "b('x;y')", "c()"}));
    // The quote opened after "a(" closes just before the last parenthesis, so the ");" between
    // them is argument text and the whole stays one call.
    EXPECT_EQ(EventHandler::getEvents(QStringLiteral("a('));b()')")), QStringList{"a('));b()')"});
}

// A piece ends at ")" followed by ";" when the quotes in the rest of the text pair up. In
// a(');');b() the first ");" leaves one unpaired quote before b(), so it is no split; the second
// leaves none and is. The separator itself is dropped. A trailing one leaves an empty last piece,
// and a second ";" in a row stays at the head of the next piece.
TEST(EventHandlerStatic, SplitsOnlyAtCallEndsFollowedByCompleteQuotedRuns) {
    struct SplitCase {
        const char* text;
        QStringList expected;
    };
    // An escaped quote does not close the text it stands in, while a quote after an escaped
    // backslash does, which is what tells the third case from the fourth. Line breaks around a
    // separator are kept in the pieces.
    const SplitCase cases[] = {
        {"a(b(1), c(2));d()", {"a(b(1), c(2))", "d()"}},
        {"a('x;y);z');b()", {"a('x;y);z')", "b()"}},
        {"a('it\\');s');b()", {"a('it\\');s')", "b()"}},
        {"a('\\\\');b('\\\\')", {"a('\\\\')", "b('\\\\')"}},
        {"a(\\');b(')c')", {"a(\\')", "b(')c')"}},
        {"a(');');b()", {"a(');')", "b()"}},
        {"a();\nb('\n);');\r\nc()", {"a()", "\nb('\n);')", "\r\nc()"}},
        {"a();b();", {"a()", "b()", ""}},
        {"a());;b()", {"a())", ";b()"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(EventHandler::getEvents(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Every one of the 20000 calls carries a quoted ");" as a decoy, so the result equals the input
// list only if each real call end is split and each quoted one is left alone.
TEST(EventHandlerStatic, SplitsALongChainAtEveryCallEnd) {
    QStringList calls;
    for (int i = 0; i < 20000; ++i)
        calls << QStringLiteral("f('a);b', ") + QString::number(i) + QLatin1Char(')');
    EXPECT_EQ(EventHandler::getEvents(calls.join(QLatin1Char(';'))), calls);
}

// Preparation removes the blanks after a separator but leaves quoted text as it is, including a
// ");" or ")+" that looks like the end of a call. A run of 50000 blanks shrinks to nothing in the
// same way.
TEST_F(EventFixture, PreparationKeepsCallEndsInsideQuotes) {
    EventHandler handler(city.get());
    ValueMap variables;
    EXPECT_EQ(handler.evaluate(QStringLiteral("a('x);y'); b('p)+q')"), variables),
              QStringLiteral("a('x);y');b('p)+q')"));
    EXPECT_EQ(
        handler.evaluate(QStringLiteral("a();") + QString(50000, QLatin1Char(' ')) + QStringLiteral("b()"),
                         variables),
        QStringLiteral("a();b()"));
}

// Calls joined by + stay together as one entry, and the nested conditional is searched too. The
// tests x and y are left out, and so is d, which is a bare name and not a call.
TEST(EventHandlerStatic, CollectsTheBranchesOfAConditional) {
    const ExprPtr e = Expression::tryParse(QStringLiteral("x ? a(1)+b() : (y ? c() : d)"));
    ASSERT_TRUE(e);
    EXPECT_EQ(EventHandler::getConditionals(e), (QStringList{"a(1)+b()", "c()"}));
}

// Each bound value is replaced by a numbered name, and the same map is refilled with those names
// as its keys. Values are typed on the way: the text "3" becomes an integer and "true" a boolean,
// while "text" stays text.
TEST_F(EventFixture, PreparationNamesBoundValuesAndRefillsTheMap) {
    EventHandler handler(city.get());
    ValueMap variables{{QStringLiteral("{a}"), Value(QStringLiteral("3"))},
                       {QStringLiteral("{b}"), Value(QStringLiteral("true"))},
                       {QStringLiteral("{c}"), Value(QStringLiteral("text"))}};
    EXPECT_EQ(handler.evaluate(QStringLiteral("f({a}, {b}, {c})"), variables),
              QStringLiteral("f(___V1, ___V2, ___V3)"));
    // Has to stop the test on failure, because the lines below index entries 0 to 2.
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(variables.at(0).first, QStringLiteral("___V1"));
    EXPECT_TRUE(variables.at(0).second.isInt());
    EXPECT_TRUE(variables.at(1).second.isBool());
    EXPECT_EQ(variables.at(2).second, Value(QStringLiteral("text")));
}

// --- element methods -------------------------------------------------------------------------------

TEST_F(EventFixture, ElementMethodsGoToTheElementsModel) {
    record(QStringLiteral("rec"));
    auto box = makeChild<MethodModel>(page.get(), QStringLiteral("box"));
    // The element writes into the same list as rec, so the order between element methods and plain
    // functions can be checked.
    box->calls = &calls;
    EXPECT_TRUE(run(QStringLiteral("box.go('x', 2);rec('after')")));
    EXPECT_FALSE(run(QStringLiteral("box.fail();rec('never')")));
    // An element that cannot be found is passed over and the chain goes on, whereas a missing
    // method on an element that exists, as in the next line, answers false and stops it.
    EXPECT_TRUE(run(QStringLiteral("nobody.go();rec('goes on')")));
    EXPECT_FALSE(run(QStringLiteral("city.nosuchmethod();rec('never')")));
    EXPECT_EQ(calls, (QStringList{"box.go(x,2)", "rec(after)", "box.fail()", "rec(goes on)"}));
}

TEST_F(EventFixture, ExecuteByNameNeedsAListOfArguments) {
    record(QStringLiteral("rec"));
    auto box = makeChild<MethodModel>(page.get(), QStringLiteral("box"));
    box->calls = &calls;
    // The second execute passes the number 1 where a list is needed. It calls nothing, but it does
    // not stop the chain, so rec('b') still runs.
    EXPECT_TRUE(run(QStringLiteral("execute('box', 'go', [1]);execute('box', 'go', 1);rec('b')")));
    EXPECT_EQ(calls, (QStringList{"box.go(1)", "rec(b)"}));
}

// This entry point hands back the function's own value instead of a true or false for a chain.
// Given two calls it runs neither and yields no value.
TEST_F(EventFixture, OneEventCallForAPage) {
    record(QStringLiteral("rec"), Value(QStringLiteral("answer")));
    Started<Value> one(EventManager::execute(page.get(), QStringLiteral("rec('a')")));
    ASSERT_TRUE(one.done());
    EXPECT_EQ(one.value(), Value(QStringLiteral("answer")));
    // One call only: no splitting.
    Started<Value> chain(EventManager::execute(page.get(), QStringLiteral("rec('b');rec('c')")));
    ASSERT_TRUE(chain.done());
    EXPECT_TRUE(chain.value().isNone());
    EXPECT_EQ(calls, QStringList{QStringLiteral("rec(a)")});
}

// --- broadcasting: the page, the page above, the system ----------------------------------------------

TEST_F(EventFixture, BroadcastsBubbleFromThePageToTheSystem) {
    QStringList seen;
    // The listener runs later, from inside run(), so tag and handle are copied into it while seen
    // is shared by reference. Manager and tag together form the key, which lets one manager hold
    // several listeners.
    auto listen = [&](IEventManager* manager, const QString& tag, bool handle,
                      std::optional<int> priority = {}) {
        manager->registerEventListener(
            EventTypes::open, {manager, tag},
            [&seen, tag, handle](const EventPtr& event) {
                seen << tag + QLatin1Char(':') + event->parameter(QStringLiteral("url")).value_or(QString());
                if (handle)
                    event->setHandled();
            },
            priority);
    };
    // A page shown in a window of `page` (its parent is an element of the calling page).
    auto holder = makeChild<PlainModel>(page.get(), QStringLiteral("holder"));
    auto window = makeChild<ManagerModel>(holder.get(), QStringLiteral("window"),
                                          Scope::create(QStringLiteral("window")));
    auto button = makeChild<PlainModel>(window.get(), QStringLiteral("button"));

    // The system is the last stop and marks the event handled. The page's listeners leave it
    // unhandled, which is what lets it travel on up.
    listen(system.get(), QStringLiteral("system"), true);
    listen(page.get(), QStringLiteral("page"), false);
    // Registered after "page" but with position 0, so it is called before it.
    listen(page.get(), QStringLiteral("page-first"), false, 0);
    EXPECT_TRUE(run(QStringLiteral("open('a.xml')"), button.get()));
    EXPECT_EQ(seen, (QStringList{"page-first:a.xml", "page:a.xml", "system:a.xml"}));

    seen.clear();
    // Once the window handles the event itself, neither the page nor the system sees b.xml.
    listen(window.get(), QStringLiteral("window"), true);
    EXPECT_TRUE(run(QStringLiteral("open('b.xml')"), button.get()));
    EXPECT_EQ(seen, QStringList{QStringLiteral("window:b.xml")});

    // Never down into the window from the calling page.
    seen.clear();
    EXPECT_TRUE(run(QStringLiteral("open('c.xml')")));
    EXPECT_EQ(seen, (QStringList{"page-first:c.xml", "page:c.xml", "system:c.xml"}));
}

// --- waiting -----------------------------------------------------------------------------------------

struct WaitCase {
    Value argument;
    qint64 ms;
};
class WaitMillisTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitMillisTest, ReadsTheDurationsUnit) {
    EXPECT_EQ(EventFunctionSupport::waitMillis(GetParam().argument), GetParam().ms)
        << S::toStr(GetParam().argument).value_or("none").toStdString();
}

// A bare number counts as seconds: 500 gives 500,000 ms, 1.0006 gives 1000.6 and rounds to 1001,
// and 0.0004 gives 0.4 and rounds to 0. Units are read without regard to case or surrounding
// blanks, so " 10 MS " is 10. An unknown unit, text without a number and a negative value all give
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitMillisTest,
    ::testing::Values(WaitCase{Value(500), 500'000}, WaitCase{Value(QStringLiteral("500ms")), 500},
                      WaitCase{Value(QStringLiteral("1.5m")), 90'000},
                      WaitCase{Value(QStringLiteral("2h")), 7'200'000},
                      WaitCase{Value(QStringLiteral("3s")), 3'000},
                      WaitCase{Value(QStringLiteral(" 10 MS ")), 10}, WaitCase{Value(0.0004), 0},
                      WaitCase{Value(1.0006), 1'001}, WaitCase{Value(QStringLiteral("2d")), 0},
                      WaitCase{Value(QStringLiteral("abc")), 0}, WaitCase{Value(-5), 0}));

// 1.5 minutes are 90,000 ms. After 89,999 the chain is still held, and the last millisecond
// releases it, so rec(b) runs within that advance.
TEST_F(EventFixture, WaitHoldsTheChainBackOnTheClock) {
    record(QStringLiteral("rec"));
    Started<bool> started(EventHandler::run(
        *city, eventString(QStringLiteral("rec('a'); wait('1.5m'); rec('b')"), city.get())));
    EXPECT_EQ(calls, QStringList{QStringLiteral("rec(a)")});
    clock.advance(89'999);
    EXPECT_FALSE(started.done());
    clock.advance(1);
    ASSERT_TRUE(started.done());
    EXPECT_TRUE(started.value());
    EXPECT_EQ(calls, (QStringList{"rec(a)", "rec(b)"}));
}

// The clock is not moved here, so a wait that held the chain for any time would keep rec(b) out of
// the list.
TEST_F(EventFixture, WaitWithoutADurationOrWithNoneGoesOnAtOnce) {
    record(QStringLiteral("rec"));
    EXPECT_TRUE(run(QStringLiteral("wait(); wait(null); wait('2d'); rec('b')")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("rec(b)")});
}

// --- wiring: the elements that hand their strings to the runtime --------------------------------------

TEST_F(EventFixture, TriggerConditionsRunThroughTheInstalledHandler) {
    // Lets the trigger's condition hand its call string to the event runtime; the widget side
    // knows only a runner that is set from outside.
    EventHandler::install();
    registerNonVisualElements();
    record(QStringLiteral("rec"));
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(
        "<TRIGGER id='t'><CONDITION when='true' call=\"rec('x'); rec('y')\"/></TRIGGER>"));
    auto trigger = WidgetModel::fromXml(page.get(), XmlElement::rootOf(document));
    ASSERT_TRUE(trigger);
    // Creating the model with the page as parent does not add it to the page's children; this step
    // does.
    page->insertChild(trigger);
    EXPECT_TRUE(run(QStringLiteral("trigger('t');rec('after')")));
    // The condition's two calls finish before the outer chain moves on to rec('after').
    EXPECT_EQ(calls, (QStringList{"rec(x)", "rec(y)", "rec(after)"}));
    // The runner is shared by the whole process, so it is taken out again to keep it from reaching
    // later tests.
    WidgetRuntime::setEventRunner(nullptr);
}

} // namespace
