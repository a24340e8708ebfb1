// The data source base: merging by queue type under a record limit, status values and the idle timer,
// autoquery, rows given in markup, nested DATA sources, failures, row methods and the response cache.

#include "datasources/data_source_fixture.h"

#include "datasources/data/data_model.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "support/fake_clock.h"
#include "system/system.h"
#include "token/jwt.h"
#include "support/case_names.h"

#include <stdexcept>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::RecordingListener;

// Sources made through `data` belong to a page that the fixture keeps in `m_pages`, so the raw
// pointers the tests hold stay good until `TearDown` disposes the pages.
class DataSourceModelTest : public test::DataSourceTest {
protected:
    // Each call builds a new page, so the id `d` can be used again within one test, as the loops
    // over several limits do. The result is null when the markup yields no source or the first one
    // is not a `DataModel`. `attributes` is pasted into the tag as it is and must be well-formed
    // markup.
    DataModel* data(const QString& attributes = {}) {
        return build<DataModel>(QStringLiteral("<DATA id=\"d\" %1/>").arg(attributes));
    }
    /// The rows written in `json`, as they stand (no root is looked for).
    static Data rowsOf(const QString& json) { return Data::fromJson(json).value_or(Data()); }
};

// `expected` is the comma-joined `n` column after rows 1 to 10 and then 11 and 12 went into a
// source limited to ten rows.
struct QueueCase {
    const char* queuetype;
    const char* expected;
};

class QueueTypeTest : public DataSourceModelTest, public ::testing::WithParamInterface<QueueCase> {};

// The first batch fills the limit exactly, so the two rows of the second can only be held if
// others give way. Which ones go is what tells the queue types apart.
TEST_P(QueueTypeTest, NewRowsJoinTheHeldRowsWithinTheLimit) {
    auto* source =
        data(QStringLiteral("maxrecords=\"10\" queuetype=\"%1\"").arg(QLatin1String(GetParam().queuetype)));
    ASSERT_TRUE(source);
    run(source->onSuccess(rowsOf(numbered(1, 10))));
    run(source->onSuccess(rowsOf(numbered(11, 2))));
    EXPECT_EQ(column(source->rows()), QLatin1String(GetParam().expected));
    // `rows()` may hold nothing at all, which has to count as zero rows.
    EXPECT_EQ(source->rowcount(), source->rows() ? source->rows()->length() : 0);
}

// Twelve rows compete for ten places. `fifo` adds at the end and drops the oldest, 1 and 2; `lifo`
// and `prepend` put the new rows in front and drop 9 and 10 from the end; `append` keeps the first
// ten, so 11 and 12 are lost. Upper case reads the same as lower case, and an unknown word such as
// `stack` acts like `replace`.
INSTANTIATE_TEST_SUITE_P(Types, QueueTypeTest,
                         ::testing::Values(QueueCase{"replace", "11,12"},
                                           QueueCase{"lifo", "11,12,1,2,3,4,5,6,7,8"},
                                           QueueCase{"prepend", "11,12,1,2,3,4,5,6,7,8"},
                                           QueueCase{"fifo", "3,4,5,6,7,8,9,10,11,12"},
                                           QueueCase{"append", "1,2,3,4,5,6,7,8,9,10"},
                                           QueueCase{"FIFO", "3,4,5,6,7,8,9,10,11,12"},
                                           QueueCase{"stack", "11,12"}),
                         ::vyn::test::CaseNames());

// A limit that lets nothing through is still a success: `onSuccess` returns true, and the listener
// is called once with an empty list instead of being passed over.
TEST_F(DataSourceModelTest, ALimitOfZeroOrBelowPublishesNoRowsAndListenersGetNone) {
    for (const char* max : {"0", "-4"}) {
        auto* source = data(QStringLiteral("maxrecords=\"%1\"").arg(QLatin1String(max)));
        RecordingListener listener;
        source->registerDataListener(&listener);
        EXPECT_TRUE(run(source->onSuccess(rowsOf(numbered(1, 3)))));
        settle();
        EXPECT_FALSE(source->rows());
        EXPECT_EQ(source->rowcount(), 0);
        ASSERT_EQ(listener.deliveries.size(), 1);
        EXPECT_TRUE(listener.deliveries[0].isEmpty());
    }
}

