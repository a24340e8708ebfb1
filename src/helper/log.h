#pragma once

#include <QString>

#include <memory>

namespace vyn {

/// Where log entries go. The runtime installs the recording sink (memory list and LOG table);
/// until then entries are printed.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    /// `type` is "info", "warning", "error" or "exception"; `caller` may be empty.
    virtual void record(const QString& type, const QString& message, const QString& caller) = 0;
};

/// The application log. Debug entries are not recorded in this build.
class Log {
public:
    static void debug(const QString& message, const QString& caller = {});
    static void info(const QString& message, const QString& caller = {});
    static void warning(const QString& message, const QString& caller = {});
    static void error(const QString& message, const QString& caller = {});
    static void exception(const QString& message, const QString& caller = {});

    /// Installs `sink` (null restores printing) and returns the previous one.
    static std::shared_ptr<ILogSink> setSink(std::shared_ptr<ILogSink> sink);
    static std::shared_ptr<ILogSink> sink();
};

} // namespace vyn
