#pragma once

#include "helper/log.h"

#include <QStringList>

namespace vyn::test {

// Keeps what was logged as "type: message", for tests that look for a log line.
class LogCounter final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString&) override {
        entries.append(type + QStringLiteral(": ") + message);
    }
    QStringList entries;
};

} // namespace vyn::test