// 9999 held rows plus 5 new ones make 10004, which is cut to 10000. The queue type has to be
// `append` here, since replacing would leave just the 5 rows of the second batch.
TEST_F(DataSourceModelTest, TheDefaultLimitIsTenThousand) {
    auto* source = data(QStringLiteral("queuetype=\"append\""));
    EXPECT_EQ(source->maxrecords(), 10000);
    run(source->onSuccess(rowsOf(numbered(0, 9999))));
    run(source->onSuccess(rowsOf(numbered(0, 5))));
    EXPECT_EQ(source->rowcount(), 10000);
}

// The same text goes into both attributes, yet `ttl` is kept in milliseconds and `autoquery` in
// seconds.
struct DurationCase {
    const char* text;
    qint64 ttlMillis;
    qint64 autoquerySeconds;
};

class DurationTest : public DataSourceModelTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DurationTest, TtlAndAutoqueryReadTheirUnits) {
    auto* source = data(QStringLiteral("ttl=\"%1\" autoquery=\"%1\"").arg(QLatin1String(GetParam().text)));
    EXPECT_EQ(source->ttl(), GetParam().ttlMillis);
    EXPECT_EQ(source->autoquery(), GetParam().autoquerySeconds);
}

// A bare number is taken in the attribute's own unit, so `30` gives 30 ms and 30 s. With a suffix
// both agree: ` 5M ` is trimmed and read without regard to case as 5 * 60 = 300 s, or 300000 ms.
// Unreadable text, a negative number and a unit without a number all give 0.
INSTANTIATE_TEST_SUITE_P(Units, DurationTest,
                         ::testing::Values(DurationCase{"30", 30, 30}, DurationCase{"30s", 30000, 30},
                                           DurationCase{" 5M ", 300000, 300},
                                           DurationCase{"2h", 7200000, 7200},
                                           DurationCase{"1d", 86400000, 86400}, DurationCase{"x", 0, 0},
                                           DurationCase{"-5", 0, 0}, DurationCase{"s", 0, 0},
                                           DurationCase{"0", 0, 0}),
                         ::vyn::test::CaseNames());

// With no `tti` given the idle time is 5000 ms: at 4999 the status still holds, and one
// millisecond later it falls. The message `Ok` is filled in by the source, as the call passes only
// a code.
TEST_F(DataSourceModelTest, StatusStaysSuccessUntilTheIdleTimerFires) {
    auto* source = data();
    run(source->onSuccess(rowsOf(numbered(1, 1)), 200));
    EXPECT_EQ(source->status(), QStringLiteral("success"));
    EXPECT_EQ(source->statuscode(), 200);
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Ok"));
    clock.advance(4999);
    EXPECT_EQ(source->status(), QStringLiteral("success"));
    clock.advance(1);
    EXPECT_EQ(source->status(), QStringLiteral("idle"));
}

// Counting from the first result at 0 ms, a hundred more arrive at 3000 and one at 6000. Their
// idle times end at 5000, 8000 and 11000, and a newer result does not push back an older one's
// deadline.
TEST_F(DataSourceModelTest, EachResultsIdleTimerFiresAtItsOwnTimeFromOneClockTimer) {
    auto* source = data();
    const int before = clock.pending();
    run(source->onSuccess(rowsOf(numbered(1, 1)), 200));
    clock.advance(3000);
    for (int i = 0; i < 100; ++i)
        run(source->onSuccess(rowsOf(numbered(1, 1)), 200));
    // After 101 results the clock has one timer more than before, so the deadlines must be queued
    // inside the source and not each be given to the clock.
    EXPECT_EQ(clock.pending(), before + 1) << "a stream of results holds one timer";
    clock.advance(2000);
    EXPECT_EQ(source->status(), QStringLiteral("idle")) << "the first result's timer, 5 s after it";
    clock.advance(1000);
    run(source->onSuccess(rowsOf(numbered(1, 1)), 200));
    EXPECT_EQ(source->status(), QStringLiteral("success"));
    // This reaches 8000 ms, the deadline of the hundred results from 3000. The status falls to
    // idle although the newest result is only 2 seconds old.
    clock.advance(2000);
    EXPECT_EQ(source->status(), QStringLiteral("idle")) << "the later results' timers fire on their own";
    // At 11000 ms the last deadline has passed, and the source must leave no timer behind on the
    // clock.
    clock.advance(3000);
    EXPECT_EQ(clock.pending(), before);
}

