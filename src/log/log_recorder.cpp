#include "log/log_recorder.h"

#include "store/database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <exception>
#include <utility>

namespace vyn {

namespace {

void printCaught(const QString& type, const QString& message, const QString& caller) {
    QString level = type;
    if (!level.isEmpty())
        level[0] = level[0].toUpper();
    QString line = QStringLiteral("Catch - ") + level + QStringLiteral(": ") + message;
    if (!caller.isEmpty())
        line += QStringLiteral(" -> ") + caller;
    qWarning().noquote() << line;
}

QString bounded(const QString& text) {
    if (text.size() <= LogRecorder::kMaxTextLength)
        return text;
    qsizetype kept = LogRecorder::kMaxTextLength;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QStringLiteral("... (%1 more characters)").arg(text.size() - kept);
}

} // namespace

LogRecorder::LogRecorder(Database* db)
    : m_db(db)
    , m_context(std::make_unique<QObject>()) {}

LogRecorder::~LogRecorder() {
    // The program's recorder and store are both destroyed at exit, in no set order: the program's
    // recorder is flushed when the application quits instead.
    if (m_db)
        flush();
}

std::shared_ptr<LogRecorder> LogRecorder::instance() {
    static const auto recorder = std::make_shared<LogRecorder>();
    return recorder;
}

void LogRecorder::install() {
    Log::setSink(instance());
    // Installed again by each new shell: one flush at quit is enough.
    static bool flushesAtQuit = false;
    if (auto* app = QCoreApplication::instance(); app && !flushesAtQuit) {
        flushesAtQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, instance()->m_context.get(),
                         [] { instance()->flush(); });
    }
}

Database& LogRecorder::database() const {
    return m_db ? *m_db : Database::instance();
}

void LogRecorder::record(const QString& type, const QString& message, const QString& caller) {
    if (m_recording) {
        // Something that logging itself called wanted to log: print it rather than loop.
        printCaught(type, message, caller);
        return;
    }
    m_recording = true;
    try {
        LogEntry entry(bounded(caller), bounded(message), type);
        if (qsizetype(m_entries.size()) >= kCapacity)
            m_entries.pop_back();
        // The record (with its formatted date) is made when the batch is written, off the caller's path.
        m_pending.push_back(entry);
        m_entries.push_front(std::move(entry));
        schedule();
    } catch (const std::exception&) {
        printCaught(type, message, caller);
    }
    m_recording = false;
}

void LogRecorder::schedule() {
    if (m_scheduled)
        return;
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    m_scheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void LogRecorder::flush() {
    m_scheduled = false;
    if (m_pending.empty())
        return;
    const std::vector<LogEntry> pending = std::exchange(m_pending, {});
    Database& db = database();
    if (db.state() != Database::State::Open)
        return; // before the store opens, entries live in memory only
    // Written oldest first, so that the store's order is the order of the calls.
    std::vector<std::pair<QString, Value>> batch;
    batch.reserve(pending.size());
    for (const LogEntry& e : pending)
        batch.emplace_back(e.key(), e.record());
    // The table keeps what the memory list keeps: a failing call repeated every millisecond would
    // otherwise fill the disk long before the cleaner's day is over.
    if (const StoreResult failed = db.insertQuietly(QLatin1String(Database::kLog), batch, kCapacity))
        qWarning().noquote() << "Log entries could not be written to the store:" << failed->text;
}

Data LogRecorder::data() const {
    return toData(m_entries);
}

std::vector<LogEntry> LogRecorder::query(Database& db) {
    std::vector<LogEntry> out;
    for (const Value& record : db.query(QLatin1String(Database::kLog), {}, QStringLiteral("epoch")))
        if (auto e = LogEntry::fromRecord(record))
            out.push_back(std::move(*e));
    return out;
}

std::vector<LogEntry> LogRecorder::findAll(Database& db) {
    std::vector<LogEntry> out;
    for (const Value& pair : db.findAll(QLatin1String(Database::kLog)))
        for (const auto& [key, record] : pair.asMap())
            if (auto e = LogEntry::fromRecord(record))
                out.push_back(std::move(*e));
    return out;
}

bool LogRecorder::deleteAll(Database& db) {
    return !db.deleteAll(QLatin1String(Database::kLog));
}

void LogRecorder::clear() {
    m_pending.clear();
    deleteAll(database());
    m_entries.clear();
    record(QStringLiteral("info"), QStringLiteral("Logs cleared"), {});
}

} // namespace vyn
