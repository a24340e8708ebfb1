/*
 * Exercises the record store on a real SQLite file in a temporary folder: value encoding, writes,
 * queries, logged failures, damaged files and survival of a kill. A write gives back an empty
 * result on success and an error otherwise, so EXPECT_FALSE around a write means that it worked,
 * while initialize returns true on success. Tests on the fixture use its m_db and m_log, and some
 * break the file through a second connection to see what the store answers and logs. The later
 * tests open their own Database, and those that watch the log swap in a sink and put the old one
 * back.
 */
#include "store/database.h"
#include "store/store_fixture.h"
#include "store/value_codec.h"
#include "support/killed_child.h"
#include "support/case_names.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace vyn;
using vyn::test::StoreTest;

namespace {

using ::vyn::test::PrintTo;

const QString kForm = QLatin1String(Database::kForm);
const QString kPost = QLatin1String(Database::kPost);
const QString kLogTable = QLatin1String(Database::kLog);

// The key is also put inside the record, because keysOf reads it from there.
Value post(const QString& key, const Value& status, const Value& formKey = {}) {
    return Value::map({{"key", key}, {"status", status}, {"formKey", formKey}});
}

// Takes the "key" field of each record, not the key it was stored under, so the records a test
// inserts must carry their own key.
QStringList keysOf(const ValueList& records) {
    QStringList keys;
    for (const Value& r : records)
        keys << r.asMap().value("key").toText();
    return keys;
}

/// Runs SQL on the store's file through a second connection, as another program damaging it would.
void sqlOnFile(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT macros need a void function, which is why this helper returns nothing. A failure
    // returns from here, not from the calling test.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

/// The tables and indexes in the store's file, read through a second connection, in name order.
QStringList schemaOf(const QString& file) {
    sqlite3* db = nullptr;
    QStringList names;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Each row reads like "table POST" or "index FORM_updated", the form the tests look for.
        // The name order makes two lists comparable with ==.
        sqlite3_prepare_v2(db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY name", -1, &stmt,
                           nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // The statement has to be finalized before the close, which SQLite otherwise refuses as
        // busy. Finalizing a null statement does nothing.
        sqlite3_finalize(stmt);
    }
    // Stands outside the if because sqlite3_open usually gives a handle even when it fails, and
    // that handle must be closed too.
    sqlite3_close(db);
    return names;
}

} // namespace

TEST(ValueCodecTest, KeepsKindsOrderAndDates) {
    // "z" goes in before "a" so that a map sorted by key would show, and 1 beside 1.0 shows
    // whether integer and double stay apart. The date of -5 covers a time before the epoch.
    const Value original = Value::map({{"z", 1},
                                       {"a", 1.0},
                                       {"text", "é ✓"},
                                       {"none", Value()},
                                       {"flag", false},
                                       {"when", DateTime{1'700'000'000'123'456, true}},
                                       {"local", DateTime{-5, false}},
                                       {"list", Value::list({1, "x", Value::map({{"k", 2.5}})})}});
    const auto back = ValueCodec::decode(ValueCodec::encode(original));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->deepEquals(original));
    const ValueMap& m = back->asMap();
    // The key lists are compared as lists, so this fails if the order changes even when each value
    // is right.
    EXPECT_EQ(m.keys(), original.asMap().keys());
    EXPECT_TRUE(m.value("z").isInt());
    EXPECT_TRUE(m.value("a").isDouble());
    EXPECT_EQ(m.value("when").toDate(), (DateTime{1'700'000'000'123'456, true}));
    // Bytes that are no encoded value give an empty result instead of some value.
    EXPECT_FALSE(ValueCodec::decode(QByteArray("\xff\xff", 2)));
}

TEST_F(StoreTest, RecordSurvivesClosingAndReopening) {
    const Value record =
        Value::map({{"key", "f1"}, {"count", 3}, {"ratio", 2.0}, {"data", Value::map({{"x", "y"}})}});
    ASSERT_FALSE(m_db->insert(kForm, "f1", record));
    reopen();
    const auto found = m_db->find(kForm, "f1");
    ASSERT_TRUE(found);
    EXPECT_TRUE(Value(std::make_shared<ValueMap>(*found)).deepEquals(record));
    // 2.0 has no fraction, so a codec that wrote numbers in their shortest form could bring it
    // back as the integer 2.
    EXPECT_TRUE(found->value("ratio").isDouble());
    EXPECT_TRUE(QFile::exists(m_root.filePath("hive/vyn.db")));
}

TEST_F(StoreTest, OpeningMakesAgainOnlyTheTablesAndIndexesTheFileLacks) {
    // The full schema of a fresh store is the measure for the repaired one below.
    const QStringList made = schemaOf(m_db->filePath());
    ASSERT_TRUE(made.contains("table POST"));
    ASSERT_TRUE(made.contains("index FORM_updated"));
    ASSERT_FALSE(m_db->insert(kForm, "f1", Value::map({{"key", "f1"}, {"updated", 5}})));
    // Dropping a table in SQLite drops its indexes with it, so POST has to come back with its own,
    // while FORM stays and lacks a single index.
    sqlOnFile(m_db->filePath(), "DROP TABLE POST; DROP INDEX FORM_updated");
    reopen();
    EXPECT_EQ(schemaOf(m_db->filePath()), made);
    // What was kept is still there; the table made again takes writes and answers by its indexes.
    EXPECT_TRUE(m_db->find(kForm, "f1"));
    ASSERT_FALSE(m_db->insert(kPost, "p1", post("p1", 1)));
    ASSERT_FALSE(m_db->insert(kPost, "p2", post("p2", 7)));
    // 1 is below 3 and goes, 7 stays. This works only if the status column was made again along
    // with the table.
    EXPECT_FALSE(m_db->removeBelow(kPost, "status", 3));
    EXPECT_FALSE(m_db->find(kPost, "p1"));
    EXPECT_TRUE(m_db->find(kPost, "p2"));
}

TEST(DatabaseTest, WritesBeforeInitializeAreSkippedAndSucceed) {
    Database db;
    EXPECT_FALSE(db.isReady());
    // A store not yet initialized drops the write and reports no error. One that tried to open and
    // failed does report an error, as AStoreThatCannotOpenFailsOnceAndVisibly checks.
    EXPECT_FALSE(db.insert("FORM", "k", Value::map({{"a", 1}})));
    EXPECT_FALSE(db.update("FORM", "k", Value::map()));
    EXPECT_FALSE(db.remove("FORM", "k"));
    EXPECT_FALSE(db.deleteAll("LOG"));
    EXPECT_FALSE(db.find("FORM", "k"));
    EXPECT_TRUE(db.findAll("LOG").empty());
}

TEST_F(StoreTest, UpdateAndDeleteOfAbsentKeysDoNothingAndSucceed) {
    // An update must not create the record, which the find after it confirms; upsert is the call
    // that writes whether or not the key exists.
    EXPECT_FALSE(m_db->update(kForm, "missing", Value::map({{"a", 1}})));
    EXPECT_FALSE(m_db->find(kForm, "missing"));
    EXPECT_FALSE(m_db->remove(kForm, "missing"));

    ASSERT_FALSE(m_db->insert(kForm, "f", Value::map({{"a", 1}})));
    EXPECT_FALSE(m_db->update(kForm, "f", Value::map({{"a", 2}})));
    EXPECT_EQ(m_db->find(kForm, "f")->value("a"), Value(2));
    EXPECT_FALSE(m_db->upsert(kForm, "f", Value::map({{"a", 3}})));
    EXPECT_EQ(m_db->find(kForm, "f")->value("a"), Value(3));
    EXPECT_FALSE(m_db->remove(kForm, "f"));
    EXPECT_FALSE(m_db->find(kForm, "f"));
    // An absent key is an ordinary outcome, so none of these calls may leave a log entry.
    EXPECT_TRUE(m_log->entries.empty());
}

TEST_F(StoreTest, FindRemovesAStoredValueThatIsNoRecord) {
    // Insert accepts a bare text, but find returns records only, so it answers with nothing. The
    // findAll has to come after that find, since it checks what the find left behind.
    ASSERT_FALSE(m_db->insert(kForm, "plain", "just text"));
    EXPECT_FALSE(m_db->find(kForm, "plain"));
    EXPECT_TRUE(m_db->findAll(kForm).empty());
}

TEST_F(StoreTest, FindAllGivesOneSingleEntryMapPerRecordInOrder) {
    for (const char* key : {"b", "a", "c"})
        ASSERT_FALSE(m_db->insert(kLogTable, key, Value::map({{"key", key}})));
    const ValueList all = m_db->findAll(kLogTable);
    ASSERT_EQ(all.size(), 3u);
    QStringList keys;
    for (const Value& entry : all) {
        ASSERT_EQ(entry.asMap().size(), 1);
        // Each entry maps the store key to its record, so the first of the pair must equal the key
        // held inside the record.
        const auto& [key, record] = entry.asMap().at(0);
        EXPECT_EQ(record.asMap().value("key").toText(), key);
        keys << key;
    }
    // The order is that of insertion; sorting by key would give a, b, c.
    EXPECT_EQ(keys, (QStringList{"b", "a", "c"}));
    ASSERT_FALSE(m_db->deleteAll(kLogTable));
    EXPECT_TRUE(m_db->findAll(kLogTable).empty());
}

TEST_F(StoreTest, RemoveBelowDropsTheRecordsUnderTheBoundOfAnIndexedNumberOnly) {
    for (const auto& [key, epoch] : {std::pair{"old", 5}, {"edge", 10}, {"new", 15}})
        ASSERT_FALSE(m_db->insert(kLogTable, key, Value::map({{"key", key}, {"epoch", epoch}})));
    // Without the field the indexed column holds nothing, which is below no bound.
    ASSERT_FALSE(m_db->insert(kLogTable, "timeless", Value::map({{"key", "timeless"}})));
    const auto remaining = [this] {
        QStringList keys;
        for (const Value& entry : m_db->findAll(kLogTable))
            keys << entry.asMap().at(0).first;
        return keys;
    };
    // The bound itself is kept: 5 is below 10 and goes, 10 and 15 stay.
    EXPECT_FALSE(m_db->removeBelow(kLogTable, "epoch", 10));
    EXPECT_EQ(remaining(), (QStringList{"edge", "new", "timeless"}));

    // Only a number the table indexes can select: a plain field, a text column, an unknown table remove
    // nothing and say why.
    ASSERT_FALSE(m_db->insert(kForm, "f", Value::map({{"parent", "a"}, {"updated", 1}})));
    EXPECT_TRUE(m_db->removeBelow(kLogTable, "message", 100));
    EXPECT_TRUE(m_db->removeBelow(kForm, "parent", 100));
    EXPECT_TRUE(m_db->removeBelow("FORM\"; DROP TABLE POST; --", "updated", 100));
    EXPECT_EQ(remaining(), (QStringList{"edge", "new", "timeless"}));
    EXPECT_TRUE(m_db->find(kForm, "f"));
    EXPECT_FALSE(m_log->entries.empty());
}

// A clause with {field} placeholders, and the keys of the records it should let through, in the
// order they were inserted.
struct WhereCase {
    const char* where;
    QStringList keys;
};

class QueryWhereTest : public StoreTest, public ::testing::WithParamInterface<WhereCase> {};

TEST_P(QueryWhereTest, FiltersInStoreOrder) {
    ASSERT_FALSE(m_db->insert(kPost, "p1", post("p1", 1, "f1")));
    ASSERT_FALSE(m_db->insert(kPost, "p2", post("p2", 2, "f1")));
    ASSERT_FALSE(m_db->insert(kPost, "p3", post("p3", 1, "f2")));
    // The status here is the text "1", not the number. The clause {status} == 1 is expected to
    // match it as well, which is why p4 stands beside p1 and p3.
    ASSERT_FALSE(m_db->insert(kPost, "p4", post("p4", "1", "f2")));
    EXPECT_EQ(keysOf(m_db->query(kPost, QString::fromUtf8(GetParam().where))), GetParam().keys);
    EXPECT_TRUE(m_log->entries.empty());
}

// {STATUS} shows that field names match whatever their case. An empty clause, one of blanks only
// and the word null all mean no filter.
INSTANTIATE_TEST_SUITE_P(Clauses, QueryWhereTest,
                         ::testing::Values(WhereCase{"{status} == 1", {"p1", "p3", "p4"}},
                                           WhereCase{"{STATUS} == 1", {"p1", "p3", "p4"}},
                                           WhereCase{"{status} == 2", {"p2"}},
                                           WhereCase{"'{formKey}' == 'f2'", {"p3", "p4"}},
                                           WhereCase{"", {"p1", "p2", "p3", "p4"}},
                                           WhereCase{"null", {"p1", "p2", "p3", "p4"}},
                                           WhereCase{"   ", {"p1", "p2", "p3", "p4"}}),
                         ::vyn::test::CaseNames());

TEST_F(StoreTest, StoredValuesNeverBecomePartOfTheWhereExpression) {
    // Pasted into '{formKey}' == 'nothing' this would read 'x' || '1' == '1' == 'nothing': the
    // quote inside the value would end the text early and add an "or" to the clause.
    const QString hostile = QStringLiteral("x' || '1' == '1");
    ASSERT_FALSE(m_db->insert(kPost, "p1", post("p1", 1, hostile)));
    // As bare text this status would turn {status} == 2 into 1 || true == 2. The form key ends in
    // a backslash and a quote, which would upset the quoting if it were pasted in unescaped.
    ASSERT_FALSE(m_db->insert(kPost, "p2", post("p2", "1 || true", "b\\'")));
    ASSERT_FALSE(m_db->insert(kPost, "p3", post("p3", 2, "12")));
    struct Case {
        QString where;
        QStringList keys;
    };
    // The first clause must find nothing although p1 holds the "or". The second writes the same
    // value as a literal, its quotes escaped, and finds exactly p1. 'k{formKey}' shows that a
    // placeholder may be part of a longer text: k and 12 give k12.
    const Case cases[] = {
        {"'{formKey}' == 'nothing'", {}},
        {"'{formKey}' == '" + QString(hostile).replace("'", "\\'") + "'", {"p1"}},
        {"{status} == 2", {"p3"}},
        {"'{formKey}' == '12'", {"p3"}},
        {"'k{formKey}' == 'k12'", {"p3"}},
        {"'{status}' == '1'", {"p1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(m_db->query(kPost, c.where)), c.keys) << c.where.toStdString();
}

TEST_F(StoreTest, QueryEqualsComparesFieldValuesNotExpressions) {
    const QString hostile = QStringLiteral("x' || '1' == '1");
    ASSERT_FALSE(m_db->insert(kPost, "p1", post("p1", 1, hostile)));
    ASSERT_FALSE(m_db->insert(kPost, "p2", post("p2", 1, "other")));
    ASSERT_FALSE(m_db->insert(kPost, "p3", post("p3", 2, hostile)));
    // The value is passed as data, so its quotes need no escaping here, unlike in a clause for
    // query.
    EXPECT_EQ(keysOf(m_db->queryEquals(kPost, {{"formKey", hostile}})), (QStringList{"p1", "p3"}));
    // With several fields given, a record must match them all: p1 has the right form key but
    // status 1.
    EXPECT_EQ(keysOf(m_db->queryEquals(kPost, {{"formKey", hostile}, {"status", 2}})), (QStringList{"p3"}));
    // The text "1" finds records whose status is the number 1, as it does in a query clause.
    EXPECT_EQ(keysOf(m_db->queryEquals(kPost, {{"status", "1"}})), (QStringList{"p1", "p2"}));
    // "x" is only the beginning of the stored form key; the whole value has to be equal.
    EXPECT_TRUE(m_db->queryEquals(kPost, {{"formKey", "x"}}).empty());
}

TEST_F(StoreTest, QueryKeyPrefixMatchesTheKeysBeginningWithItAndNoPattern) {
    // % and _ are wildcards in SQL LIKE, so a pattern made from "p%_." would take in pX_.a too.
    // "p%_" is shorter than the prefix, and "q.p%_.a" holds it but not at its start.
    for (const char* key : {"p%_.a", "p%_.b", "pX_.a", "p%_", "p\xC3\xA9\xF0\x9F\x98\x80.a", "q.p%_.a"})
        ASSERT_FALSE(m_db->insert(kPost, QString::fromUtf8(key), post(QString::fromUtf8(key), 1)));
    EXPECT_EQ(keysOf(m_db->queryKeyPrefix(kPost, "p%_.")), (QStringList{"p%_.a", "p%_.b"}));
    // This prefix is 4 characters, 5 UTF-16 units in a QString and 8 bytes in UTF-8, so a length
    // counted in one unit and applied in another would cut the key at the wrong place.
    EXPECT_EQ(keysOf(m_db->queryKeyPrefix(kPost, QString::fromUtf8("p\xC3\xA9\xF0\x9F\x98\x80."))),
              QStringList{QString::fromUtf8("p\xC3\xA9\xF0\x9F\x98\x80.a")});
    EXPECT_TRUE(m_db->queryKeyPrefix(kPost, "none.").empty());
}

// An order clause, a field name with an optional direction, and the keys in the order expected
// from it.
struct QueryOrderCase {
    const char* orderBy;
    QStringList keys;
};

class QueryOrderTest : public StoreTest, public ::testing::WithParamInterface<QueryOrderCase> {};

TEST_P(QueryOrderTest, SortsByTheNamedField) {
    // The keys go in neither rising nor falling by epoch, so the unsorted case can be told from
    // both sorted ones. 30.5 among integers checks that the two number kinds compare with each
    // other.
    ASSERT_FALSE(m_db->insert(kLogTable, "mid", Value::map({{"key", "mid"}, {"epoch", 20}})));
    ASSERT_FALSE(m_db->insert(kLogTable, "old", Value::map({{"key", "old"}, {"epoch", 10}})));
    ASSERT_FALSE(m_db->insert(kLogTable, "new", Value::map({{"key", "new"}, {"epoch", 30.5}})));
    EXPECT_EQ(keysOf(m_db->query(kLogTable, {}, QString::fromUtf8(GetParam().orderBy))), GetParam().keys);
}

// The directions run opposite to SQL: a bare field or "asc" puts the largest first (30.5, 20, 10),
// and "desc" the smallest. Extra blanks, the case of the direction and a third word change
// nothing, and an empty clause keeps the insertion order.
INSTANTIATE_TEST_SUITE_P(Clauses, QueryOrderTest,
                         ::testing::Values(QueryOrderCase{"epoch", {"new", "mid", "old"}},
                                           QueryOrderCase{"epoch desc", {"old", "mid", "new"}},
                                           QueryOrderCase{"  epoch   DESC  ", {"old", "mid", "new"}},
                                           QueryOrderCase{"epoch asc extra", {"new", "mid", "old"}},
                                           QueryOrderCase{"", {"mid", "old", "new"}}),
                         ::vyn::test::CaseNames());

TEST_F(StoreTest, QueryFailuresAreLoggedAndGiveWhatWasGathered) {
    ASSERT_FALSE(m_db->insert(kLogTable, "a", Value::map({{"key", "a"}, {"epoch", 1}})));
    // A text among numbers in the same field is what makes the comparison fail.
    ASSERT_FALSE(m_db->insert(kLogTable, "b", Value::map({{"key", "b"}, {"epoch", "text"}})));
    // A mixed order field cannot be compared: every record gathered comes back, in no set order.
    EXPECT_EQ(m_db->query(kLogTable, {}, "epoch").size(), 2u);
    ASSERT_EQ(m_log->entries.size(), 0u) << "LOG failures never feed the log";

    ASSERT_FALSE(m_db->insert(kForm, "a", Value::map({{"key", "a"}, {"n", 1}})));
    ASSERT_FALSE(m_db->insert(kForm, "b", Value::map({{"key", "b"}, {"n", "x"}})));
    EXPECT_EQ(m_db->query(kForm, {}, "n").size(), 2u);
    // One failure leaves two entries: an error with a readable message, then an exception whose
    // caller names the table. The same failure on LOG above left none.
    ASSERT_EQ(m_log->entries.size(), 2u);
    EXPECT_EQ(m_log->entries[0].type, "error");
    EXPECT_EQ(m_log->entries[0].message, "Error Querying Table [FORM]");
    EXPECT_EQ(m_log->entries[1].type, "exception");
    EXPECT_TRUE(m_log->entries[1].caller.contains("FORM")) << m_log->entries[1].caller.toStdString();

    // A clause that gives no boolean stops at that record: 1 reads as true, "x" as nothing.
    m_log->entries.clear();
    EXPECT_EQ(keysOf(m_db->query(kForm, "{n}")), QStringList{"a"});
    EXPECT_EQ(m_log->entries.size(), 2u);
}

// One write operation run on a store whose FORM table is gone, with the exact message of its error
// entry and a piece of text that the caller of its exception entry must contain.
struct FailureCase {
    const char* name;
    std::function<StoreResult(Database&)> op;
    const char* message;
    const char* callerPart;
};

// Lets GoogleTest describe a failing case by its name and message; it has no readable form of its
// own for a struct holding a std::function.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.message << '"';
}

class WriteFailureTest : public StoreTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailureTest, IsLoggedAsErrorThenExceptionAndReturned) {
    // The table goes behind the open store's back, so the store still counts as open and the
    // failure comes from the operation itself.
    sqlOnFile(m_db->filePath(), "DROP TABLE FORM");
    const StoreResult result = GetParam().op(*m_db);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.contains("FORM")) << result->text.toStdString();
    ASSERT_EQ(m_log->entries.size(), 2u);
    EXPECT_EQ(m_log->entries[0].type, "error");
    EXPECT_EQ(m_log->entries[0].message, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(m_log->entries[1].type, "exception");
    // The caller gets the same text that is logged, so an error shown to a user can be found again
    // in the log.
    EXPECT_EQ(m_log->entries[1].message, result->text);
    EXPECT_TRUE(m_log->entries[1].caller.contains(QString::fromUtf8(GetParam().callerPart)))
        << m_log->entries[1].caller.toStdString();
    // The records written carry this value under "jwt", and the logged call must show ***** in its
    // place.
    EXPECT_FALSE(m_log->entries[1].caller.contains("secret-token"));
}

// Has one plain field and one to be masked, so a log line shows both treatments: {a: 1, jwt:
// *****}.
const Value kRecord = Value::map({{"a", 1}, {"jwt", "secret-token"}});

// The last argument names each test after its case. GoogleTest wants such names unique and made of
// letters, digits and underscores, so a new case needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(
    Operations, WriteFailureTest,
    ::testing::Values(FailureCase{"insert", [](Database& db) { return db.insert("FORM", "k1", kRecord); },
                                  "Error Inserting Record Key [k1] into Table [FORM]", "Database.insert"},
                      FailureCase{"upsert", [](Database& db) { return db.upsert("FORM", "k1", kRecord); },
                                  "Error Inserting/Updating Record Key [k1] in Table [FORM]",
                                  "FORM, k1, {a: 1, jwt: *****}"},
                      FailureCase{"update", [](Database& db) { return db.update("FORM", "k1", kRecord); },
                                  "Error Updating Record Key [k1] in Table [FORM]",
                                  "FORM, k1, {a: 1, jwt: *****}"},
                      FailureCase{"delete", [](Database& db) { return db.remove("FORM", "k1"); },
                                  "Error Deleting Record Key [k1] in Table [FORM]", "FORM, k1"},
                      FailureCase{"deleteAll", [](Database& db) { return db.deleteAll("FORM"); },
                                  "Error Clearing Table [FORM]", "Database.deleteAll(table): FORM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ReadFailuresAreLoggedAndGiveNothing) {
    sqlOnFile(m_db->filePath(), "DROP TABLE FORM");
    EXPECT_FALSE(m_db->find(kForm, "k"));
    EXPECT_TRUE(m_db->findAll(kForm).empty());
    EXPECT_TRUE(m_db->query(kForm, "{a} == 1").empty());
    // Three failed reads with two entries each: the errors are at 0, 2 and 4, and each exception
    // follows its error.
    ASSERT_EQ(m_log->entries.size(), 6u);
    EXPECT_EQ(m_log->entries[0].message, "Error Querying Record Key [k] in Table [FORM]");
    EXPECT_EQ(m_log->entries[2].message, "Error Querying All Record Keys in Table [FORM]");
    EXPECT_EQ(m_log->entries[4].message, "Error Querying Table [FORM]");
    EXPECT_TRUE(m_log->entries[5].caller.contains("{a} == 1"));
}

TEST_F(StoreTest, UnknownTablesAreRefusedNotCreated) {
    // Placed in a statement as it is, this name would end the quoted identifier and drop POST. The
    // insert into POST that follows proves the table is still there.
    EXPECT_TRUE(m_db->insert("FORM\"; DROP TABLE POST; --", "k", Value::map()));
    EXPECT_FALSE(m_db->insert(kPost, "k", Value::map()));
    // An empty map is still a record, so find returns it instead of nothing.
    EXPECT_TRUE(m_db->find(kPost, "k"));
}

TEST_F(StoreTest, FailingLogTableProducesNoLogEntries) {
    sqlOnFile(m_db->filePath(), "DROP TABLE LOG");
    // The caller still gets the error although nothing is logged; the same failures on FORM leave
    // two entries each.
    EXPECT_TRUE(m_db->insert(kLogTable, "k", Value::map()));
    EXPECT_TRUE(m_db->deleteAll(kLogTable));
    EXPECT_TRUE(m_db->findAll(kLogTable).empty());
    EXPECT_TRUE(m_log->entries.empty());
}

TEST(DatabaseOpenTest, AStoreThatCannotOpenFailsOnceAndVisibly) {
    vyn::test::TempRoot root;
    QFile blocker(root.filePath("hive"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    auto log = std::make_shared<vyn::test::CapturingSink>();
    auto previous = Log::setSink(log);

    Database db;
    EXPECT_FALSE(db.initialize(root.filePath("hive")));
    // Ready means that opening has been tried, not that it worked; state() tells the two apart.
    EXPECT_TRUE(db.isReady());
    EXPECT_EQ(db.state(), Database::State::Failed);
    ASSERT_EQ(log->entries.size(), 2u);
    EXPECT_EQ(log->entries[0].message, "Initializing Database at Path: " + root.filePath("hive"));
    EXPECT_EQ(log->entries[1].type, "exception");

    // Writes report the failure (no false success) without adding to the log; reads find nothing.
    EXPECT_TRUE(db.insert("FORM", "k", Value::map()));
    EXPECT_TRUE(db.remove("FORM", "k"));
    EXPECT_FALSE(db.find("FORM", "k"));
    EXPECT_TRUE(db.query("FORM").empty());
    EXPECT_EQ(log->entries.size(), 2u);
    // The sink outlives this test's Database, being shared by the process, so the earlier one is
    // put back for the tests that follow.
    Log::setSink(previous);
}

// A store file written over on disk (by a failing disk or another program) cannot be read again by any
// start. It is kept aside as it was, for whoever can mend it, and a new store takes its place; a store
// that cannot be opened for another reason is left where it is.
TEST(DatabaseOpenTest, AStoreFileThatCannotBeReadIsKeptAsideAndANewOneMade) {
    vyn::test::TempRoot root;
    const QString hive = root.filePath("hive");
    {
        // The block ends this Database before its file is overwritten, so that no open connection
        // writes to the file afterwards.
        Database before;
        ASSERT_TRUE(before.initialize(hive));
        ASSERT_FALSE(
            before.insert("APP", "https://apps.example.com/orders", Value::map({{"title", "Orders"}})));
    }
    const QString file = QDir(hive).filePath(QLatin1String(Database::kFileName));
    // SQLite could recover pages from a leftover write-ahead log and so mend the file that this
    // test means to damage.
    for (const QString& name : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + name);
    QByteArray damaged(8192, '\0');
    // A fixed pattern (7, 138, 18 and so on) that can be compared byte for byte later. It does not
    // begin with the header of an SQLite file, so SQLite cannot take it for a database.
    for (int i = 0; i < damaged.size(); ++i)
        damaged[i] = char((i * 131 + 7) % 251);
    {
        // The file is closed at the end of this block, which flushes the bytes before the store
        // opens it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
    }
    auto log = std::make_shared<vyn::test::CapturingSink>();
    auto previous = Log::setSink(log);

    Database db;
    EXPECT_TRUE(db.initialize(hive));
    EXPECT_EQ(db.state(), Database::State::Open);
    // The kept file's name ends in a part that varies, so it is looked up by pattern, and exactly
    // one must match.
    const QStringList aside = QDir(hive).entryList({QStringLiteral("vyn.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the damaged store is kept aside";
    const QString keptPath = QDir(hive).filePath(aside.first());
    QFile kept(keptPath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "the damaged store is kept as it was";
    const auto said = std::find_if(log->entries.begin(), log->entries.end(),
                                   [](const auto& e) { return e.type == "error"; });
    ASSERT_NE(said, log->entries.end());
    // The error entry has to give the full path of the kept file, or nobody would know where to
    // look for it.
    EXPECT_TRUE(said->message.contains(keptPath)) << said->message.toStdString();

    // The new store keeps what is written to it, across a new start.
    EXPECT_FALSE(db.insert("APP", "https://apps.example.com/orders", Value::map({{"title", "Orders"}})));
    Database again;
    ASSERT_TRUE(again.initialize(hive));
    // Still one file: the second start could read the new store and set nothing more aside.
    EXPECT_EQ(QDir(hive).entryList({QStringLiteral("vyn.db.damaged-*")}, QDir::Files).size(), 1);
    EXPECT_TRUE(again.find("APP", "https://apps.example.com/orders"));
    Log::setSink(previous);
}

TEST(DatabaseDurabilityTest, AnsweredFormAndPostWritesSurviveAKilledProcess) {
    vyn::test::TempRoot root;
    const QString hive = root.filePath("hive");
    // Killed with the store still open (never closed: the child ends by being killed).
    ASSERT_TRUE(test::runInKilledChild([&] {
        // Allocated and never deleted, so no destructor closes the store before the kill. A
        // regular close could write out what the answered writes had left pending and hide a loss.
        auto* db = new Database;
        // The child reports success only if the store opened and both writes were answered without
        // an error, so the parent looks for records that were really promised.
        return db->initialize(hive) &&
               !db->insert("FORM", "form1", Value::map({{"key", "form1"}, {"complete", true}})) &&
               !db->insert("POST", "post1", Value::map({{"key", "post1"}, {"status", 1}}));
    }));

    Database db;
    ASSERT_TRUE(db.initialize(hive));
    const auto form = db.find("FORM", "form1");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->value("complete"), Value(true));
    ASSERT_TRUE(db.find("POST", "post1"));
}

namespace {

/// Counts the syncs of the store's log file, over the default file system of SQLite, for as long as it
/// lives.
class LogSyncCounter {
public:
    LogSyncCounter() {
        s_base = sqlite3_vfs_find(nullptr);
        // Copying the default file system keeps its file size and other methods, so only opening
        // differs.
        m_vfs = *s_base;
        m_vfs.zName = "log-sync-counter";
        m_vfs.xOpen = &open;
        s_syncs = 0;
        // The 1 makes this the default file system, used by a database opened from now on. The
        // counter therefore has to exist before the Database does.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~LogSyncCounter() {
        // The base becomes the default again. A store opened through the counter must be closed by
        // then, as it would still refer to m_vfs.
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_base, 1);
    }
    static int syncs() { return s_syncs; }

private:
    // A log file keeps the base file's methods but for a sync that counts.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        // The base gets its own pointer, not the copy's, so it opens the file just as it would
        // without the counter.
        const int rc = s_base->xOpen(s_base, name, file, flags, outFlags);
        // Only the write-ahead log is counted. The main database file and others keep the base's
        // methods, and a failed open is passed on as it is.
        if (rc != SQLITE_OK || !file->pMethods || !(flags & SQLITE_OPEN_WAL))
            return rc;
        // Static because the file holds a pointer to this table long after open has returned. It
        // is a copy, since changing the base's table would affect the other files that share it.
        static sqlite3_io_methods methods;
        methods = *file->pMethods;
        s_baseSync = file->pMethods->xSync;
        // SQLite takes a plain function pointer, so the lambda can capture nothing; the count and
        // the base's sync are static members for that reason.
        methods.xSync = [](sqlite3_file* f, int syncFlags) {
            ++s_syncs;
            return s_baseSync(f, syncFlags);
        };
        file->pMethods = &methods;
        return rc;
    }

    sqlite3_vfs m_vfs{};
    static inline sqlite3_vfs* s_base = nullptr;
    static inline int (*s_baseSync)(sqlite3_file*, int) = nullptr;
    static inline int s_syncs = 0;
};

} // namespace

// A new store makes its tables without a sync of their own; every write a caller is answered for syncs.
TEST(DatabaseDurabilityTest, EachAnsweredWriteOfANewStoreSyncsItsLog) {
    vyn::test::TempRoot root;
    // Declared before the Database so that it is destroyed after it, once the store has let go of
    // the counted file system.
    LogSyncCounter counter;
    Database db;
    ASSERT_TRUE(db.initialize(root.filePath("hive")));
    // Not even the header of the new log: a first start waits for no sync of its own.
    EXPECT_EQ(LogSyncCounter::syncs(), 0);
    int synced = LogSyncCounter::syncs();
    for (const char* table : {Database::kForm, Database::kPost, Database::kSettings}) {
        EXPECT_FALSE(db.insert(QLatin1String(table), "k", Value::map({{"key", "k"}})));
        // Each write is measured against the count after the one before, so a single sync cannot
        // answer for two writes. In write-ahead mode SQLite syncs the log at a commit only with
        // synchronous at FULL or above; a weaker setting would fail here.
        EXPECT_GT(LogSyncCounter::syncs(), synced) << table;
        synced = LogSyncCounter::syncs();
    }
}