// A zero idle time skips the timer altogether: the status is already idle when `onSuccess`
// returns, and nothing waits on the clock.
TEST_F(DataSourceModelTest, WithoutAnIdleTimeTheStatusFallsToIdleAtOnce) {
    auto* source = data(QStringLiteral("tti=\"0\""));
    run(source->onSuccess(rowsOf(numbered(1, 1))));
    EXPECT_EQ(source->status(), QStringLiteral("idle"));
    EXPECT_EQ(clock.pending(), 0);
}

/// A source that counts its starts.
class CountingSource final : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;
    // Nothing is fetched and no result is reported, so `starts` grows only by the calls
    // themselves. The using-declaration keeps the base's other `start` overloads visible, which
    // this override would hide otherwise.
    QCoro::Task<bool> start(StartArgs) override {
        ++starts;
        co_return true;
    }
    int starts = 0;
};

// A failure counts as a first result too: the timer begins with `onFail`, and 5m gives a tick
// every 300000 ms. The source is made by hand because the markup would build a `DataModel`, so the
// test owns it and has to dispose it itself.
TEST_F(DataSourceModelTest, AutoqueryRestartsEveryPeriodAfterTheFirstResult) {
    const auto p = page({});
    auto source = std::make_shared<CountingSource>(p.get(), QStringLiteral("q"));
    source->deserialize(parse(QStringLiteral("<DATA id=\"q\" autoquery=\"5m\"/>")));
    // Two whole periods pass, enough to show a timer that was started too early.
    clock.advance(600000);
    EXPECT_EQ(source->starts, 0) << "no timer before the first result";
    run(source->onFail(std::nullopt, 500));
    clock.advance(299999);
    EXPECT_EQ(source->starts, 0);
    clock.advance(1);
    EXPECT_EQ(source->starts, 1);
    clock.advance(300000);
    EXPECT_EQ(source->starts, 2);

    // Two ticks fall due in this stretch and neither may reach `start`.
    source->setEnabled(Value(false));
    clock.advance(600000);
    EXPECT_EQ(source->starts, 2) << "a disabled source's ticks start nothing";

    // Enabling the source again first makes sure that it is the disposal, and not the disabled
    // state, that keeps the count at 2.
    source->setEnabled(Value(true));
    source->dispose();
    clock.advance(600000);
    EXPECT_EQ(source->starts, 2);
}

// Reading the markup alone publishes the rows and runs `onsuccess`, before the page is
// initialised. A listener that registers after that has missed the publishing, and `initialize` is
// what hands it the rows, exactly once.
TEST_F(DataSourceModelTest, RowsInTheValueArePublishedWhileReadAndHandedOverAtInitialisation) {
    const auto p = page(QStringLiteral(R"x(<DATA id="d" value='[{"n":1},{"n":2}]' onsuccess="done()"/>)x"));
    auto* source = sourceOf<DataModel>(p, QStringLiteral("d"));
    ASSERT_TRUE(source);
    EXPECT_EQ(column(source->rows()), QStringLiteral("1,2"));
    EXPECT_EQ(source->statuscode(), 200);
    EXPECT_EQ(events, QStringList{QStringLiteral("d: done()")});

    RecordingListener listener;
    source->registerDataListener(&listener);
    p->initialize();
    settle();
    ASSERT_EQ(listener.deliveries.size(), 1);
    EXPECT_EQ(column(listener.deliveries[0]), QStringLiteral("1,2"));
}

// Setting the variable is enough to replace the rows: the second check comes straight after it,
// with no initialisation, start or settling in between.
TEST_F(DataSourceModelTest, ABoundValuePublishesAgainWhenItChanges) {
    const auto p =
        page(QStringLiteral(R"x(<VAR id="v" value='[{"n":1,"m":0}]'/><DATA id="d" value="{v}"/>)x"));
    auto* source = sourceOf<DataModel>(p, QStringLiteral("d"));
    ASSERT_TRUE(source);
    EXPECT_EQ(column(source->rows()), QStringLiteral("1"));
    p->scope()->setObservable(QStringLiteral("v"), Value(QStringLiteral(R"x([{"n":7},{"n":8}])x")));
    EXPECT_EQ(column(source->rows()), QStringLiteral("7,8"));
}

