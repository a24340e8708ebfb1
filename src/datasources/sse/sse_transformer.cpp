/*
 * Cuts a byte stream into lines and gathers their fields into events. Each chunk passes from
 * `add`, which strips a byte-order mark, to `parse`, which finds the lines; `line` stores one
 * field, and a blank line makes `dispatch` deliver the event. Whatever is unfinished at the end of
 * a chunk waits in the members for the next one, so chunks must be added in order. Fields stay raw
 * bytes until dispatch, so a character split between chunks is decoded whole. After `fail`, every
 * further `add` returns false.
 */
#include "datasources/sse/sse_transformer.h"

#include <cstring>

namespace vyn {

namespace {

/// The first "\n" or "\r" from `p` on, or `end`.
const char* lineEnd(const char* p, const char* end) {
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

bool is(QByteArrayView field, const char* name) {
    return field == QByteArrayView(name);
}

} // namespace

bool SseTransformer::add(QByteArrayView bytes, const Emit& deliver) {
    if (m_error)
        return false;
    if (m_atStart) {
        // A byte-order mark may open the stream, itself split between chunks: it is not text.
        static constexpr char kBom[] = "\xEF\xBB\xBF";
        qsizetype at = 0;
        // With the chunks EF BB and BF 64, the first call counts two mark bytes and returns; the
        // second counts the third and passes on only 64.
        while (m_bomBytes < 3 && at < bytes.size() && bytes[at] == kBom[m_bomBytes]) {
            ++m_bomBytes;
            ++at;
        }
        // Still undecided: every byte so far belongs to the mark, or the chunk was empty.
        if (m_bomBytes < 3 && at == bytes.size())
            return true;
        m_atStart = false;
        // Bytes that only began like a mark are text after all.
        if (m_bomBytes < 3 && m_bomBytes > 0 && !parse(QByteArrayView(kBom, m_bomBytes), deliver))
            return false;
        bytes = bytes.sliced(at);
    }
    return parse(bytes, deliver);
}

bool SseTransformer::parse(QByteArrayView bytes, const Emit& deliver) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The `p < end` test keeps the flag across an empty chunk.
    if (m_afterCr && p < end) {
        m_afterCr = false;
        if (*p == '\n')
            ++p;
    }
    while (p < end) {
        const char* q = lineEnd(p, end);
        // Checked before anything is appended, so `m_pending` never grows past the limit; a line
        // that lies whole in one chunk is held to it too.
        if (m_pending.size() + (q - p) > kMaxLineBytes) {
            fail(QStringLiteral("An event stream line is longer than %1 bytes").arg(kMaxLineBytes));
            return false;
        }
        if (q == end) {
            m_pending.append(p, q - p);
            break;
        }
        if (m_pending.isEmpty()) {
            // A line that lies whole in the chunk is read in place, without a copy.
            line(QByteArrayView(p, q - p), deliver);
        } else {
            m_pending.append(p, q - p);
            line(m_pending, deliver);
            m_pending.clear();
        }
        if (m_error)
            return false;
        // "\r\n" must count as one ending. If its "\n" were read as a line of its own, it would
        // look like a blank line and end the event too early.
        if (*q == '\r') {
            if (q + 1 == end)
                m_afterCr = true;
            else if (q[1] == '\n')
                ++q;
        }
        p = q + 1;
    }
    return true;
}

void SseTransformer::line(QByteArrayView text, const Emit& deliver) {
    if (text.isEmpty()) {
        dispatch(deliver);
        return;
    }
    const auto* colon = static_cast<const char*>(std::memchr(text.data(), ':', size_t(text.size())));
    // A line that begins with a colon is a comment.
    if (colon == text.data())
        return;
    // Without a colon the whole line is the field's name and its value is empty, so a bare "data"
    // adds an empty line of data.
    const QByteArrayView field = colon ? QByteArrayView(text.data(), colon - text.data()) : text;
    QByteArrayView value;
    if (colon) {
        value = QByteArrayView(colon + 1, text.data() + text.size() - (colon + 1));
        // Only one blank is dropped: "data:  x" gives " x".
        if (!value.isEmpty() && value.front() == ' ')
            value = value.sliced(1);
    }
    if (is(field, "data")) {
        if (!m_data)
            m_data.emplace();
        // The 1 is for the line feed added below, so the feeds count towards the limit as well.
        if (m_data->size() + value.size() + 1 > kMaxEventBytes) {
            fail(QStringLiteral("An event of the event stream holds more than %1 bytes").arg(kMaxEventBytes));
            return;
        }
        m_data->append(value);
        m_data->append('\n');
    } else if (is(field, "event")) {
        // A repeated "event" or "id" line replaces the earlier value, whereas "data" lines add up.
        m_event = value.toByteArray();
    } else if (is(field, "id")) {
        m_id = value.toByteArray();
    }
}

// Runs for every blank line, even if no field was set; the event then has none in all three
// fields.
void SseTransformer::dispatch(const Emit& deliver) {
    SseEvent event;
    if (m_id)
        event.id = QString::fromUtf8(*m_id);
    if (m_event)
        event.event = QString::fromUtf8(*m_event);
    if (m_data) {
        // Drops the feed after the last line: "a" and "b" are held as "a\nb\n" and delivered as
        // "a\nb". Data that is set always ends in a feed, so there is one to drop.
        m_data->chop(1);
        event.data = QString::fromUtf8(*m_data);
    }
    // Nothing carries over: an id belongs to its own event and not to the next.
    m_id.reset();
    m_event.reset();
    m_data.reset();
    deliver(std::move(event));
}

void SseTransformer::fail(const QString& reason) {
    m_error = reason;
    m_pending.clear();
    m_id.reset();
    m_event.reset();
    m_data.reset();
}

} // namespace vyn
