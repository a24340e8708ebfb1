#pragma once

#include "data/value.h"
#include "store/database.h"

#include <QString>

#include <optional>

namespace vyn {

/// One entry of the application log, and its LOG record.
class LogEntry final {
public:
    /// Missing parts take their defaults: a new key, type "error", the current time, an empty message.
    LogEntry(const QString& caller, const QString& message, const QString& type = {},
             std::optional<qint64> epoch = std::nullopt, const QString& key = {});

    const QString& key() const { return m_key; }
    const QString& type() const { return m_type; }
    const QString& message() const { return m_message; }
    /// No caller is a null text.
    const QString& caller() const { return m_caller; }
    qint64 epoch() const { return m_epoch; }
    /// The epoch in local time as "yyyy-MM-dd HH:mm:ss.SSS" (milliseconds after the point).
    QString date() const;

    /// The record: key, type, epoch, date, message, caller, in that order. Built once per entry.
    Value record() const;

    /// The entry a stored record describes; none when the value is not a map.
    static std::optional<LogEntry> fromRecord(const Value& record);

    bool insert(Database& db = Database::instance()) const;
    bool remove(Database& db = Database::instance()) const;

    static QString formatDate(qint64 epochMillis);

private:
    QString m_key;
    QString m_type;
    qint64 m_epoch = 0;
    QString m_message;
    QString m_caller;
    mutable Value m_record;
};

} // namespace vyn