// The inner source applies its own limit to what the outer one passes on, so of three rows it
// holds 1 and 2 while the outer keeps all three.
TEST_F(DataSourceModelTest, ANestedDataSourceGetsItsOwnCopyOfEveryResult) {
    const auto p = page(QStringLiteral(R"x(<DATA id="outer"><DATA id="inner" maxrecords="2"/></DATA>)x"));
    auto* outer = sourceOf<DataModel>(p, QStringLiteral("outer"));
    auto* inner = sourceOf<DataModel>(p, QStringLiteral("inner"));
    ASSERT_TRUE(outer && inner);
    run(outer->onSuccess(rowsOf(numbered(1, 3)), 200));
    settle();
    EXPECT_EQ(column(outer->rows()), QStringLiteral("1,2,3"));
    ASSERT_EQ(column(inner->rows()), QStringLiteral("1,2"));
    // Changing a field in place would show through in the outer source if the two shared the row
    // maps, so the copy has to reach down to the single rows and not stop at the list.
    inner->rows()->at(0).asMap().insert(QStringLiteral("n"), Value(99));
    EXPECT_EQ(column(outer->rows()), QStringLiteral("1,2,3")) << "the inner rows are not the outer's";
}

/// A source whose transforms fail.
class FailingTransformSource final : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;

protected:
    // The unreachable `co_return` makes this a coroutine, so the exception travels in the task and
    // comes out where it is awaited. Without it the function would throw straight from the call.
    QCoro::Task<> applyTransforms(Data, const TransformModel*) override {
        throw std::runtime_error("bad filter");
        co_return;
    }
};

// An exception from the transforms turns a success into a failure: `onSuccess` returns false in
// place of throwing, the exception's text becomes the status message over the given code 200, and
// `onfail` runs.
TEST_F(DataSourceModelTest, AFailingTransformClearsBusyAndReportsTheFailure) {
    const auto p = page({});
    auto source = std::make_shared<FailingTransformSource>(p.get(), QStringLiteral("t"));
    source->deserialize(parse(QStringLiteral("<DATA id=\"t\" onfail=\"oops()\"/>")));
    RecordingListener listener;
    source->registerDataListener(&listener);
    EXPECT_FALSE(run(source->onSuccess(rowsOf(numbered(1, 2)), 200)));
    EXPECT_FALSE(source->busy());
    EXPECT_EQ(source->status(), QStringLiteral("error"));
    EXPECT_EQ(source->statusmessage(), QStringLiteral("bad filter"));
    EXPECT_EQ(listener.failures, 1);
    EXPECT_TRUE(listener.deliveries.isEmpty());
    // Busy goes up before the transforms and has to come down on the failing path as well, or
    // listeners would go on showing a load that has ended.
    EXPECT_EQ(listener.busyFlags, (QList<bool>{true, false}));
    EXPECT_TRUE(events.contains(QStringLiteral("t: oops()")));
    source->dispose();
}

// Rows that come with a failure are published like any others, so an error body can be shown. The
// listeners are told through `onDataSourceException`.
TEST_F(DataSourceModelTest, AFailureSetsTheStatusLogsAndTellsTheListeners) {
    const auto p = page(QStringLiteral(R"x(<DATA id="get1" onfail="failed()"/>)x"));
    auto* source = sourceOf<DataModel>(p, QStringLiteral("get1"));
    RecordingListener listener;
    source->registerDataListener(&listener);
    EXPECT_FALSE(run(source->onFail(rowsOf(R"x([{"n":"e"}])x"), 404, QStringLiteral("Not Found"))));
    EXPECT_EQ(source->status(), QStringLiteral("error"));
    EXPECT_EQ(source->statuscode(), 404);
    EXPECT_EQ(column(source->rows()), QStringLiteral("e"));
    EXPECT_TRUE(
        log->entries.contains(QStringLiteral("exception: Not Found [404] id: get1, object: 'DataBroker'")));
    EXPECT_EQ(events, QStringList{QStringLiteral("get1: failed()")});
    EXPECT_EQ(listener.failures, 1);

    // A failure without rows clears the ones held from the failure before, and a missing message
    // is made up from the code.
    run(source->onFail(std::nullopt, 500));
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Error: 500"));
    EXPECT_FALSE(source->rows());
    EXPECT_EQ(source->rowcount(), 0);
}

