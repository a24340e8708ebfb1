/*
 * Builds log entries, turns them into database records and reads them back. The constructor fills
 * in missing parts, and fromRecord relies on this by passing null texts for fields it cannot use.
 * Storing goes through record, which caches its value, while removal needs just the key.
 */
#include "log/log_entry.h"

#include "helper/clock.h"
#include "helper/s.h"

#include <QDateTime>

namespace vyn {

namespace {

// A missing field and one that is not text both give a null text.
QString textField(const ValueMap& map, const QString& name) {
    const Value v = map.value(name);
    return v.isText() ? v.toText() : QString();
}

} // namespace

LogEntry::LogEntry(const QString& caller, const QString& message, const QString& type,
                   std::optional<qint64> epoch, const QString& key)
    : m_key(key.isEmpty() ? S::newId() : key)
    , m_type(type.isEmpty() ? QStringLiteral("error") : type)
    , m_epoch(epoch ? *epoch : Clock::instance().nowMillis())
    , m_message(message.isNull() ? QString(QLatin1String("")) : message)
    , m_caller(caller) {}

QString LogEntry::formatDate(qint64 epochMillis) {
    return QDateTime::fromMSecsSinceEpoch(epochMillis).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString LogEntry::date() const {
    return formatDate(m_epoch);
}

Value LogEntry::record() const {
    // Caching is sound because the entry has no setters that could change the fields afterwards.
    if (m_record.isNone())
        m_record = Value::map({{QStringLiteral("key"), m_key},
                               {QStringLiteral("type"), m_type},
                               {QStringLiteral("epoch"), m_epoch},
                               {QStringLiteral("date"), date()},
                               {QStringLiteral("message"), m_message},
                               {QStringLiteral("caller"), m_caller.isNull() ? Value() : Value(m_caller)}});
    return m_record;
}

std::optional<LogEntry> LogEntry::fromRecord(const Value& record) {
    if (!record.isMap())
        return std::nullopt;
    const ValueMap& m = record.asMap();
    const Value caller = m.value(QStringLiteral("caller"));
    // A record without a usable key gets a new one, so the entry then no longer matches the stored
    // row's key.
    return LogEntry(caller.isText() ? caller.toText() : QString(), textField(m, QStringLiteral("message")),
                    textField(m, QStringLiteral("type")), S::mapInt(record, QStringLiteral("epoch")),
                    textField(m, QStringLiteral("key")));
}

bool LogEntry::insert(Database& db) const {
    return !db.insert(QLatin1String(Database::kLog), m_key, record());
}

bool LogEntry::remove(Database& db) const {
    return !db.remove(QLatin1String(Database::kLog), m_key);
}

} // namespace vyn
