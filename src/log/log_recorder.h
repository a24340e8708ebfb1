#pragma once

#include "data/data.h"
#include "helper/log.h"
#include "log/log_entry.h"

#include <QObject>

#include <deque>
#include <memory>
#include <vector>

namespace vyn {

class Database;

/// The recording sink of the application log: keeps the newest entries in memory (newest first, at
/// most `kCapacity`) and writes every entry to the LOG table, which keeps the newest `kCapacity` too. Writes
/// are gathered and committed once per turn of the event loop, so logging costs the caller only the memory
/// work.
class LogRecorder final : public ILogSink {
public:
    static constexpr qsizetype kCapacity = 5000;
    /// The longest message or caller an entry keeps; the rest is cut and counted. A failing source logs
    /// its answer's body, which a server may make megabytes long, once per attempt.
    static constexpr qsizetype kMaxTextLength = 4096;

    /// `db` is the store to write to; null means the program's store at the time of writing.
    explicit LogRecorder(Database* db = nullptr);
    ~LogRecorder() override;

    /// The program's recorder; `install` makes it the log's sink.
    static std::shared_ptr<LogRecorder> instance();
    static void install();

    void record(const QString& type, const QString& message, const QString& caller) override;

    const std::deque<LogEntry>& entries() const { return m_entries; }
    /// The in-memory entries as rows (each row the entry's record), newest first.
    Data data() const;
    template <typename Entries> static Data toData(const Entries& entries) {
        Data rows;
        for (const LogEntry& e : entries)
            rows.add(e.record());
        return rows;
    }

    /// Every LOG record, newest first.
    static std::vector<LogEntry> query(Database& db);
    /// Every LOG record, in the store's order.
    static std::vector<LogEntry> findAll(Database& db);
    static bool deleteAll(Database& db);

    /// Empties LOG and the memory list, then records "Logs cleared".
    void clear();
    /// Writes the entries not yet written, now.
    void flush();
    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }

private:
    Database& database() const;
    void schedule();

    Database* m_db;
    std::deque<LogEntry> m_entries;
    std::vector<LogEntry> m_pending; ///< entries not yet written, oldest first
    std::unique_ptr<QObject> m_context;
    bool m_scheduled = false;
    bool m_recording = false;
};

} // namespace vyn