// The override wins over `onsuccess` on `d` and also runs on `e`, which has no handler of its own.
// It lasts for one call: the third result, without an override, adds no event.
TEST_F(DataSourceModelTest, AnOverrideEventStringRunsInPlaceOfOnsuccess) {
    const auto p = page(QStringLiteral(R"x(<DATA id="d" onsuccess="normal()"/><DATA id="e"/>)x"));
    auto* d = sourceOf<DataModel>(p, QStringLiteral("d"));
    auto* e = sourceOf<DataModel>(p, QStringLiteral("e"));
    const auto override =
        StringObservable::create({}, Value(QStringLiteral("message()")), {.lazyEvaluation = true});
    run(d->onSuccess(rowsOf(numbered(1, 1)), 200, std::nullopt, override));
    run(e->onSuccess(rowsOf(numbered(1, 1)), 200, std::nullopt, override));
    run(e->onSuccess(rowsOf(numbered(1, 1))));
    EXPECT_EQ(events, (QStringList{QStringLiteral("d: message()"), QStringLiteral("e: message()")}));
}

// Registering a listener twice keeps it once: three calls leave a count of two, and `first` gets a
// single delivery per result.
TEST_F(DataSourceModelTest, ListenersAreCalledInOrderAndBusyIsPushedToThem) {
    auto* source = data();
    RecordingListener first, second;
    source->registerDataListener(&first);
    source->registerDataListener(&second);
    source->registerDataListener(&first);
    EXPECT_EQ(source->dataListenerCount(), 2);
    run(source->onSuccess(rowsOf(numbered(1, 2))));
    settle();
    EXPECT_EQ(first.deliveries.size(), 1);
    EXPECT_EQ(second.deliveries.size(), 1);
    EXPECT_EQ(first.busyFlags, (QList<bool>{true, false}));
    source->removeDataListener(&first);
    // `notify` sends the held rows again without a new result, so only the listener still
    // registered moves on to a second delivery.
    run(source->notify());
    EXPECT_EQ(first.deliveries.size(), 1);
    EXPECT_EQ(second.deliveries.size(), 2);
}

// The source follows `page.index`, where 0 means the page is on top and any other value tested, 1
// or 2, means it is covered. The page is put together by hand so that the index is in its scope
// before the markup is read.
TEST_F(DataSourceModelTest, ASourceTiedToItsPageIsEnabledOnlyWhileThePageIsOnTop) {
    auto scope = Scope::create(QStringLiteral("page"));
    auto index = IntegerObservable::create(QStringLiteral("page.index"), Value(1), {.scope = scope});
    auto p = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"), scope);
    p->deserialize(
        parse(QStringLiteral(R"x(<VYN><DATA id="tied" background="false"/><DATA id="free"/></VYN>)x")));
    // Adding the page to the list lets `TearDown` dispose it like those made by `page`.
    m_pages.push_back(p);
    auto* tied = sourceOf<DataModel>(p, QStringLiteral("tied"));
    auto* free = sourceOf<DataModel>(p, QStringLiteral("free"));
    ASSERT_TRUE(tied && free);
    EXPECT_FALSE(tied->enabled()) << "another page covers this one";
    EXPECT_TRUE(free->enabled());
    index->set(Value(0));
    EXPECT_TRUE(tied->enabled());
    index->set(Value(2));
    EXPECT_FALSE(tied->enabled());
    tied->dispose();
    // With the index at 0 a source that still listened would switch back on.
    index->set(Value(0));
    EXPECT_FALSE(tied->enabled()) << "a disposed source no longer follows the page";
}

// Clearing the instance takes away the fixture's services, so `instance()` answers with the
// program's own.
TEST_F(DataSourceModelTest, TheProgramsOwnServicesFollowTheSystem) {
    DataSourceServices::setInstance(nullptr);
    ASSERT_FALSE(System::existing());
    EXPECT_TRUE(DataSourceServices::instance().connected()) << "connected while no System exists";
    QStringList shown;
    System::setToaster([&shown](const QString& message, int) { shown.append(message); });
    DataSourceServices::instance().toast(QStringLiteral("Check your connection"));
    // The toaster refers to the local list `shown`, so it has to be removed before the test
    // returns.
    System::setToaster({});
    EXPECT_EQ(shown, QStringList{QStringLiteral("Check your connection")});
}

