/*
 * Writes log entries out as an HTML table or as CSV and hands the bytes to a saver. An export
 * picks its entries from the recorder's memory or from the database, converts them, adds the
 * matching file extension and passes both on. The saver is process-wide state: when one is
 * installed it receives the file, otherwise the platform's save function does.
 */
#include "log/log_export.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "log/log_recorder.h"
#include "platform/platform.h"
#include "store/database.h"

#include <QDateTime>

#include <exception>

namespace vyn {

namespace {

// A static inside the function is created on first use, so a saver can be installed even while
// other globals are still being initialised.
LogExport::Saver& installedSaver() {
    static LogExport::Saver saver;
    return saver;
}

// Types are compared exactly and with case, so "Error" would come out black like an unknown type.
QString colourOf(const QString& type) {
    if (type == QLatin1String("debug"))
        return QStringLiteral("#006400");
    if (type == QLatin1String("warning"))
        return QStringLiteral("#DAA520");
    if (type == QLatin1String("error") || type == QLatin1String("exception"))
        return QStringLiteral("#FF0000");
    return QStringLiteral("black");
}

QString escaped(QString text) {
    return text.replace(QLatin1Char('<'), QStringLiteral(" &lt;"))
        .replace(QLatin1Char('>'), QStringLiteral(" &gt;"));
}

} // namespace

// A standard exception is logged and not passed on; the caller then gets the markup built up to
// that point.
QString LogExport::toHtml(const std::vector<LogEntry>& entries) {
    QString html;
    try {
        html +=
            QStringLiteral("<html><head><style> table, th, td { padding: 15px; border: 1px solid black; "
                           "border-collapse: collapse;} </style></head><table border=\"1\"><tr><td>Date</td>"
                           "<td>Type</td><td>Message</td><td>Caller</td></tr>");
        for (const LogEntry& entry : entries) {
            html += QStringLiteral("<tr style=\"color:") + colourOf(entry.type()) + QStringLiteral("\">");
            html += QStringLiteral("<td>") + entry.date() + QStringLiteral("</td>");
            html += QStringLiteral("<td>") + entry.type() + QStringLiteral("</td>");
            html += QStringLiteral("<td>") + escaped(entry.message()) + QStringLiteral("</td>");
            html += QStringLiteral("<td>") + escaped(entry.caller()) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table></html>");
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Log.toHtml"));
    }
    return html;
}

// The time has no colons because some file systems reject them in names. It stops at seconds, so
// two exports within the same second get the same name.
QString LogExport::fileName(qint64 epochMillis) {
    return QStringLiteral("log-") + QDateTime::fromMSecsSinceEpoch(epochMillis)
                                        .toLocalTime()
                                        .toString(QStringLiteral("yyyy-MM-dd HHmmss"));
}

void LogExport::setSaver(Saver saver) {
    installedSaver() = std::move(saver);
}

QCoro::Task<bool> LogExport::exportLog(QString format, bool withHistory) {
    co_return co_await exportLog(std::move(format), withHistory, *LogRecorder::instance(),
                                 Database::instance());
}

// The format is taken by value so that the coroutine owns its text, but the recorder and the
// database are references and must outlive the task.
QCoro::Task<bool> LogExport::exportLog(QString format, bool withHistory, LogRecorder& recorder,
                                       Database& db) {
    std::vector<LogEntry> entries;
    if (withHistory) {
        // Entries logged this turn are not in the table yet.
        recorder.flush();
        entries = LogRecorder::query(db);
    } else {
        entries.assign(recorder.entries().begin(), recorder.entries().end());
    }
    QString name = fileName(Clock::instance().nowMillis());
    QString text;
    // Spaces around the format and its case do not matter, so " Excel " selects CSV. Every other
    // value, including an empty one, gives HTML.
    if (format.trimmed().toLower() == QLatin1String("excel")) {
        text = LogRecorder::toData(entries).toCsv();
        name += QStringLiteral(".csv");
    } else {
        text = toHtml(entries);
        name += QStringLiteral(".html");
    }
    const QByteArray bytes = text.toUtf8();
    // An empty saver tests false, so installing one brings back the platform's save function.
    if (const Saver& saver = installedSaver())
        saver(bytes, name);
    else
        Platform::fileSaveAs(bytes, name);
    co_return true;
}

} // namespace vyn
