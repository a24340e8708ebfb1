/*
 * Routes log entries to one installed sink or, while there is none, to Qt's message output. The
 * sink sits in a single process-wide slot, which setSink() swaps and write() looks up anew for
 * each entry. Debug entries are dropped before they get that far.
 */
#include "helper/log.h"

#include <QDebug>

namespace vyn {

namespace {

std::shared_ptr<ILogSink>& currentSink()
{
    static std::shared_ptr<ILogSink> sink;
    return sink;
}

void write(const char* type, const QString& message, const QString& caller)
{
    const QString t = QString::fromLatin1(type);
    // The local copy of the pointer shares ownership, so a sink replaced during record() lives
    // until that call is over.
    if (auto sink = currentSink()) {
        sink->record(t, message, caller);
        return;
    }
    if (caller.isEmpty())
        qInfo().noquote() << t << message;
    else
        qInfo().noquote() << t << message << "->" << caller;
}

} // namespace

void Log::debug(const QString&, const QString&) {}
void Log::info(const QString& message, const QString& caller) { write("info", message, caller); }
void Log::warning(const QString& message, const QString& caller) { write("warning", message, caller); }
void Log::error(const QString& message, const QString& caller) { write("error", message, caller); }
void Log::exception(const QString& message, const QString& caller) { write("exception", message, caller); }

std::shared_ptr<ILogSink> Log::setSink(std::shared_ptr<ILogSink> sink)
{
    std::swap(currentSink(), sink);
    return sink;
}

std::shared_ptr<ILogSink> Log::sink()
{
    return currentSink();
}

} // namespace vyn
