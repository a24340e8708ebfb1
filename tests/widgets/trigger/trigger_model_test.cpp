/*
 * Builds small pages holding a TRIGGER, runs it, and compares the calls that the fake runtime
 * recorded as "id: call". Most tests go through build(), which stores the page in the fixture and
 * hands back its first child, then wait for the coroutine with result(). The ordering test instead
 * closes the runtime's gate, so that calls start but do not finish until released. The
 * parameterised tests run the same steps over tables of type and condition spellings.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/string_observable.h"
#include "widgets/trigger/trigger_condition_model.h"
#include "widgets/trigger/trigger_model.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

class TriggerModelTest : public FactoryTest {
protected:
    // A null type leaves the attribute out altogether, which differs from writing an empty one.
    // The result is null if the first child is not a trigger, so callers that may meet this assert
    // it.
    std::shared_ptr<TriggerModel> build(const QString& type, const QString& conditions) {
        const QString typeAttribute = type.isNull() ? QString() : QStringLiteral(" type='%1'").arg(type);
        model =
            page(QStringLiteral("<VYN><TRIGGER id='t'%1>%2</TRIGGER></VYN>").arg(typeAttribute, conditions));
        return std::dynamic_pointer_cast<TriggerModel>(model->children()[0]);
    }
    // Owns the page for the length of the test, so the trigger keeps its parent and scope while it
    // runs.
    std::shared_ptr<FakePageModel> model;
};

// The first and third conditions hold and the second does not. A full run therefore gives "one",
// "three", while a run that stops early gives "one" alone; the last entry also covers the CASE
// spelling and an upper-case TRUE.
const QString kThree =
    QStringLiteral("<CONDITION when='true' call='one'/><CONDITION when='false' call='two'/>"
                   "<CASE when='TRUE' call='three'/>");

TEST_F(TriggerModelTest, RunsTheCallsWhoseConditionsHoldEachAfterThePreviousFinished) {
    auto trigger = build(QString(), kThree);
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->conditions().size(), 3u);
    // With the gate closed, a started call stays pending, which makes the order of start and
    // finish observable.
    runtime.gate.setOpen(false);
    std::optional<bool> answer;
    // The trigger and the answer are passed as parameters because captures would die with the
    // temporary lambda while the coroutine is still suspended. QCoro starts the task at once and
    // lets it run on after the returned Task is dropped.
    [](std::shared_ptr<TriggerModel> t, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await t->trigger();
    }(trigger, answer);
    EXPECT_EQ(runtime.runs, QStringList{"t: one"});
    // The first release finishes "one", and only then does "three" start and wait at the gate in
    // its turn. The answer stays unset until the second release.
    runtime.gate.releaseAll();
    EXPECT_EQ(runtime.runs, (QStringList{"t: one", "t: three"}));
    EXPECT_FALSE(answer.has_value());
    runtime.gate.releaseAll();
    EXPECT_EQ(runtime.finished, (QStringList{"one", "three"}));
    EXPECT_EQ(answer, true);
}

struct TypeCase {
    const char* type;
    QStringList runs;
};

// A null type is printed as "(none)", since streaming a null character pointer is undefined
// behaviour.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << "type " << (c.type ? c.type : "(none)");
}

class TriggerTypeTest : public TriggerModelTest, public ::testing::WithParamInterface<TypeCase> {};

// The type is compared as written: "SINGLE" and " single" both run "one" and "three", as if no
// type had been given. The answer is true in either mode.
TEST_P(TriggerTypeTest, OnlyTheExactTypeSingleStopsAfterTheFirstCall) {
    auto trigger = build(GetParam().type ? QString::fromLatin1(GetParam().type) : QString(), kThree);
    EXPECT_EQ(result(trigger->trigger()), true);
    EXPECT_EQ(runtime.runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Types, TriggerTypeTest,
                         ::testing::Values(TypeCase{nullptr, {"t: one", "t: three"}},
                                           TypeCase{"single", {"t: one"}},
                                           TypeCase{"SINGLE", {"t: one", "t: three"}},
                                           TypeCase{" single", {"t: one", "t: three"}}),
                         ::vyn::test::CaseNames());

struct WhenCase {
    const char* condition;
    bool runs;
};

void PrintTo(const WhenCase& c, std::ostream* os) {
    *os << c.condition;
}

class TriggerWhenTest : public TriggerModelTest, public ::testing::WithParamInterface<WhenCase> {};

// Surrounding spaces and case are ignored for "true", and "1" counts too, while "yes", "2" and a
// missing when do not. A missing call runs nothing, yet an empty call is still handed to the
// runtime and counts as one run.
TEST_P(TriggerWhenTest, RunsOnlyWhatReadsTrue) {
    auto trigger = build(QString(), QString::fromLatin1(GetParam().condition));
    result(trigger->trigger());
    EXPECT_EQ(runtime.runs.size(), GetParam().runs ? 1 : 0) << GetParam().condition;
}

INSTANTIATE_TEST_SUITE_P(Conditions, TriggerWhenTest,
                         ::testing::Values(WhenCase{"<CONDITION when='true' call='x'/>", true},
                                           WhenCase{"<CONDITION when=' True ' call='x'/>", true},
                                           WhenCase{"<CONDITION when='1' call='x'/>", true},
                                           WhenCase{"<CONDITION when='yes' call='x'/>", false},
                                           WhenCase{"<CONDITION when='2' call='x'/>", false},
                                           WhenCase{"<CONDITION call='x'/>", false},
                                           WhenCase{"<CONDITION when='true'/>", false},
                                           WhenCase{"<CONDITION when='true' call=''/>", true}),
                         ::vyn::test::CaseNames());

// The record "t: " is the empty call itself. Because it counts as the one call of a single
// trigger, "next" is not reached although its condition holds.
TEST_F(TriggerModelTest, AnEmptyCallCountsAsRunAndStopsASingleTrigger) {
    auto trigger =
        build(QStringLiteral("single"),
              QStringLiteral("<CONDITION when='true' call=''/><CONDITION when='true' call='next'/>"));
    result(trigger->trigger());
    EXPECT_EQ(runtime.runs, QStringList{"t: "});
}

TEST_F(TriggerModelTest, ABoundConditionIsReadWhenTheTriggerRuns) {
    // The page is put together by hand here because f.value must already be in the scope when the
    // markup that binds to it is read.
    auto scope = Scope::create(QStringLiteral("page"));
    auto flag = StringObservable::create(QStringLiteral("f.value"), Value("false"), {scope});
    model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"), scope);
    model->deserialize(parse(
        QStringLiteral("<VYN><TRIGGER id='t'><CONDITION when='{f.value}' call='go'/></TRIGGER></VYN>")));
    auto trigger = std::dynamic_pointer_cast<TriggerModel>(model->children()[0]);
    result(trigger->trigger());
    EXPECT_TRUE(runtime.runs.isEmpty());
    // The same trigger is run again without rebuilding, so the new result can only come from
    // reading the condition at run time.
    flag->set(Value("true"));
    result(trigger->trigger());
    EXPECT_EQ(runtime.runs, QStringList{"t: go"});
}

TEST_F(TriggerModelTest, TheMethodTriggerRunsItAndOtherNamesGoToTheBase) {
    auto trigger = build(QString(), QStringLiteral("<CONDITION when='true' call='go'/>"));
    // The method name is matched after trimming and without regard to case.
    EXPECT_EQ(result(trigger->execute(QStringLiteral("t"), QStringLiteral(" Trigger "), Value::list())),
              Value(true));
    EXPECT_EQ(runtime.runs, QStringList{"t: go"});
    // "set" is answered by the base, which writes t.value; a name that the base does not know
    // either gives false.
    EXPECT_EQ(result(trigger->execute(QStringLiteral("t"), QStringLiteral("set"), Value::list({"v"}))),
              Value(true));
    EXPECT_EQ(model->scope()->observable(QStringLiteral("t.value"))->get(), Value("v"));
    EXPECT_EQ(result(trigger->execute(QStringLiteral("t"), QStringLiteral("other"), Value::list())),
              Value(false));

    // Without a page the method is still recognised, but the answer is none rather than true or
    // false.
    auto loose = std::make_shared<TriggerModel>(nullptr, QStringLiteral("loose"));
    EXPECT_TRUE(
        result(loose->execute(QStringLiteral("loose"), QStringLiteral("trigger"), Value::list())).isNone());
}

// The whole log is compared, so a second warning for the same trigger would fail the test too.
TEST_F(TriggerModelTest, ATriggerWithoutIdIsWarnedAboutOnceAndStillBuilt) {
    model = page(QStringLiteral("<VYN><TRIGGER><CONDITION when='true' call='x'/></TRIGGER></VYN>"));
    ASSERT_EQ(model->children().size(), 1u);
    EXPECT_TRUE(model->children()[0]->id().startsWith(QLatin1String("auto")));
    EXPECT_EQ(log->entries, QStringList{"warning: <TRIGGER> missing required id"});
}

// The given id is replaced by a generated one, the TEXT child is not built and state gets no
// observable. The when attribute does get one, under the condition's own key.
TEST_F(TriggerModelTest, ConditionsHaveGeneratedIdsAndReadNothingElse) {
    auto trigger = build(
        QString(), QStringLiteral("<CONDITION id='c' state='s' when='true' call='x'><TEXT/></CONDITION>"));
    const auto& condition = trigger->conditions()[0];
    EXPECT_TRUE(condition->id().startsWith(QLatin1String("auto")));
    EXPECT_TRUE(condition->element().isNull());
    EXPECT_TRUE(condition->children().empty());
    EXPECT_TRUE(model->scope()->observable(condition->attributeKey(QStringLiteral("when"))));
    EXPECT_FALSE(model->scope()->observable(condition->attributeKey(QStringLiteral("state"))));
}

TEST_F(TriggerModelTest, ATriggerDisposedByOneOfItsCallsRunsNoFurtherCall) {
    auto trigger =
        build(QString(),
              QStringLiteral("<CONDITION when='true' call='close'/><CONDITION when='true' call='after'/>"));
    // The first call disposes the very model that is running it. The local pointer keeps the
    // trigger alive meanwhile, and the loop must notice the disposal before "after", whose
    // condition also holds; the answer is still true.
    runtime.onRun = [](WidgetModel& m, const Value&) { m.dispose(); };
    EXPECT_EQ(result(trigger->trigger()), true);
    EXPECT_EQ(runtime.runs, QStringList{"t: close"});
}

} // namespace
} // namespace vyn::test
