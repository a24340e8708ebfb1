#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

/// One event of an event stream; each field is none until a line of the event sets it.
struct SseEvent {
    std::optional<QString> id;
    /// The event's name.
    std::optional<QString> event;
    std::optional<QString> data;

    bool operator==(const SseEvent&) const = default;
};

/// Turns the bytes of a text/event-stream answer into events, chunk by chunk: a line, and a UTF-8
/// character, may be split anywhere between two chunks. A byte-order mark that opens the stream is
/// skipped. Lines end at "\n", "\r\n" or "\r"; a blank line
/// ends the current event; "event", "data" (one line each, joined by line feeds) and "id" set its
/// fields; a line starting with ":" is a comment; other fields are ignored. An event not ended by a
/// blank line when the input stops is never emitted.
class SseTransformer {
public:
    using Emit = std::function<void(SseEvent&&)>;

    /// The most data one event may gather.
    static constexpr qsizetype kMaxEventBytes = 16 * 1024 * 1024;
    /// The longest line held while its end has not arrived: one data line may carry a whole event, as
    /// servers send a JSON payload on a single line; the rest leaves room for the field's name.
    static constexpr qsizetype kMaxLineBytes = kMaxEventBytes + 64;

    /// Parses `bytes`, calling `deliver` for every event they complete. Once a limit is passed it stops:
    /// the rest of this and every later chunk is ignored, and `error` says which limit.
    bool add(QByteArrayView bytes, const Emit& deliver);
    /// The reason parsing stopped, or none.
    const std::optional<QString>& error() const { return m_error; }

private:
    bool parse(QByteArrayView bytes, const Emit& deliver);
    void line(QByteArrayView text, const Emit& deliver);
    void dispatch(const Emit& deliver);
    void fail(const QString& reason);

    /// The start of a line whose end has not arrived yet.
    QByteArray m_pending;
    /// A "\r" ended the last chunk: a "\n" opening the next one belongs to it.
    bool m_afterCr = false;
    std::optional<QByteArray> m_id;
    std::optional<QByteArray> m_event;
    std::optional<QByteArray> m_data;
    std::optional<QString> m_error;
    /// Nothing but the start of a byte-order mark came so far.
    bool m_atStart = true;
    qsizetype m_bomBytes = 0;
};

} // namespace vyn
