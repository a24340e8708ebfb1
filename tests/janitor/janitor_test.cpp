/*
 * Checks which forms, posts and log records a cleaning pass of the Janitor leaves in the test
 * store, and what it logs about them. The tests insert rows dated back from a fake clock, run a
 * pass, then read the remaining keys or the log entries. The post queue is installed as the global
 * instance during a test, so its counts can be read after the pass. Repeated passes come from
 * moving the clock, not from waiting.
 */
#include "janitor/janitor.h"

#include "log/log_entry.h"
#include "log/log_recorder.h"
#include "postmaster/post_master.h"
#include "store/records.h"
#include "store/store_fixture.h"
#include "support/fake_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::test;

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

class JanitorTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        PostMaster::setInstance(&postMaster);
    }
    void TearDown() override {
        // googletest calls TearDown before it destroys the fixture, so the global pointer is
        // cleared while postMaster still exists.
        PostMaster::setInstance(nullptr);
        StoreTest::TearDown();
    }

    qint64 now() const { return clock.nowMillis(); }

    void form(const QString& key, qint64 age, std::optional<QString> parent = {}, bool complete = true) {
        Form f(complete, Value(), key, parent, std::nullopt, now() - age, now() - age);
        // A failed ASSERT returns from this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(f.insert());
    }
    void post(const QString& key, std::optional<qint64> age, Post::Status status,
              std::optional<QString> formKey = {}) {
        Post::Init init;
        init.key = key;
        init.formKey = std::move(formKey);
        init.status = status;
        if (age)
            init.date = now() - *age;
        init.attempts = 0;
        init.method = QStringLiteral("POST");
        init.url = QStringLiteral("http://127.0.0.1:9/x");
        ASSERT_TRUE(Post(std::move(init)).insert());
    }
    QStringList formKeys() const {
        QStringList keys;
        for (const Form& f : Form::query())
            keys << f.key();
        keys.sort();
        return keys;
    }
    QStringList postKeys() const {
        QStringList keys;
        for (const Post& p : Post::query())
            keys << p.key();
        keys.sort();
        return keys;
    }
    void pass() {
        bool done = false;
        // The janitor and the flag are parameters, not captures: the coroutine frame keeps its
        // parameters, while the lambda object is gone after this statement. No event loop runs
        // before done is checked, so start() has to finish its first pass without one.
        [](Janitor& j, bool& flag) -> QCoro::Task<> {
            co_await j.start();
            flag = true;
        }(janitor, done);
        ASSERT_TRUE(done);
    }
    bool logged(const QString& type, const QString& message) const {
        for (const auto& e : m_log->entries)
            if (e.type == type && e.message == message && e.caller == QLatin1String("Janitor"))
                return true;
        return false;
    }

    FakeClock clock;
    PostMaster postMaster;
    Janitor janitor;
};

// The limit is strict: a form of exactly 10 days stays, one a minute older goes. The child form
// and both posts have age 0, so it is not their own age that removes them but their tie to "old",
// directly or through its child.
TEST_F(JanitorTest, FormsAgeOutAfterTenDaysWithTheirSentPostsAndChildForms) {
    form(QStringLiteral("exactly"), 10 * kDay);
    form(QStringLiteral("old"), 10 * kDay + kMinute);
    form(QStringLiteral("oldchild"), 0, QStringLiteral("old"));
    post(QStringLiteral("sent"), 0, Post::Complete, QStringLiteral("old"));
    post(QStringLiteral("childsent"), 0, Post::Complete, QStringLiteral("oldchild"));
    pass();
    EXPECT_EQ(formKeys(), QStringList{QStringLiteral("exactly")});
    EXPECT_TRUE(postKeys().isEmpty());
    EXPECT_TRUE(
        logged(QStringLiteral("info"),
               QStringLiteral("Deleting form and all associated posts. Form Key: old - Complete: true")));
}