// ---- row methods

struct RowMethodCase {
    // Used as the suffix of the test's name, so it must be unique among the cases and made of
    // characters that GoogleTest accepts there.
    const char* name;
    const char* method;
    QList<Value> arguments;
    const char* expected;
    // Whether the method hands the changed rows to the listeners; if so, exactly one delivery is
    // expected.
    bool notifies;
};

class RowMethodTest : public DataSourceModelTest, public ::testing::WithParamInterface<RowMethodCase> {};

// The listener registers after the rows 0 to 4 are in, so the deliveries counted come from the row
// method alone.
TEST_P(RowMethodTest, ChangesTheHeldRows) {
    const RowMethodCase& c = GetParam();
    auto* source = data();
    run(source->onSuccess(rowsOf(numbered(0, 5))));
    RecordingListener listener;
    source->registerDataListener(&listener);
    const Value result = run(source->execute(QStringLiteral("test"), QLatin1String(c.method),
                                             Value::list(ValueList(c.arguments.begin(), c.arguments.end()))));
    settle();
    EXPECT_EQ(result, Value(true));
    EXPECT_EQ(column(source->rows()), QLatin1String(c.expected));
    EXPECT_EQ(listener.deliveries.size(), c.notifies ? 1 : 0);
    EXPECT_EQ(source->rowcount(), 5) << "row methods leave the row count alone";
}

// `clear` takes an index or an inclusive range: 1 to 3 leaves 0 and 4, -1 means the last row, and
// a backwards range changes nothing. Without arguments it leaves no rows object, not an empty one.
// `add` appends unless given a position, and one past the end appends too. `remove` reads its
// index from the second argument when there is one, so (0, 2) drops row 2; without an index, or
// with one too large, it drops the last row. `clear` is the one method that does not notify.
INSTANTIATE_TEST_SUITE_P(
    Methods, RowMethodTest,
    ::testing::Values(
        RowMethodCase{"ClearAll", "clear", {}, "<none>", false},
        RowMethodCase{"ClearOne", "clear", {Value(2)}, "0,1,3,4", false},
        RowMethodCase{"ClearLast", "clear", {Value(-1)}, "0,1,2,3", false},
        RowMethodCase{"ClearRange", "clear", {Value(1), Value(3)}, "0,4", false},
        RowMethodCase{"ClearBackwards", "CLEAR ", {Value(3), Value(1)}, "0,1,2,3,4", false},
        RowMethodCase{"AddAppends", "add", {Value(R"x([{"n":"a"},{"n":"b"}])x")}, "0,1,2,3,4,a,b", true},
        RowMethodCase{
            "AddFirst", "add", {Value(R"x([{"n":"a"},{"n":"b"}])x"), Value(0)}, "a,b,0,1,2,3,4", true},
        RowMethodCase{
            "AddPastTheEnd", "add", {Value(R"x([{"n":"a","m":0}])x"), Value(99)}, "0,1,2,3,4,a", true},
        RowMethodCase{"RemoveLast", "remove", {}, "0,1,2,3", true},
        RowMethodCase{"RemoveFarOut", "remove", {Value(7)}, "0,1,2,3", true},
        RowMethodCase{"RemoveSecondArgument", "remove", {Value(0), Value(2)}, "0,1,3,4", true},
        RowMethodCase{"Reverse", "reverse", {}, "4,3,2,1,0", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Having nothing to work on is no error: each method returns true and creates no rows. `add` then
// starts the list by itself.
TEST_F(DataSourceModelTest, RowMethodsOnAnEmptySourceChangeNothing) {
    auto* source = data();
    for (const char* method : {"clear", "remove", "reverse"})
        EXPECT_EQ(run(source->execute(QStringLiteral("t"), QLatin1String(method), Value::list())),
                  Value(true));
    EXPECT_FALSE(source->rows());
    run(source->execute(QStringLiteral("t"), QStringLiteral("add"),
                        Value::list({Value(R"x([{"n":1,"m":0}])x")})));
    EXPECT_EQ(column(source->rows()), QStringLiteral("1"));
}

// ---- response cache

TEST_F(DataSourceModelTest, TheCacheAnswersUntilItsTimeToLiveRunsOut) {
    // One minute is 60000 ms and the limit is inclusive: an entry exactly that old still answers,
    // and one millisecond more ends it.
    auto* source = data(QStringLiteral("ttl=\"1m\""));
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), false));
    source->toHive(QStringLiteral("u"), QStringLiteral("[1]"));
    EXPECT_EQ(source->fromHive(QStringLiteral("u"), false), QStringLiteral("[1]"));
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), true)) << "refresh bypasses the cache";
    clock.advance(60000);
    EXPECT_TRUE(source->fromHive(QStringLiteral("u"), false));
    clock.advance(1);
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), false));

    // Without a `ttl` the time to live is zero, and what was handed to `toHive` cannot be read
    // back.
    auto* uncached = data();
    uncached->toHive(QStringLiteral("v"), QStringLiteral("[2]"));
    EXPECT_FALSE(uncached->fromHive(QStringLiteral("v"), false));
}

