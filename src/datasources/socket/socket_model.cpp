/*
 * Turns a WebSocket into a data source: messages from the server become rows, and event strings or
 * `execute` open, close and feed the connection. `start` creates the `Socket` on first use and
 * connects it; the socket then reports back through the listener methods, while incoming texts
 * pass through a backlog to `publish` in batches. `m_wanted` records whether the source should be
 * connected, and with the backoff it decides if a lost connection is tried again. Most steps are
 * coroutines, so they hold the model by a shared pointer and check after a wait whether it was
 * disposed or its socket replaced.
 */
#include "datasources/socket/socket_model.h"

#include "datasources/file/file_model.h"
#include "helper/log.h"
#include "http/network_library.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

#include <QStringDecoder>

#include <exception>
#include <stdexcept>

namespace vyn {

namespace {

// Only the address is used, as the tag given with the url listener; the value is never read.
const char kSocketUrlTag = 0;

/// The end of the part that starts at `from` and holds up to `size` code units of `text`; a part never
/// ends between the two halves of a surrogate pair, which would corrupt the character in both parts.
qsizetype partEnd(const QString& text, qsizetype from, qsizetype size) {
    qsizetype end = std::min(text.size(), from + size);
    // With `from` 0, `size` 4 and a surrogate pair at 3 and 4, the end moves from 4 back to 3, and
    // the next part starts with the whole pair. The test against `from + 1` keeps a part from
    // becoming empty, which would leave the loop in `sendText` standing still.
    if (end < text.size() && end > from + 1 && text.at(end - 1).isHighSurrogate() &&
        text.at(end).isLowSurrogate())
        --end;
    return end;
}

// Kept out of coroutine bodies: GCC 12 mishandles conditional expressions of class type inside them.
Value textValue(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

SocketModel::SocketModel(WidgetModel* parent, const QString& id)
    : DataSourceModel(parent, id) {
    setProperty(m_received, QStringLiteral("received"), Value(qint64(0)), {.listen = false});
    // Created here because `publish` sets it without checking for null.
    m_message = StringObservable::create(attributeKey(QStringLiteral("message")), Value(),
                                         observableOptions({.listen = false}));
}

SocketModel::~SocketModel() = default;

WidgetModel::Ptr SocketModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SocketModel>(QStringLiteral("socket.Model"), parent, element);
}

void SocketModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const AttributeSpec plain{.listen = false};
    // Without a url in the markup `m_url` stays null, and `start` then answers false without
    // making a socket.
    if (const auto url = Xml::get(node, QStringLiteral("url"))) {
        setAttribute(m_url, QStringLiteral("url"), url,
                     {.listen = true,
                      .listener = modelListener([this](Observable& o) { onUrlChange(o); }, &kSocketUrlTag)});
    }
    setAttribute(m_onconnected, QStringLiteral("onconnected"), Xml::get(node, QStringLiteral("onconnected")),
                 plain);
    setAttribute(m_ondisconnected, QStringLiteral("ondisconnected"),
                 Xml::get(node, QStringLiteral("ondisconnected")), plain);
    setAttribute(m_onerror, QStringLiteral("onerror"), Xml::get(node, QStringLiteral("onerror")), plain);
    // The message event string exists even when the markup gives none: a message never runs onsuccess.
    const auto onmessage = Xml::get(node, QStringLiteral("onmessage"));
    if (onmessage)
        setAttribute(m_onmessage, QStringLiteral("onmessage"), onmessage, plain);
    else
        m_onmessage = StringObservable::create(attributeKey(QStringLiteral("onmessage")), Value(),
                                               observableOptions(plain));
}

std::optional<QString> SocketModel::url() const {
    return slotText(m_url);
}

qint64 SocketModel::received() const {
    return slotInt(m_received).value_or(0);
}

std::optional<QString> SocketModel::message() const {
    return slotText(m_message);
}

std::optional<bool> SocketModel::connected() const {
    return slotBool(m_connected);
}

void SocketModel::setConnected(bool connected) {
    setProperty(m_connected, QStringLiteral("connected"), Value(connected), {.listen = false});
}

// Shares ownership with the model but points at its listener base. `Socket` keeps only a weak
// pointer to it, so model and socket do not keep each other alive, and calls stop once the model
// is gone.
std::shared_ptr<ISocketListener> SocketModel::asListener() {
    return std::shared_ptr<ISocketListener>(shared_from_this(), static_cast<ISocketListener*>(this));
}

// The url is read only when there is no socket yet; later changes reach an existing socket through
// `onUrlChange`. After `stop` has dropped the socket, the next start builds one from the url of
// that moment.
QCoro::Task<bool> SocketModel::start(StartArgs) {
    const auto self = shared_from_this();
    if (!m_socket && m_url && m_url->get().isText())
        m_socket = std::make_shared<Socket>(m_url->get().toText(), asListener());
    if (!m_socket) {
        setConnected(false);
        co_return false;
    }
    // Set before the attempt, so that a first connect that fails is already retried:
    // `scheduleReconnect` does nothing without it.
    m_wanted = true;
    const std::shared_ptr<Socket> socket = m_socket;
    const bool open = co_await socket->connect();
    // `stop`, `dispose` or a new socket may have come during the handshake; the `connected`
    // property then belongs to them and is left alone.
    if (isDisposed() || m_socket != socket)
        co_return open;
    // A connect that a later one overtook does not speak for the connection.
    setConnected(socket->isConnected());
    co_return open;
}

bool SocketModel::closeIsTransient(qint64 code) {
    // A normal closure, and a closure for what this side sent or lacks, would only happen again.
    // The close codes of the WebSocket protocol.
    enum : qint64 {
        Normal = 1000,
        ProtocolError = 1002,
        DatatypeNotSupported = 1003,
        WrongDatatype = 1007,
        PolicyViolated = 1008,
        TooMuchData = 1009,
        MissingExtension = 1010,
    };
    switch (code) {
    case Normal:
    case ProtocolError:
    case DatatypeNotSupported:
    case WrongDatatype:
    case PolicyViolated:
    case TooMuchData:
    case MissingExtension:
        return false;
    // Covers a server going away (1001), a dropped connection (1006) and application codes such as
    // 4000.
    default:
        return true;
    }
}

void SocketModel::scheduleReconnect() {
    if (!m_wanted || isDisposed() || pageDisposed() || !m_socket)
        return;
    // The timer holds the model weakly, so a pending attempt does not keep a discarded source
    // alive.
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    const qint64 delay = m_backoff.nextDelay();
    m_backoff.schedule([weak] {
        const auto model = std::static_pointer_cast<SocketModel>(weak.lock());
        // Checked again when the timer fires, since the source may have been stopped or disposed
        // during the delay.
        if (!model || model->isDisposed() || !model->m_wanted)
            return;
        Log::info(QStringLiteral("SOCKET:: Reconnecting ..."));
        model->start(StartArgs{});
    });
    Log::debug(QStringLiteral("SOCKET:: next attempt in ") + QString::number(delay) + QStringLiteral(" ms"));
}

// Withdraws the wish to be connected before touching the socket, so nothing that happens during
// the close schedules another attempt.
QCoro::Task<bool> SocketModel::stop() {
    const auto self = shared_from_this();
    m_wanted = false;
    m_backoff.reset();
    if (m_socket) {
        // The socket keeps itself alive until its connection has closed.
        m_socket->disconnect();
        // `disconnect` has already marked the socket as not connected, so its end is not reported
        // as the server's doing. This source does not wait for the closing handshake.
        m_socket.reset();
    }
    setConnected(false);
    co_return co_await DataSourceModel::stop();
}

// The closing handshake goes on without the model, as the running `disconnect` holds the socket.
// The model's own fields are cleared before the base class disposes the rest.
void SocketModel::dispose() {
    m_wanted = false;
    m_backoff.cancel();
    if (m_socket) {
        m_socket->disconnect();
        m_socket.reset();
    }
    DataSourceModel::dispose();
}

QCoro::Task<Value> SocketModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    // Names match in any case and with spaces around them, so " Send " is "send".
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("send") || name == QLatin1String("write")) {
        // The first argument is the message, and the source's body stands in when there is none.
        // `textValue` makes a missing text a null value, so `*message` is reached only with a text
        // present.
        std::optional<QString> message = S::toStr(S::item(arguments, 0));
        if (!message)
            message = body();
        if (!S::isNullOrEmpty(textValue(message)))
            send(*message, S::toBool(S::item(arguments, 1)), S::toInt(S::item(arguments, 2)));
        // The send is not awaited: true means that the call was handled, not that the message went
        // out or that there was one.
        co_return Value(true);
    }
    if (name == QLatin1String("read") || name == QLatin1String("connect"))
        co_return Value(co_await start(StartArgs{}));
    // A full stop, which also gives up pending reconnects until something starts the source again.
    if (name == QLatin1String("disconnect"))
        co_return Value(co_await stop());
    co_return co_await DataSourceModel::execute(caller, function, arguments);
}

