// The LOG source publishes the log's entries, newest first, and lets event strings write to, export
// and clear the log.

#include "datasources/data_source_fixture.h"

#include "datasources/log/log_model.h"
#include "log/log_recorder.h"

namespace vyn {
namespace {

// Installs a LogRecorder as the sink of the global Log, so what a test logs and what the source
// writes land in one recorder. Tests then compare two views of it: the recorder's entries, which
// change at once, and the source's rows, which stay as they were until the source publishes again.
class LogModelTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        recorder = std::make_shared<LogRecorder>(&Database::instance());
        Log::setSink(recorder);
    }

    // Runs a method by name, as an event string would, and waits for its answer. The arguments
    // travel as one list value, so a call without any passes an empty list and not a null.
    Value call(DataSourceModel* source, const QString& method, ValueList arguments = {}) {
        return run(source->execute(QStringLiteral("test"), method, Value::list(std::move(arguments))));
    }

    // The same recorder that Log writes to, kept here so that tests can read entries() without
    // going through a source.
    std::shared_ptr<LogRecorder> recorder;
};

TEST_F(LogModelTest, StartPublishesTheEntriesNewestFirst) {
    auto* source = build<LogModel>(QStringLiteral(R"x(<LOG id="log"><DATA id="copy"/></LOG>)x"));
    ASSERT_TRUE(source);
    Log::info(QStringLiteral("one"));
    Log::warning(QStringLiteral("two"));
    Log::error(QStringLiteral("three"));
    EXPECT_TRUE(run(source->start()));
    settle();
    // column() joins one field of the rows with commas in row order, so this checks the order as
    // well as the content.
    EXPECT_EQ(column(source->rows(), QStringLiteral("message")), QStringLiteral("three,two,one"));
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Ok"));
    EXPECT_FALSE(source->statuscode());
    // The nested DATA element is a source of its own and receives the parent's rows.
    auto* copy = dynamic_cast<DataSourceModel*>(source->datasources().front().get());
    EXPECT_EQ(column(copy->rows(), QStringLiteral("message")), QStringLiteral("three,two,one"));
}

TEST_F(LogModelTest, WriteAddsAnInfoEntryUnderTheSourcesId) {
    auto* source = build<LogModel>(QStringLiteral(R"x(<LOG id="log"/>)x"));
    // Taken after the build, so entries logged while the source was made do not count.
    const auto before = recorder->entries().size();
    EXPECT_EQ(call(source, QStringLiteral("write")), Value(true));
    // A write without a message answers true but adds no entry.
    EXPECT_EQ(recorder->entries().size(), before);
    // The method name is trimmed and its case ignored, so " Write " is the same call as "write".
    EXPECT_EQ(call(source, QStringLiteral(" Write "), {Value(QStringLiteral("saved"))}), Value(true));
    ASSERT_EQ(recorder->entries().size(), before + 1);
    // The newest entry stands at the front, so this is the one just written.
    const ValueMap& entry = recorder->entries().front().record().asMap();
    EXPECT_EQ(entry.value(QStringLiteral("message")), Value(QStringLiteral("saved")));
    EXPECT_EQ(entry.value(QStringLiteral("caller")), Value(QStringLiteral("log")));
    EXPECT_EQ(entry.value(QStringLiteral("type")), Value(QStringLiteral("info")));
}

TEST_F(LogModelTest, ExportHandsTheFormatAndHistoryFlagOn) {
    auto* source = build<LogModel>(QStringLiteral(R"x(<LOG id="log"/>)x"));
    call(source, QStringLiteral("export"));
    call(source, QStringLiteral("export"), {Value(QStringLiteral(" Excel ")), Value(QStringLiteral("true"))});
    // Without arguments the format is html and the history is left out. " Excel " is trimmed and
    // lowered to "excel", and a true second argument adds the history.
    EXPECT_EQ(services.exports, (QStringList{QStringLiteral("html"), QStringLiteral("excel+history")}));
}