TEST_F(JanitorTest, SentPostsGoAfterADayUnsentOnesStay) {
    post(QStringLiteral("sent23h"), 23 * kHour, Post::Complete);
    post(QStringLiteral("sent25h"), 25 * kHour, Post::Complete);
    post(QStringLiteral("pending25h"), 25 * kHour, Post::Pending);
    // Complete but undated: there is no age to compare with the one-day limit, so the post stays.
    post(QStringLiteral("nodate"), std::nullopt, Post::Complete);
    pass();
    EXPECT_EQ(postKeys(), (QStringList{"nodate", "pending25h", "sent23h"}));
    EXPECT_TRUE(logged(QStringLiteral("info"), QStringLiteral("Deleting completed post. Post Key: sent25h")));
}

TEST_F(JanitorTest, PostsNeverSentAreKeptAfterTenDaysAndReported) {
    post(QStringLiteral("pending"), 10 * kDay + kMinute, Post::Pending);
    post(QStringLiteral("failed"), 11 * kDay, Post::Error);
    form(QStringLiteral("holder"), 20 * kDay);
    post(QStringLiteral("held"), 12 * kDay, Post::Pending, QStringLiteral("holder"));
    form(QStringLiteral("parentofholder"), 20 * kDay);
    form(QStringLiteral("childholder"), 20 * kDay, QStringLiteral("parentofholder"));
    post(QStringLiteral("deep"), kDay, Post::Error, QStringLiteral("childholder"));

    pass();
    EXPECT_EQ(postKeys(), (QStringList{"deep", "failed", "held", "pending"}));
    EXPECT_EQ(formKeys(), (QStringList{"childholder", "holder", "parentofholder"}));
    // The posts over 10 days are "pending" and "held" (pending) and "failed" (in error), hence 3.
    // "deep" is one day old and not counted, yet it holds "childholder" and, through it,
    // "parentofholder"; with "holder" that makes 3 forms.
    EXPECT_TRUE(
        logged(QStringLiteral("warning"),
               QStringLiteral("Keeping 3 posts older than 10 days that were never sent (2 pending, 1 in "
                              "error) and 3 forms older than 10 days that hold unsent posts")));
    // The queue's values show them.
    EXPECT_EQ(postMaster.pending(), 2);
    // One more than the warning names: "failed" and also "deep", which is too young for the
    // warning.
    EXPECT_EQ(postMaster.errors(), 2);
}

TEST_F(JanitorTest, LogRecordsOlderThanADayAreDeleted) {
    Database& db = Database::instance();
    ASSERT_TRUE(LogEntry(QString(), QStringLiteral("recent"), QStringLiteral("info"), now() - 23 * kHour,
                         QStringLiteral("recent"))
                    .insert(db));
    ASSERT_TRUE(LogEntry(QString(), QStringLiteral("stale"), QStringLiteral("info"), now() - 25 * kHour,
                         QStringLiteral("stale"))
                    .insert(db));
    pass();
    QStringList keys;
    for (const LogEntry& e : LogRecorder::findAll(db))
        keys << e.key();
    EXPECT_TRUE(keys.contains(QStringLiteral("recent")));
    EXPECT_FALSE(keys.contains(QStringLiteral("stale")));
}

TEST_F(JanitorTest, PassesRepeatEveryTenMinutes) {
    pass();
    EXPECT_TRUE(janitor.timerArmed());
    post(QStringLiteral("sent"), 2 * kDay, Post::Complete);
    // One millisecond short of the interval the post must still be there; the next millisecond has
    // to run the whole pass inside advance(), as no event loop is run before the check.
    clock.advance(Janitor::kIntervalMs - 1);
    EXPECT_EQ(postKeys(), QStringList{QStringLiteral("sent")});
    clock.advance(1);
    EXPECT_TRUE(postKeys().isEmpty());
    EXPECT_TRUE(janitor.timerArmed());
}

} // namespace
