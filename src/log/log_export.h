#pragma once

#include "log/log_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace vyn {

class Database;
class LogRecorder;

/// The log as a file the user keeps: an HTML page, or CSV for "excel", handed to the platform's
/// save-as service.
class LogExport final {
public:
    /// Saves `bytes` under the chosen name (the platform's save-as).
    using Saver = std::function<void(const QByteArray& bytes, const QString& name)>;

    /// Writes the entries (the LOG table's when `withHistory`, else the recorder's memory list) as
    /// HTML, or as CSV when the trimmed format is "excel" in any case, and saves them as
    /// "log-<local time>.html" or ".csv". Always true.
    static QCoro::Task<bool> exportLog(QString format = QStringLiteral("html"), bool withHistory = false);
    static QCoro::Task<bool> exportLog(QString format, bool withHistory, LogRecorder& recorder, Database& db);

    /// The HTML page of the entries, a coloured table row per entry in the list's order.
    static QString toHtml(const std::vector<LogEntry>& entries);
    /// "log-" and the local time of `epochMillis` as "yyyy-MM-dd HHmmss".
    static QString fileName(qint64 epochMillis);

    /// Installs the save-as service (empty restores `Platform::fileSaveAs`).
    static void setSaver(Saver saver);
};

} // namespace vyn