TEST_F(LogModelTest, ClearEmptiesTheLogButLeavesTheRowsShown) {
    auto* source = build<LogModel>(QStringLiteral(R"x(<LOG id="log"/>)x"));
    Log::info(QStringLiteral("one"));
    Log::info(QStringLiteral("two"));
    run(source->start());
    EXPECT_EQ(call(source, QStringLiteral("clear")), Value(true));
    EXPECT_EQ(recorder->entries().size(), 1u) << "only the entry saying the log was cleared";
    // The rows are what start() published before the clear, so both messages still show.
    EXPECT_EQ(column(source->rows(), QStringLiteral("message")), QStringLiteral("two,one"));
    // Publishing again reads the log anew, which by now holds just the entry about the clearing.
    call(source, QStringLiteral("fire"));
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("message")), QStringLiteral("Logs cleared"));
}

TEST_F(LogModelTest, TheSystemsLogSourceIsMadeByItsId) {
    const auto p = page({});
    // The caller owns what create() returns and source merely points into it, so made has to
    // outlive every use of source.
    const auto made = LogModel::create(p.get(), QStringLiteral("LOG"));
    auto* source = dynamic_cast<LogModel*>(made.get());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->id(), QStringLiteral("LOG"));
    // Making the source also registers it in the page's scope under its id, where bindings look it
    // up.
    EXPECT_EQ(p->scope()->getDataSource(QStringLiteral("LOG")), source);
    Log::info(QStringLiteral("one"));
    EXPECT_TRUE(run(source->start()));
    EXPECT_EQ(column(source->rows(), QStringLiteral("message")), QStringLiteral("one"));
    // The page did not build this source from its markup, so the test disposes of it by hand.
    made->dispose();
}

TEST_F(LogModelTest, ATransformOfTheRowsLeavesTheLogItselfAsItWas) {
    const auto p =
        page(QStringLiteral(R"x(<LOG id="shown"><CALC operation="eval" source="'hidden'" target="message"/>
        <CALC operation="count" source="type" target="n"/></LOG><LOG id="plain"/>)x"));
    // Both sources read the same recorder. The first one's CALC elements overwrite message in each
    // row and add n, the row count, so a change that reached the shared entries would show up in
    // the second.
    auto* shown = sourceOf<LogModel>(p, QStringLiteral("shown"));
    auto* plain = sourceOf<LogModel>(p, QStringLiteral("plain"));
    ASSERT_TRUE(shown && plain);
    Log::info(QStringLiteral("one"));
    Log::warning(QStringLiteral("two"));
    // Shown before the entries are written to the store, as a page does when it starts.
    EXPECT_TRUE(run(shown->start()));
    EXPECT_EQ(column(shown->rows(), QStringLiteral("message")), QStringLiteral("hidden,hidden"));
    EXPECT_EQ(column(shown->rows(), QStringLiteral("n")), QStringLiteral("2,2"));

    EXPECT_TRUE(run(plain->start()));
    EXPECT_EQ(column(plain->rows(), QStringLiteral("message")), QStringLiteral("two,one"));
    // Two rows without an n join to a lone comma, which tells them from no rows at all, an empty
    // string.
    EXPECT_EQ(column(plain->rows(), QStringLiteral("n")), QStringLiteral(","));
    ASSERT_EQ(recorder->entries().size(), 2u);
    EXPECT_EQ(recorder->entries().front().record().asMap().value(QStringLiteral("message")),
              Value(QStringLiteral("two")));
    // Flushing writes the waiting entries to the database, so the query below shows whether the
    // transform leaked into what is stored.
    recorder->flush();
    QStringList stored;
    for (const LogEntry& entry : LogRecorder::query(Database::instance()))
        stored.append(entry.message());
    // Sorted, so the check does not depend on the order in which the query returns the entries.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(LogModelTest, ADisabledSourcePublishesNothing) {
    auto* source = build<LogModel>(QStringLiteral(R"x(<LOG id="log" enabled="false"/>)x"));
    Log::info(QStringLiteral("one"));
    EXPECT_FALSE(run(source->start()));
    // The rows are unset, which is not the same as an empty list.
    EXPECT_FALSE(source->rows());
}

} // namespace
} // namespace vyn
