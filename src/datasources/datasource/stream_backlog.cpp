/*
 * Gathers stream messages into batches paced by a single-shot timer, and logs how many were
 * dropped. `add` queues a message, drops the oldest past the byte bound and arms the timer;
 * `flush`, run by the timer or a caller, empties the queue and publishes it.
 */
#include "datasources/datasource/stream_backlog.h"

#include "helper/log.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vyn {

DropLog::DropLog(QString caller, QString prefix)
    : m_caller(std::move(caller))
    , m_prefix(std::move(prefix)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { write(); });
}

void DropLog::add(qint64 count) {
    if (count <= 0)
        return;
    m_pending += count;
    m_total += count;
    // With 300 ms gone since the last line, the timer gets the remaining 700; drops until then
    // only raise `m_pending`.
    if (!m_sinceLine.isValid() || m_sinceLine.elapsed() >= kIntervalMs)
        write();
    else if (!m_timer.isActive())
        m_timer.start(int(kIntervalMs - m_sinceLine.elapsed()));
}

void DropLog::write() {
    if (m_pending <= 0)
        return;
    Log::warning(m_prefix + QString::number(m_pending) +
                     QStringLiteral(" messages dropped: they came faster than the page could take them"),
                 m_caller);
    m_pending = 0;
    m_sinceLine.start();
}

StreamBacklog::StreamBacklog(Publish publish, QString caller, QString prefix, qsizetype maxBytes)
    : m_publish(std::move(publish))
    , m_maxBytes(maxBytes)
    , m_dropLog(std::move(caller), std::move(prefix)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { flush(); });
}

qsizetype StreamBacklog::sizeOf(const StreamMessage& message) {
    return (message.text.size() + message.topic.size()) * qsizetype(sizeof(QChar));
}

void StreamBacklog::add(StreamMessage message) {
    m_bytes += sizeOf(message);
    m_messages.push_back(std::move(message));
    m_dropLog.add(dropOldestPast(m_messages, m_bytes, m_maxBytes, &StreamBacklog::sizeOf));
    m_peakBytes = std::max(m_peakBytes, m_bytes);
    // An armed timer is left alone, since restarting it would let a steady stream put off its
    // publication.
    if (m_timer.isActive())
        return;
    // A quiet stream publishes at once, a busy one once a frame.
    const qint64 since = m_sincePublish.isValid() ? m_sincePublish.elapsed() : qint64(kFrameMs);
    // 5 ms after a publication the wait is 11 ms; after 16 or more it is 0, which still passes
    // through the event loop.
    m_timer.start(int(kFrameMs - std::min<qint64>(since, kFrameMs)));
}

void StreamBacklog::flush() {
    m_timer.stop();
    if (m_messages.empty())
        return;
    std::vector<StreamMessage> batch(std::make_move_iterator(m_messages.begin()),
                                     std::make_move_iterator(m_messages.end()));
    // The queue and byte count are reset before publishing, so a message added during `m_publish`
    // starts a new batch.
    m_messages.clear();
    m_bytes = 0;
    m_sincePublish.start();
    // Last: the publication may run on into work that outlives this call.
    m_publish(std::move(batch));
}

} // namespace vyn