// Connects first if needed, then sends either a file or the text itself. The source is busy from
// before the connect until the send ends, and each exit of a live model clears that.
QCoro::Task<bool> SocketModel::send(QString message, std::optional<bool> binary,
                                    std::optional<qint64> chunkSize) {
    const auto self = shared_from_this();
    setBusy(true);
    if (co_await start(StartArgs{}) != true) {
        if (!isDisposed())
            setBusy(false);
        co_return false;
    }
    if (isDisposed())
        co_return false;
    std::shared_ptr<FileBase> file;
    if (const auto s = scope()) {
        for (const auto& [key, entry] : s->files())
            if (key == message)
                file = std::dynamic_pointer_cast<FileBase>(entry);
    }
    bool sent = false;
    // When the caller does not say, a file goes as binary and a text as a text message.
    if (file)
        sent = co_await sendFile(file, binary.value_or(true), chunkSize);
    else
        sent = co_await sendText(message, binary.value_or(false), chunkSize);
    if (!isDisposed())
        setBusy(false);
    co_return sent;
}

QCoro::Task<bool> SocketModel::sendText(QString message, bool binary, std::optional<qint64> chunkSize) {
    const auto self = shared_from_this();
    if (message.isEmpty())
        co_return true;
    // Taken before file references are replaced, and it decides about splitting: a text of 50
    // units with a chunk size of 1000 goes as one message even if its references expand to far
    // more.
    const qsizetype givenLength = message.size();
    try {
        if (const auto s = scope())
            message = co_await s->replaceFileReferences(message);
        const std::shared_ptr<Socket> socket = m_socket;
        if (!socket)
            co_return true;
        // The alternative chosen sets the kind of message: bytes go out as binary, a string as
        // text. Parts are cut in UTF-16 units before encoding, so 1000 euro signs make a binary
        // part of 3000 bytes.
        const auto payload = [binary](const QString& text) -> Socket::Payload {
            if (binary)
                return text.toUtf8();
            return text;
        };
        if (chunkSize && *chunkSize >= kMinChunkSize && *chunkSize < givenLength) {
            for (qsizetype from = 0; from < message.size();) {
                const qsizetype end = partEnd(message, from, qsizetype(*chunkSize));
                // Waiting for each part lets the socket hold the loop back while too many bytes
                // are unsent.
                co_await socket->send(payload(message.mid(from, end - from)));
                from = end;
            }
        } else {
            co_await socket->send(payload(message));
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error sending file. Error is ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SocketModel::sendFile(std::shared_ptr<FileBase> file, bool binary,
                                        std::optional<qint64> chunkSize) {
    const auto self = shared_from_this();
    // An empty file counts as sent, without a message.
    const qint64 size = file->size();
    if (size == 0)
        co_return true;
    try {
        const std::shared_ptr<Socket> socket = m_socket;
        if (!socket)
            co_return true;
        // Without a usable chunk size, or with one that covers the file, the content goes as a
        // single message.
        if (!chunkSize || *chunkSize < kMinChunkSize || *chunkSize >= size) {
            const std::optional<QByteArray> bytes = co_await file->read(std::nullopt, std::nullopt);
            if (bytes) {
                if (binary) {
                    co_await socket->send(*bytes);
                } else {
                    // Stateless decoding treats a character cut off at the end of the file as an
                    // error instead of waiting for more bytes.
                    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    const QString text = decoder(*bytes);
                    // Thrown before anything is sent, so replacement characters do not reach the
                    // server; the handler below logs it and answers false.
                    if (decoder.hasError())
                        throw std::runtime_error("the file is not UTF-8 text");
                    co_await socket->send(text);
                }
            }
        } else {
            // Ranges of the file, each read when the connection has taken the one before: a large file
            // is never held whole. Content held in memory is decoded once, not once per part.
            const qint64 chunk = *chunkSize;
            // Rounds up: 2500 bytes in chunks of 1000 give 3499 / 1000 = 3 parts. For held content
            // `mid` cuts the last one to the 500 bytes left.
            const qint64 parts = (size + chunk - 1) / chunk;
            const std::optional<QByteArray> held = file->bytes();
            for (qint64 i = 0; i < parts; ++i) {
                std::optional<QByteArray> part;
                if (held)
                    part = held->mid(i * chunk, chunk);
                else
                    part = co_await file->read(i * chunk, i * chunk + chunk);
                if (part && !part->isEmpty() && !co_await socket->send(*part))
                    break;
                // The wait for the connection may be long, so a disposed source stops between
                // parts.
                if (isDisposed())
                    co_return false;
            }
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error sending file. Error is ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SocketModel::onConnected() {
    const auto self = shared_from_this();
    if (isDisposed())
        co_return;
    // Told before the event string, which may wait for long or end the connection itself.
    m_backoff.opened();
    if (m_onconnected && !S::isNullOrEmpty(m_onconnected->get()))
        co_await runEventString(m_onconnected);
    // The connection may have ended while the event string ran.
    if (!isDisposed())
        setConnected(m_socket && m_socket->isConnected());
}

Data SocketModel::messageRows(const QString& text, Data read) {
    // A message that reads as no rows still yields one: "hello" becomes a row whose `message`
    // field is "hello".
    if (read.isEmpty())
        read.add(Value::map({{QStringLiteral("message"), Value(text)}}));
    return read;
}

void SocketModel::onMessage(const QString& text) {
    // Messages for a disabled source are dropped, not kept for later.
    if (isDisposed() || !enabled())
        return;
    // Made at the first message. Its callback holds the model weakly, because the model owns the
    // backlog and a strong pointer would be a cycle.
    if (!m_backlog) {
        const std::weak_ptr<WidgetModel> weak = weak_from_this();
        m_backlog = std::make_unique<StreamBacklog>(
            [weak](std::vector<StreamMessage> batch) {
                if (const auto model = std::static_pointer_cast<SocketModel>(weak.lock()))
                    model->publish(std::move(batch));
            },
            QStringLiteral("socket.Model"), QStringLiteral("SOCKET:: "));
    }
    m_backlog->add(StreamMessage{text, {}});
}

QCoro::Task<> SocketModel::publish(std::vector<StreamMessage> batch) {
    const auto self = shared_from_this();
    if (isDisposed() || batch.empty())
        co_return;
    // Count and last text are taken now, because the batch is moved away in the next step.
    const qint64 count = qint64(batch.size());
    const QString last = batch.back().text;
    const std::optional<Data> rows =
        co_await batchRows(std::move(batch), [](const StreamMessage& m, Data read) {
            return messageRows(m.text, std::move(read));
        });
    if (!rows || isDisposed())
        co_return;
    // The total is read after the wait, so batches published meanwhile are not lost: 10 received
    // and a batch of 3 give 13. `received` and `message` are set before `onSuccess`, which gets
    // the message event string, and `message` holds only the last text of the batch.
    setProperty(m_received, QStringLiteral("received"), Value(received() + count), {.listen = false});
    m_message->set(Value(last));
    onSuccess(*rows, 200, std::nullopt, m_onmessage);
}

// The reason may be the last message, which the socket passes when the server gave none. With
// neither, the status text is "Ok" for code 1000 and, for example, "Error: 1001" for another.
QCoro::Task<> SocketModel::onDisconnected(qint64 code, std::optional<QString> reason) {
    const auto self = shared_from_this();
    if (isDisposed())
        co_return;
    // The messages that came before the close are published before it.
    if (m_backlog)
        m_backlog->flush();
    // Batches still being read must finish first, or their rows could arrive after the close was
    // reported.
    co_await batchesRead();
    if (isDisposed())
        co_return;
    // What the event string reads is already the close: its code, its reason, no connection.
    setStatusCode(code, reason ? *reason
                               : (code == 1000 ? QStringLiteral("Ok")
                                               : QStringLiteral("Error: ") + QString::number(code)));
    setConnected(false);
    // Scheduled before the event string runs, so an event string that disconnects can still call
    // the attempt off.
    if (closeIsTransient(code))
        scheduleReconnect();
    if (m_ondisconnected && !S::isNullOrEmpty(m_ondisconnected->get()))
        co_await runEventString(m_ondisconnected);
    if (isDisposed())
        co_return;
    // A connection that dropped without a closing handshake gives no reason: the last message stands in
    // for one, and it was published already. The rows held stay, as when a connection fails to open.
    if (code == IWebSocketLink::kAbnormalClose) {
        onFail(rows(), code, reason);
        co_return;
    }
    // The reason is read as data, so a server can close with a final result; code 1000 delivers it
    // as data and other codes as a failure.
    const Data rows = Data::from(textValue(reason), root().value_or(QString()));
    if (code == 1000)
        onData(rows, code, reason);
    else
        onFail(rows, code, reason);
}

// Only runs the event string. The connection state changes in `onDisconnected` or
// `onConnectFailed`, which the socket calls separately.
QCoro::Task<> SocketModel::onError() {
    const auto self = shared_from_this();
    if (isDisposed())
        co_return;
    if (m_onerror && !S::isNullOrEmpty(m_onerror->get()))
        co_await runEventString(m_onerror);
}

void SocketModel::onConnectFailed(const QString& reason) {
    if (isDisposed())
        return;
    setConnected(false);
    // Read before `scheduleReconnect` uses the same backoff. A delay still at the first step marks
    // a new failure, a longer one a repeat.
    const bool retrying = m_backoff.nextDelay() > ReconnectBackoff::kFirstDelayMs;
    scheduleReconnect();
    // A failure is reported once; the attempts after it only log.
    if (retrying)
        return;
    // 1006: the connection ended without a closing handshake. The rows held stay.
    onFail(rows(), 1006, reason);
}

void SocketModel::onUrlChange(Observable& url) {
    // Before the first start there is nothing to move: `start` will read the new url itself.
    if (!m_socket)
        return;
    const Value value = url.get();
    const QString text = value.isText() ? value.toText() : QString();
    // Only an initialized, enabled source that executes by itself moves its connection at once;
    // otherwise only the address is stored.
    const bool follows = initialized() && autoexecute() == true && enabled();
    moveTo(text, follows);
}

QCoro::Task<> SocketModel::moveTo(QString url, bool connect) {
    const auto self = shared_from_this();
    const std::shared_ptr<Socket> socket = m_socket;
    if (!socket)
        co_return;
    if (!connect) {
        // An open connection stays where it is; the next connect goes to the new address.
        socket->setUri(url);
        co_return;
    }
    // Moves an open or opening connection; a closed one only gets the new address, and an empty
    // url changes nothing.
    co_await socket->reconnect(url);
    if (isDisposed() || m_socket != socket)
        co_return;
    // A source waiting to connect again tries the corrected address at once.
    if (m_wanted && !socket->isConnected() && socket->uri()) {
        // The backoff is reset before starting, so the corrected address does not inherit the
        // delay built up by the old one.
        m_backoff.reset();
        start(StartArgs{});
    }
}

} // namespace vyn
