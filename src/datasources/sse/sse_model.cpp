/*
 * Runs an event stream as a data source. `start`, a timer tick or a url change leads to
 * `openChannel`, whose callbacks put each message into the backlog; the batches it hands back are
 * read into rows by `publish` and go out through `onSuccess`. `m_channel` is the state they share:
 * callbacks act only while it is still the channel they were made for. `closeChannel` leaves
 * `connected` alone, so its callers set that property themselves.
 */
#include "datasources/sse/sse_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/slot_value.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

const QString kSseCaller = QStringLiteral("SseModel");

} // namespace

SseModel::SseModel(WidgetModel* parent, const QString& id)
    : HttpModel(parent, id) {
    setConnected(false);
}

SseModel::~SseModel() = default;

WidgetModel::Ptr SseModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SseModel>(kSseCaller, parent, element);
}

void SseModel::deserialize(const XmlElement& element) {
    HttpModel::deserialize(element);
    // Kept as the raw text; it is split into names only when a channel is opened.
    m_events = Xml::get(element.node(), QStringLiteral("events"));
}

std::optional<bool> SseModel::connected() const {
    return slotBool(m_connected);
}

void SseModel::setConnected(bool connected) {
    setProperty(m_connected, QStringLiteral("connected"), Value(connected));
}

// There are two ways to give no address. Text that does not parse, or an address for which
// `isData()` holds, leaves `failure` as it was, so callers log nothing. Any scheme other than http
// and https, such as ftp, fills `failure`, which callers log.
std::optional<QUrl> SseModel::streamAddress(const QString& text, QString& failure) const {
    const std::optional<Url> address = URI::parse(text);
    if (!address || address->isData())
        return std::nullopt;
    const QString scheme = address->url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failure = QStringLiteral("only http and https addresses are streamed");
        return std::nullopt;
    }
    return address->url();
}

QCoro::Task<bool> SseModel::start(StartArgs) {
    // Holds the model until the coroutine ends, even if its other owners let go meanwhile.
    const auto self = shared_from_this();
    setBusy(true);
    const std::optional<QString> text = url();
    QString failure;
    if (!text) {
        failure = QStringLiteral("the source has no url");
    } else {
        const std::optional<QUrl> address = streamAddress(*text, failure);
        if (address && m_channel && m_channel->isOpen() && m_channel->address() == *address) {
            // The open stream goes on; this start opened nothing.
            failure = QStringLiteral("the event stream is open already");
        } else if (address) {
            // A stream to another address gives way to the one the url names now.
            closeChannel();
            // The property goes false and then true again in `openChannel`, so a move to another
            // address shows as a break in the connection.
            setConnected(false);
            openChannel(*address);
        } else if (!m_channel || !m_channel->isOpen()) {
            // The url gave no address. An open stream does not come here and keeps running; its
            // `connected` changes only if a reason was filled in, just below.
            setConnected(false);
        }
    }
    if (!failure.isEmpty()) {
        setConnected(false);
        Log::error(QStringLiteral("Error Connecting to ") + text.value_or(QString()) +
                       QStringLiteral(". Error is ") + failure,
                   kSseCaller);
    }
    setBusy(false);
    co_return true;
}

// Both tests are needed: after `onDone` the ended channel stays in `m_channel`, so a pointer that
// is set does not mean an open stream.
void SseModel::onTimer() {
    if (m_channel && m_channel->isOpen())
        return;
    HttpModel::onTimer();
}

void SseModel::onUrlChange(Observable& observable) {
    // Only an open stream of an enabled source is handled here; in every other case the base class
    // decides what the change means.
    if (!m_channel || !m_channel->isOpen() || !enabled()) {
        HttpModel::onUrlChange(observable);
        return;
    }
    const std::optional<QString> text = url();
    QString failure;
    const std::optional<QUrl> address = text ? streamAddress(*text, failure) : std::nullopt;
    // Addresses are compared, not texts, so a url that was rewritten but leads to the same address
    // does not interrupt the stream.
    if (address && *address == m_channel->address())
        return;
    // The old stream ends even when the new url gives no address; that case is logged only if
    // `streamAddress` left a reason.
    closeChannel();
    setConnected(false);
    if (address)
        openChannel(*address);
    else if (!failure.isEmpty())
        Log::error(QStringLiteral("Error Connecting to ") + text.value_or(QString()) +
                       QStringLiteral(". Error is ") + failure,
                   kSseCaller);
}

void SseModel::closeChannel() {
    if (!m_channel)
        return;
    // The member is emptied before `close()` runs, so a callback fired by closing no longer
    // matches `m_channel` and is dropped by `alive`. The local pointer keeps the channel in
    // existence until the call returns.
    const std::shared_ptr<IOSseChannel> channel = std::move(m_channel);
    m_channel.reset();
    channel->close();
}

