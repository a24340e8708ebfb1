/*
 * Runs the log recorder against a real database in a temporary folder. Recording puts an entry in
 * memory at once and queues it for the table; the queue is written by flush() or when the event
 * loop turns. The tests therefore compare two views: entries(), which runs from newest to oldest,
 * and the table read through findAll(), which runs from oldest to newest. The cases cover the
 * limit of 5000 entries, clearing, masking of credentials, a store that is closed or has lost its
 * table, and the fields of one entry.
 */
#include "log/log_recorder.h"
#include "store/database.h"
#include "support/fake_clock.h"
#include "support/temp_root.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

class LogRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store's own opening message goes to the console, not to the recorder under test.
        ASSERT_TRUE(m_db.initialize(m_root.filePath("hive")));
    }
    std::vector<LogEntry> stored() { return LogRecorder::findAll(m_db); }

    vyn::test::TempRoot m_root;
    Database m_db;
    // Holds the address of m_db, so it is declared after it: members are destroyed in reverse
    // order, and the recorder goes before its store.
    LogRecorder m_log{&m_db};
};

} // namespace

TEST_F(LogRecorderTest, KeepsTheNewest5000NewestFirst) {
    // Numbers 0 to 5000 make 5001 entries, one over the limit, so "0" drops out and "1" becomes
    // the oldest.
    for (int i = 0; i < 5001; ++i)
        m_log.record("info", QString::number(i), {});
    ASSERT_EQ(m_log.entries().size(), 5000u);
    EXPECT_EQ(m_log.entries().front().message(), "5000");
    EXPECT_EQ(m_log.entries().back().message(), "1");
    const Data rows = m_log.data();
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(rows.at(0).asMap().value("message"), Value("5000"));
}

TEST_F(LogRecorderTest, TheTableKeepsTheNewest5000AcrossBatches) {
    // A failing call on a one-millisecond timer logs hundreds of entries a second, for days.
    const auto batch = [this](int from, int count) {
        for (int i = from; i < from + count; ++i)
            m_log.record("error", QString::number(i), {});
        m_log.flush();
    };
    // Below the limit nothing is trimmed; the next batch takes the total to 7000 and has to cut.
    batch(0, 4000);
    EXPECT_EQ(stored().size(), 4000u);
    batch(4000, 3000);
    // A batch of one must also leave the table at its limit. The numbers written are now 0 to
    // 7000, and the newest 5000 of them are 2001 to 7000.
    batch(7000, 1);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 5000u);
    EXPECT_EQ(entries.front().message(), "2001") << "the oldest go";
    EXPECT_EQ(entries.back().message(), "7000");

    // A store left fuller by an earlier run is cut back with the next batch.
    LogRecorder fresh(&m_db);
    std::vector<std::pair<QString, Value>> old;
    for (int i = 0; i < 300; ++i) {
        const LogEntry entry({}, QStringLiteral("old"), "info");
        old.emplace_back(entry.key(), entry.record());
    }
    // Writes past the recorder, so nothing trims and the table grows to 5000 + 300 = 5300. The
    // call answers with something false when it succeeds.
    ASSERT_FALSE(m_db.insertQuietly(QLatin1String(Database::kLog), old));
    ASSERT_EQ(stored().size(), 5300u);
    // This recorder has written nothing before, so a count of its own writes would miss the
    // surplus; the cut has to follow what the table holds.
    fresh.record("info", "new", {});
    fresh.flush();
    ASSERT_EQ(stored().size(), 5000u);
    EXPECT_EQ(stored().back().message(), "new");
}

TEST_F(LogRecorderTest, WritesOnceTheEventLoopTurnsInCallOrder) {
    m_log.record("info", "first", "A.caller");
    m_log.record("warning", "second", {});
    m_log.record("exception", "third", {});
    EXPECT_EQ(m_log.pendingCount(), 3);
    EXPECT_TRUE(stored().empty()) << "the caller never waits for the store";
    // No flush() here: turning the loop once is enough to write the three queued entries.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log.pendingCount(), 0);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message(), "first");
    EXPECT_EQ(entries[0].caller(), "A.caller");
    EXPECT_EQ(entries[1].type(), "warning");
    EXPECT_EQ(entries[2].type(), "exception");
    // Memory starts with the newest and the table with the oldest, so the back of one is the front
    // of the other, under the same key.
    EXPECT_EQ(entries[0].key(), m_log.entries().back().key());

    const auto newest = LogRecorder::query(m_db);
    ASSERT_EQ(newest.size(), 3u);
    // Equal is allowed because entries recorded in quick succession can share a millisecond.
    EXPECT_GE(newest[0].epoch(), newest[2].epoch());
}

TEST_F(LogRecorderTest, DebugIsNotRecordedThroughTheFacade) {
    auto recorder = std::make_shared<LogRecorder>(&m_db);
    auto previous = Log::setSink(recorder);
    Log::debug("quiet");
    Log::info("loud", "Caller");
    // The sink is shared by the whole program, so it is put back before the assertions, which may
    // leave the test early.
    Log::setSink(previous);
    ASSERT_EQ(recorder->entries().size(), 1u);
    EXPECT_EQ(recorder->entries().front().message(), "loud");
    EXPECT_EQ(recorder->entries().front().type(), "info");
}

TEST_F(LogRecorderTest, ClearLeavesOnlyItsOwnEntry) {
    m_log.record("info", "a", {});
    m_log.flush();
    m_log.record("error", "b", {}); // still pending: dropped with the rest
    m_log.clear();
    // "a" was already in the table and "b" still in the queue, so after this flush the single row
    // shows that clearing emptied both.
    m_log.flush();
    ASSERT_EQ(m_log.entries().size(), 1u);
    EXPECT_EQ(m_log.entries().front().message(), "Logs cleared");
    EXPECT_EQ(m_log.entries().front().type(), "info");
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message(), "Logs cleared");
}

