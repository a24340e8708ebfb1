/*
 * Checks when a timer element runs its action and what arms, restarts or cancels the next run. The
 * fixture builds a page around one timer, and a fake clock moves time forward by exact amounts, so
 * a test can stop one millisecond before a run is due. The runtime records each action as it
 * starts, and its gate can hold an action open to imitate a long one.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/string_observable.h"
#include "support/fake_clock.h"
#include "widgets/timer/timer_model.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

class TimerModelTest : public FactoryTest {
protected:
    // The page is kept in the fixture and the timer is its first child. The attributes go into the
    // markup as written, so they must be valid there.
    std::shared_ptr<TimerModel> build(const QString& attributes) {
        model = page(QStringLiteral("<VYN><TIMER id='tm' %1/></VYN>").arg(attributes));
        return std::dynamic_pointer_cast<TimerModel>(model->children()[0]);
    }
    FakeClock clock;
    std::shared_ptr<FakePageModel> model;
};

struct FrequencyCase {
    const char* text;
    qint64 ms;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << "frequency '" << c.text << "'";
}

class TimerFrequencyTest : public TimerModelTest, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(TimerFrequencyTest, ReadsMillisecondsOrSecondsAndIgnoresAnythingElse) {
    auto timer = build(QStringLiteral("frequency='%1'").arg(QString::fromLatin1(GetParam().text)));
    EXPECT_EQ(timer->frequency(), GetParam().ms) << GetParam().text;
    // A frequency of 0 means that no run is armed, whether 0 was written or the text could not be
    // used.
    EXPECT_EQ(timer->pending(), GetParam().ms > 0);
}

// "0.4s" would become 0 if it were rounded as seconds, but gives 400. "2.5" has no unit, counts as
// milliseconds and rounds up to 3. Negative numbers, plain words, a lone "s" and an unresolved
// binding all give 0.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, TimerFrequencyTest,
    ::testing::Values(FrequencyCase{"500", 500}, FrequencyCase{"5s", 5000}, FrequencyCase{" 5S ", 5000},
                      // Seconds become milliseconds before rounding.
                      FrequencyCase{"1.5s", 1500}, FrequencyCase{"0.4s", 400}, FrequencyCase{"2.5", 3},
                      FrequencyCase{"0", 0}, FrequencyCase{"-1", 0}, FrequencyCase{"abc", 0},
                      FrequencyCase{"s", 0}, FrequencyCase{"{other.value}", 0}, FrequencyCase{"", 0}),
    ::vyn::test::CaseNames());

TEST_F(TimerModelTest, RunsTheActionAtTheIntervalCountedFromTheEndOfEachRun) {
    auto timer = build(QStringLiteral("frequency='500' action='tick'"));
    EXPECT_TRUE(timer->started());
    clock.advance(499);
    EXPECT_TRUE(runtime.runs.isEmpty());
    clock.advance(1);
    EXPECT_EQ(runtime.runs, QStringList{"tm: tick"});

    // A long action: nothing is pending while it runs; the next run is 500 ms after it ends.
    runtime.gate.setOpen(false);
    // The action is recorded as it starts, so the count reaches 2 although the closed gate keeps
    // it from finishing.
    clock.advance(500);
    EXPECT_EQ(runtime.runs.size(), 2);
    EXPECT_FALSE(timer->pending());
    clock.advance(2000);
    EXPECT_EQ(runtime.runs.size(), 2);
    runtime.gate.setOpen(true);
    runtime.gate.releaseAll();
    EXPECT_TRUE(timer->pending());
    clock.advance(499);
    EXPECT_EQ(runtime.runs.size(), 2);
    clock.advance(1);
    EXPECT_EQ(runtime.runs.size(), 3);
}

TEST_F(TimerModelTest, ATimerWithoutActionStillRearms) {
    auto timer = build(QStringLiteral("frequency='100'"));
    // Runs fall due at 100, 200 and 300 ms, which leaves exactly one waiting for 400.
    clock.advance(350);
    EXPECT_TRUE(timer->pending());
    EXPECT_EQ(clock.pending(), 1);
    EXPECT_TRUE(runtime.runs.isEmpty());
}

TEST_F(TimerModelTest, EnablingArmsAtOnceAndDisablingCancels) {
    auto timer = build(QStringLiteral("frequency='200' enabled='false' action='tick'"));
    EXPECT_FALSE(timer->pending());
    clock.advance(1000);
    EXPECT_TRUE(runtime.runs.isEmpty());
    // The interval counts from this moment; the 1000 ms spent disabled give no run to catch up on.
    timer->setEnabled(QStringLiteral("true"));
    EXPECT_TRUE(timer->pending());
    clock.advance(200);
    EXPECT_EQ(runtime.runs.size(), 1);
    timer->setEnabled(QStringLiteral("false"));
    EXPECT_FALSE(timer->pending());
    clock.advance(1000);
    EXPECT_EQ(runtime.runs.size(), 1);
}

TEST_F(TimerModelTest, ANewFrequencyRestartsThePendingRun) {
    auto timer = build(QStringLiteral("frequency='1000' action='tick'"));
    clock.advance(900);
    // The 900 ms already waited are dropped: the run comes 300 ms from here, at 1200, and not at
    // the 1000 first planned.
    timer->setFrequency(QStringLiteral("300"));
    clock.advance(299);
    EXPECT_TRUE(runtime.runs.isEmpty());
    clock.advance(1);
    EXPECT_EQ(runtime.runs.size(), 1);

    // The method "set" writes the observable itself: milliseconds, through the integer conversion.
    EXPECT_EQ(result(timer->execute(QStringLiteral("tm"), QStringLiteral("set"),
                                    Value::list({"50", QStringLiteral("tm.frequency")}))),
              Value(true));
    EXPECT_EQ(timer->frequency(), 50);
    clock.advance(50);
    EXPECT_EQ(runtime.runs.size(), 2);
    timer->setFrequency(QStringLiteral("0"));
    EXPECT_FALSE(timer->pending());
}

TEST_F(TimerModelTest, ADisposedTimerCancelsItsRunAndIsNeverArmedAgain) {
    auto timer = build(QStringLiteral("frequency='100' action='tick'"));
    timer->dispose();
    EXPECT_EQ(clock.pending(), 0);
    clock.advance(1000);
    EXPECT_TRUE(runtime.runs.isEmpty());
    // Each of these calls could arm a live timer; after dispose they must leave the clock empty.
    timer->setFrequency(QStringLiteral("50"));
    timer->setEnabled(QStringLiteral("true"));
    timer->start();
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(TimerModelTest, ATimerDisposedWhileItsActionRunsLetsItFinishAndStaysDown) {
    auto timer = build(QStringLiteral("frequency='100' action='tick'"));
    runtime.gate.setOpen(false);
    clock.advance(100);
    ASSERT_EQ(runtime.runs.size(), 1);
    model->dispose();
    // The weak pointer is taken before the test gives up its own references. After that, just the
    // running action could still hold the timer, so an expired pointer at the end shows that the
    // finished action let go of it.
    std::weak_ptr<TimerModel> weak = timer;
    timer.reset();
    model.reset();
    runtime.gate.releaseAll();
    EXPECT_EQ(runtime.finished, QStringList{"tick"});
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(TimerModelTest, AFailingTimerElementBuildsNothing) {
    // A timer under a disposed-scope parent still builds; the guard only matters for thrown failures.
    EXPECT_EQ(ElementFactory::guarded(QStringLiteral("timer.Model"),
                                      []() -> WidgetModel::Ptr { throw std::runtime_error("bad timer"); }),
              nullptr);
    EXPECT_EQ(log->entries, QStringList{"exception: bad timer"});
}

} // namespace
} // namespace vyn::test
