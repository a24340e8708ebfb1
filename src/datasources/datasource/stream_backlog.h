#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace vyn {

/// Drops the oldest messages of `queue` while the newer ones alone hold more than `maxBytes` of the
/// `bytes` it holds, and answers how many went. What waits stays within the bound and one message: a
/// fast stream loses its oldest, but a large message is not lost only because another follows it.
template <class Queue, class SizeOf>
qint64 dropOldestPast(Queue& queue, qsizetype& bytes, qsizetype maxBytes, SizeOf sizeOf) {
    qint64 dropped = 0;
    while (queue.size() > 1 && bytes - qsizetype(sizeOf(queue.front())) > maxBytes) {
        bytes -= qsizetype(sizeOf(queue.front()));
        queue.pop_front();
        ++dropped;
    }
    return dropped;
}

/// One message of a stream, waiting to be published.
struct StreamMessage {
    QString text;
    /// The topic it came on, for streams that have topics.
    QString topic;
};

/// Counts the messages a stream dropped and logs the count as a warning, at most once a second: the
/// first drop at once, those that follow when their second is up.
class DropLog final {
public:
    static constexpr int kIntervalMs = 1000;

    /// `caller` tags the lines; `prefix` starts them ("SOCKET:: ").
    DropLog(QString caller, QString prefix);
    DropLog(const DropLog&) = delete;
    DropLog& operator=(const DropLog&) = delete;

    void add(qint64 count);
    /// Messages dropped since it was made.
    qint64 total() const { return m_total; }

private:
    void write();

    QString m_caller;
    QString m_prefix;
    qint64 m_pending = 0;
    qint64 m_total = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceLine;
};

/// What a stream received since its source last published. However fast a server sends, the source
/// publishes at most once a frame, and what waits is bounded in bytes: the oldest messages make room
/// for new ones (see `dropOldestPast`), and how many went is logged.
class StreamBacklog final {
public:
    /// Bytes of text that may wait.
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
    /// The shortest time between two publications.
    static constexpr int kFrameMs = 16;

    /// Called with the messages of one frame, oldest first; never with an empty batch. It must not
    /// destroy the backlog.
    using Publish = std::function<void(std::vector<StreamMessage> batch)>;

    /// `caller` and `prefix` as for `DropLog`.
    StreamBacklog(Publish publish, QString caller, QString prefix, qsizetype maxBytes = kMaxBytes);
    StreamBacklog(const StreamBacklog&) = delete;
    StreamBacklog& operator=(const StreamBacklog&) = delete;

    void add(StreamMessage message);
    /// Publishes what waits now (before a result that must follow it).
    void flush();

    qsizetype bytes() const { return m_bytes; }
    qsizetype size() const { return qsizetype(m_messages.size()); }
    /// Messages dropped since the backlog was made.
    qint64 droppedTotal() const { return m_dropLog.total(); }
    /// The most bytes that ever waited.
    qsizetype peakBytes() const { return m_peakBytes; }

    /// The bytes a message holds while it waits.
    static qsizetype sizeOf(const StreamMessage& message);

private:
    Publish m_publish;
    qsizetype m_maxBytes;
    std::deque<StreamMessage> m_messages;
    qsizetype m_bytes = 0;
    qsizetype m_peakBytes = 0;
    DropLog m_dropLog;
    QTimer m_timer;
    QElapsedTimer m_sincePublish;
};

} // namespace vyn