// The name becomes part of the test's name; the logged text goes in as message and as caller, and
// both must come out as the kept text.
struct CredentialCase {
    const char* name;
    const char* logged;
    const char* kept;
};

class LogCredentialTest : public LogRecorderTest, public ::testing::WithParamInterface<CredentialCase> {};

// What an entry keeps of an address: everything but the password of its user part and the values of the
// query parameters that carry keys or tokens; in memory and in the table alike.
TEST_P(LogCredentialTest, AddressesAreKeptWithoutTheirCredentials) {
    const CredentialCase& c = GetParam();
    m_log.record("error", QString::fromUtf8(c.logged), QString::fromUtf8(c.logged));
    m_log.flush();
    ASSERT_EQ(m_log.entries().size(), 1u);
    EXPECT_EQ(m_log.entries().front().message(), QString::fromUtf8(c.kept));
    EXPECT_EQ(m_log.entries().front().caller(), QString::fromUtf8(c.kept));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().message(), QString::fromUtf8(c.kept));
}

// Parameter names match whole and in either case: "apiKey" and "Password" are masked, while "keys"
// keeps its value beside a masked "key". The text around an address, its fragment and a user
// without a password stay as they were. An "@" in the path marks no user, and "token=c" outside an
// address is left alone.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LogCredentialTest,
    ::testing::Values(
        CredentialCase{"UserPassword", "SOCKET:: Error Connecting to ws://alice:pw@h:81/live. Error is x",
                       "SOCKET:: Error Connecting to ws://alice:***@h:81/live. Error is x"},
        CredentialCase{"UserWithoutPassword", "Error Connecting to http://alice@h/feed",
                       "Error Connecting to http://alice@h/feed"},
        CredentialCase{"TokenParameters",
                       "No map tile at https://t.h/1/2/3.png?access_token=pk.abc&style=dark&apiKey=K9#top",
                       "No map tile at https://t.h/1/2/3.png?access_token=***&style=dark&apiKey=***#top"},
        CredentialCase{"KeyAndPasswordParameters",
                       "Template http://h/p.xml?key=1&keys=2&Password=p&pwd=q not found!",
                       "Template http://h/p.xml?key=***&keys=2&Password=***&pwd=*** not found!"},
        CredentialCase{"TwoAddresses", "from wss://u:p@a/x?token=t to https://b/y?sig=s",
                       "from wss://u:***@a/x?token=*** to https://b/y?sig=***"},
        CredentialCase{"AtInThePathOnly", "Cannot Launch URL https://h/users/@me?q=1",
                       "Cannot Launch URL https://h/users/@me?q=1"},
        CredentialCase{"NoAddress", "a=b token=c", "a=b token=c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogRecorderEarlyTest, EntriesBeforeTheStoreOpensStayInMemory) {
    vyn::test::TempRoot root;
    Database db;
    LogRecorder log(&db);
    log.record("info", "early", {});
    // Flushing while the store is closed gives up the pending write: "early" is not written once
    // the store opens, though memory keeps it.
    log.flush();
    ASSERT_TRUE(db.initialize(root.filePath("hive")));
    log.record("info", "late", {});
    log.flush();
    const auto entries = LogRecorder::findAll(db);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message(), "late");
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST(LogRecorderFailTest, AFailingLogTableAddsNoEntries) {
    vyn::test::TempRoot root;
    Database db;
    ASSERT_TRUE(db.initialize(root.filePath("hive")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.filePath().toUtf8().constData(), &other), SQLITE_OK);
    // A second connection drops the table, so the recorder's own database is still open and its
    // writes fail at the table.
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE LOG", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    auto log = std::make_shared<LogRecorder>(&db);
    // With the recorder as the sink, a failed write reported through the log would come back as a
    // new entry and fail again.
    auto previous = Log::setSink(log);
    Log::error("one");
    log->flush();
    log->clear();
    log->flush();
    Log::setSink(previous);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries().front().message(), "Logs cleared");
}

TEST(LogEntryTest, DefaultsAndRecordFields) {
    vyn::test::FakeClock clock;
    // Both caller and message are null here: the message becomes empty but not null, and the
    // caller is stored as None.
    const LogEntry e({}, {});
    EXPECT_EQ(e.type(), "error");
    EXPECT_EQ(e.message(), "");
    EXPECT_FALSE(e.message().isNull());
    EXPECT_EQ(e.epoch(), clock.nowMillis());
    EXPECT_TRUE(e.key().startsWith("auto"));
    // The generated key is "auto" followed by 32 more characters.
    EXPECT_EQ(e.key().size(), 36);
    const ValueMap& r = e.record().asMap();
    EXPECT_EQ(r.keys(), (QStringList{"key", "type", "epoch", "date", "message", "caller"}));
    EXPECT_TRUE(r.value("caller").isNone());
    EXPECT_TRUE(r.value("epoch").isInt());

    const auto back = LogEntry::fromRecord(e.record());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key(), e.key());
    EXPECT_EQ(back->epoch(), e.epoch());
    EXPECT_FALSE(LogEntry::fromRecord("not a record"));
}

TEST(LogEntryTest, DateShowsMillisecondsAfterThePoint) {
    // Built in local time, so the expected text holds in whichever time zone the test runs.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 450));
    const LogEntry e("c", "m", "info", local.toMSecsSinceEpoch());
    EXPECT_EQ(e.date(), "2024-03-05 14:07:09.450");
    EXPECT_EQ(e.record().asMap().value("date"), Value("2024-03-05 14:07:09.450"));
}
