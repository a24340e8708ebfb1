/*
 * Exports recorded log entries as CSV or HTML and checks the file name, the text and which entries
 * are included. The fixture installs a saver that keeps each name and text in a list, so the tests
 * read the output from memory. Entries come from the recorder's list or, when history is asked
 * for, from the database, which is set up before anything is recorded.
 */
#include "log/log_export.h"
#include "log/log_recorder.h"
#include "store/database.h"
#include "support/fake_clock.h"
#include "support/temp_root.h"
#include "support/case_names.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

class LogExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.initialize(m_root.filePath("hive")));
        // The saver is shared by the whole process and holds a pointer to this fixture, so
        // TearDown has to clear it before the fixture is destroyed.
        LogExport::setSaver([this](const QByteArray& bytes, const QString& name) {
            saved.append({name, QString::fromUtf8(bytes)});
        });
    }
    void TearDown() override { LogExport::setSaver({}); }

    void exportLog(const QString& format, bool withHistory) {
        bool done = false;
        // The lambda captures nothing and takes everything as parameters. A coroutine copies its
        // parameters into its own frame, while captures would stay in the temporary lambda, which
        // is gone after this statement.
        [](LogExportTest* self, QString f, bool h, bool& flag) -> QCoro::Task<> {
            // An ASSERT would not compile here, because it contains a plain return, which a
            // coroutine does not allow.
            EXPECT_TRUE(co_await LogExport::exportLog(f, h, self->m_log, self->m_db));
            flag = true;
        }(this, format, withHistory, done);
        // The call above also returns when the coroutine is suspended. The flag proves that the
        // export ran to its end, so callers can read the list at once.
        ASSERT_TRUE(done);
    }

    struct Saved {
        QString name, text;
    };
    vyn::test::FakeClock clock;
    vyn::test::TempRoot m_root;
    Database m_db;
    // Keeps the address of m_db, so it is declared after it and destroyed before it.
    LogRecorder m_log{&m_db};
    QList<Saved> saved;
};

struct FormatCase {
    const char* format;
    const char* extension;
};
class LogExportFormatTest : public LogExportTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LogExportFormatTest, ExcelInAnyCaseWritesCsvAnythingElseHtml) {
    m_log.record("info", "hello", "Here");
    // What a server said, logged: a spreadsheet must not run it.
    m_log.record("error", "=HYPERLINK(\"http://x\",\"y\")", "-Here");
    exportLog(QString::fromLatin1(GetParam().format), false);
    ASSERT_EQ(saved.size(), 1);
    // Matches only while the fake clock reads the same here as during the export.
    const QString expected = LogExport::fileName(clock.nowMillis()) + QLatin1String(GetParam().extension);
    EXPECT_EQ(saved[0].name, expected);
    EXPECT_TRUE(saved[0].name.startsWith("log-"));
    if (QLatin1String(GetParam().extension) == QLatin1String(".csv")) {
        EXPECT_TRUE(saved[0].text.startsWith("key,type,epoch,date,message,caller\r\n"))
            << saved[0].text.toStdString();
        // An apostrophe goes in front of text that starts with = or -. The message also contains
        // quotes and a comma, so it is quoted and its quotes are doubled; the caller needs no
        // quotes.
        EXPECT_TRUE(saved[0].text.contains(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'-Here\r\n"))
            << saved[0].text.toStdString();
    } else
        EXPECT_TRUE(saved[0].text.startsWith("<html><head>"));
}

// Case and surrounding blanks do not matter for excel. Unknown and empty formats fall back to HTML
// and are not refused.
INSTANTIATE_TEST_SUITE_P(Formats, LogExportFormatTest,
                         ::testing::Values(FormatCase{"excel", ".csv"}, FormatCase{"  ExCeL ", ".csv"},
                                           FormatCase{"pdf", ".html"}, FormatCase{"html", ".html"},
                                           FormatCase{"", ".html"}),
                         ::vyn::test::CaseNames());

TEST_F(LogExportTest, FileNameIsTheLocalTimeWithoutSeparatorsInTheTime) {
    // Built as local time and turned into milliseconds, so the expected name is the same in any
    // time zone.
    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(LogExport::fileName(local.toMSecsSinceEpoch()), "log-2026-03-04 050607");
}

TEST_F(LogExportTest, HtmlRowsAreColouredByTypeAndMarkupInTextIsDefused) {
    // The arguments are caller, message, type, time and key. All entries share one time, so a
    // single date string serves for every row below.
    std::vector<LogEntry> entries{
        LogEntry("A<b>", "x<b>y", "warning", 1000, "k1"), LogEntry({}, "plain", "error", 1000, "k2"),
        LogEntry({}, "x", "exception", 1000, "k3"), LogEntry({}, "x", "info", 1000, "k4"),
        LogEntry({}, "x", "debug", 1000, "k5")};
    const QString html = LogExport::toHtml(entries);
    const QString date = entries[0].date();
    EXPECT_TRUE(html.startsWith(
        "<html><head><style> table, th, td { padding: 15px; border: 1px solid black; border-collapse: "
        "collapse;} </style></head><table border=\"1\"><tr><td>Date</td><td>Type</td><td>Message</td>"
        "<td>Caller</td></tr>"));
    // The escaping adds a blank before the closing bracket, so <b> comes out as &lt;b &gt;.
    EXPECT_TRUE(html.contains("<tr style=\"color:#DAA520\"><td>" + date +
                              "</td><td>warning</td><td>x &lt;b &gt;y</td><td>A &lt;b &gt;</td></tr>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<tr style=\"color:#FF0000\"><td>" + date +
                              "</td><td>error</td><td>plain</td><td></td></tr>"));
    EXPECT_TRUE(html.contains("<tr style=\"color:#FF0000\"><td>" + date + "</td><td>exception</td>"));
    EXPECT_TRUE(html.contains("<tr style=\"color:black\"><td>" + date + "</td><td>info</td>"));
    EXPECT_TRUE(html.contains("<tr style=\"color:#006400\"><td>" + date + "</td><td>debug</td>"));
    EXPECT_TRUE(html.endsWith("</table></html>"));
    EXPECT_FALSE(html.contains("<b>"));
}

TEST_F(LogExportTest, WithoutHistoryTheMemoryListWithHistoryEveryRecord) {
    // Written straight to the database, so the recorder's list never contains it.
    ASSERT_TRUE(LogEntry({}, "from an earlier run", "info", clock.nowMillis() - 5000, "old").insert(m_db));
    for (int i = 0; i < LogRecorder::kCapacity + 2; ++i)
        m_log.record("info", QString::number(i), {});
    exportLog("html", false);
    exportLog("html", true);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].text.count("<tr style="), LogRecorder::kCapacity);
    EXPECT_FALSE(saved[0].text.contains("from an earlier run"));
    // History has the kCapacity + 2 records of the loop plus the earlier one. The two that no
    // longer fitted in memory are still stored.
    EXPECT_EQ(saved[1].text.count("<tr style="), LogRecorder::kCapacity + 3);
    EXPECT_TRUE(saved[1].text.contains("from an earlier run"));
}

} // namespace