// Builds a token of three parts joined by dots: header, payload and a fixed last part that is not
// computed from the other two. `subject` goes into the JSON unescaped, so it must contain no
// quotes or backslashes.
QString tokenFor(const QString& subject) {
    // JWT parts use the URL-safe base64 alphabet without padding.
    const auto part = [](const QByteArray& json) {
        return QString::fromLatin1(
            json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"x({"alg":"HS256","typ":"JWT"})x") + QLatin1Char('.') +
           part(QStringLiteral(R"x({"sub":"%1"})x").arg(subject).toUtf8()) + QStringLiteral(".c2ln");
}

// The sequence signs ann on, off and on again, then switches to bob and to cy. After each change
// the first lookup must both find nothing and empty the store.
TEST_F(DataSourceModelTest, TheCacheAnswersOnlyTheUserItWasFilledForAndEmptiesWhenTheUserChanges) {
    auto session = std::make_shared<FakeHttpSession>();
    const auto previous = Http::setSession(session);
    auto* source = data(QStringLiteral("ttl=\"1h\""));

    session->userToken = tokenFor(QStringLiteral("ann"));
    // Guards the rest of the test: with a token that did not parse, the lookups below would say
    // nothing about a change of user.
    ASSERT_TRUE(Jwt(*session->userToken).valid());
    source->toHive(QStringLiteral("u"), QStringLiteral("ann's rows"));
    EXPECT_EQ(source->fromHive(QStringLiteral("u"), false), QStringLiteral("ann's rows"));

    session->userToken.reset();
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), false)) << "signed off";
    // The same user returns, so a cache that merely hid its entries from others would answer here.
    session->userToken = tokenFor(QStringLiteral("ann"));
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), false)) << "the sign-off emptied the cache";

    source->toHive(QStringLiteral("u"), QStringLiteral("ann's rows"));
    session->userToken = tokenFor(QStringLiteral("bob"));
    EXPECT_FALSE(source->fromHive(QStringLiteral("u"), false));
    // Looking in the store itself shows that ann's entry was deleted and not just withheld from
    // bob.
    EXPECT_TRUE(Database::instance().findAll(QLatin1String(Database::kData)).empty());

    // The user the cache was filled for is kept in the store, so another source (or the program after
    // a restart) finds the cache emptied for the next user too.
    source->toHive(QStringLiteral("u"), QStringLiteral("bob's rows"));
    // Confirms that bob's entry was written, since the final check for an empty store would
    // otherwise pass without proving anything.
    EXPECT_FALSE(Database::instance().findAll(QLatin1String(Database::kData)).empty());
    session->userToken = tokenFor(QStringLiteral("cy"));
    // This source never saw bob, so it can learn of the change of user only from what the store
    // holds.
    auto* later = data(QStringLiteral("ttl=\"1h\""));
    EXPECT_FALSE(later->fromHive(QStringLiteral("u"), false));
    EXPECT_TRUE(Database::instance().findAll(QLatin1String(Database::kData)).empty());
    // The session is shared by the whole program, so the earlier one goes back for the tests that
    // follow.
    Http::setSession(previous);
}

} // namespace
} // namespace vyn