// Callers close the previous channel first; this method just overwrites `m_channel`.
void SseModel::openChannel(const QUrl& address) {
    QStringList names;
    // The names are not trimmed: "a, b" gives "a" and " b". Without `events` the list stays empty.
    if (m_events)
        names = m_events->split(QLatin1Char(','));
    m_channel = IOSseChannel::connect(address, body(), names, headers(), method());
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    const IOSseChannel* channel = m_channel.get();
    // Gives the model a callback may act on, or null once it is gone, disposed or has moved to
    // another channel. The weak pointer keeps the callbacks from owning the model, and the raw
    // channel pointer is only compared, never dereferenced.
    const auto alive = [weak, channel]() -> SseModel* {
        const auto model = std::static_pointer_cast<SseModel>(weak.lock());
        if (!model || model->isDisposed() || model->m_channel.get() != channel)
            return nullptr;
        return model.get();
    };
    m_channel->listen({
        .onData =
            [alive](std::optional<QString> data) {
                if (SseModel* model = alive())
                    model->onChannelData(data);
            },
        .onError =
            [alive](std::optional<qint64> code, QString message) {
                if (SseModel* model = alive())
                    model->onChannelError(code, message);
            },
        .onDone =
            [alive] {
                if (SseModel* model = alive()) {
                    Log::debug(QStringLiteral("SSE:: the event stream ended"), kSseCaller);
                    // The channel object is kept here; `onTimer` sees that it is no longer open
                    // and lets the base class handle the tick.
                    model->setConnected(false);
                }
            },
    });
    // Set as soon as the callbacks are in place, without waiting for a first event.
    setConnected(true);
}

void SseModel::onChannelData(const std::optional<QString>& data) {
    // The backlog is made at the first message and then kept, so later channels of this model use
    // the same one. Its callback holds the model weakly because the model owns the backlog.
    if (!m_backlog) {
        const std::weak_ptr<WidgetModel> weak = weak_from_this();
        m_backlog = std::make_unique<StreamBacklog>(
            [weak](std::vector<StreamMessage> batch) {
                if (const auto model = std::static_pointer_cast<SseModel>(weak.lock()))
                    model->publish(std::move(batch));
            },
            kSseCaller, QStringLiteral("SSE:: "));
    }
    // An event without data still counts as a message, with empty text.
    m_backlog->add(StreamMessage{data.value_or(QString()), {}});
}

// The batch is taken by value because it must outlive the caller while the coroutine is suspended.
QCoro::Task<> SseModel::publish(std::vector<StreamMessage> batch) {
    const auto self = shared_from_this();
    if (isDisposed() || batch.empty())
        co_return;
    const std::optional<Data> rows =
        co_await batchRows(std::move(batch), [](const StreamMessage&, Data read) { return read; });
    // Disposal is tested again because it may have happened while the rows were being read.
    if (rows && !isDisposed())
        onSuccess(*rows);
}

QCoro::Task<> SseModel::onChannelError(std::optional<qint64> code, QString message) {
    const auto self = shared_from_this();
    // Messages received before the error go first: the backlog is flushed and `batchesRead`
    // awaited, and only then is `rows()` read for the failure report.
    if (m_backlog)
        m_backlog->flush();
    co_await batchesRead();
    if (isDisposed())
        co_return;
    setConnected(false);
    // The rows held stay: a stream that ended has not taken them back.
    onFail(rows(), code, message);
}

// The answer depends on whether a channel was held, not on whether it was open: a stream that
// already ended but was not cleared still gives true.
QCoro::Task<bool> SseModel::stop() {
    const auto self = shared_from_this();
    bool stopped = false;
    if (m_channel) {
        closeChannel();
        setConnected(false);
        stopped = true;
    }
    co_await DataSourceModel::stop();
    co_return stopped;
}

void SseModel::dispose() {
    // The task is not awaited, but a QCoro task runs at once up to its first suspension, so the
    // channel is closed before the base class disposes.
    stop();
    HttpModel::dispose();
}

QCoro::Task<Value> SseModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    // Function names match without regard to case or outer blanks, so " Start " runs `start`.
    // Anything but start and stop goes to the base class.
    const QString name = function.trimmed().toLower();
    const bool refresh = S::toBool(S::item(arguments, 0)).value_or(false);
    if (name == QLatin1String("start"))
        co_return Value(co_await start(StartArgs{std::nullopt, refresh}));
    if (name == QLatin1String("stop"))
        co_return Value(co_await stop());
    co_return co_await HttpModel::execute(caller, function, arguments);
}

} // namespace vyn
