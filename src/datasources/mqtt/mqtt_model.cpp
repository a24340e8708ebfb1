/*
 * Presents one MQTT connection as a data source. Starting creates and connects the client, whose
 * callbacks come back through the listener methods. Messages pass from onMessage into a backlog
 * that hands batches to publish, which turns them into rows, updates the observables and reports
 * success. A failed attempt or a drop by the server goes to scheduleReconnect, whose delayed call
 * to reconnect can schedule the next one, until stop or dispose clears m_wanted. Coroutines that
 * wait hold a shared pointer to the model, because the page can be disposed of meanwhile.
 */
#include "datasources/mqtt/mqtt_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// The topic and message observables are created here with no value, so publish can call set on
// them without a null check.
MqttModel::MqttModel(WidgetModel* parent, const QString& id)
    : DataSourceModel(parent, id) {
    const AttributeSpec plain{.listen = false};
    setProperty(m_received, QStringLiteral("received"), Value(qint64(0)), plain);
    m_topic =
        StringObservable::create(attributeKey(QStringLiteral("topic")), Value(), observableOptions(plain));
    m_message =
        StringObservable::create(attributeKey(QStringLiteral("message")), Value(), observableOptions(plain));
}

MqttModel::~MqttModel() = default;

WidgetModel::Ptr MqttModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<MqttModel>(QStringLiteral("mqtt.Model"), parent, element);
}

void MqttModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const AttributeSpec event{.lazy = true, .listen = false};
    const auto read = [&node](const char* name) { return Xml::get(node, QLatin1String(name)); };
    setAttribute(m_url, QStringLiteral("url"), read("url"));
    setAttribute(m_onconnected, QStringLiteral("onconnected"), read("onconnected"), event);
    setAttribute(m_ondisconnected, QStringLiteral("ondisconnected"), read("ondisconnected"), event);
    setAttribute(m_onsubscribed, QStringLiteral("onsubscribed"), read("onsubscribed"), event);
    setAttribute(m_onunsubscribed, QStringLiteral("onunsubscribed"), read("onunsubscribed"), event);
    setAttribute(m_onpublished, QStringLiteral("onpublished"), read("onpublished"), event);
    setAttribute(m_onerror, QStringLiteral("onerror"), read("onerror"), event);
    // The message event string exists even when the markup gives none: a message never runs onsuccess.
    const AttributeSpec plain{.listen = false};
    if (const auto onmessage = read("onmessage"))
        setAttribute(m_onmessage, QStringLiteral("onmessage"), onmessage, plain);
    else
        m_onmessage = StringObservable::create(attributeKey(QStringLiteral("onmessage")), Value(),
                                               observableOptions(plain));
    setAttribute(m_username, QStringLiteral("username"), read("username"));
    setAttribute(m_password, QStringLiteral("password"), read("password"));
    // The topics are kept as a plain list, not an observable, so they change only when deserialize
    // runs again.
    m_subscriptions = parseSubscriptions(read("subscriptions"));
}

// Duplicates are compared after trimming, so "a, b,,a" gives a and b. A missing attribute gives an
// empty list.
QStringList MqttModel::parseSubscriptions(const std::optional<QString>& text) {
    QStringList topics;
    if (!text)
        return topics;
    for (const QString& piece : text->split(QLatin1Char(','))) {
        if (S::isNullOrEmpty(Value(piece)))
            continue;
        const QString topic = piece.trimmed();
        if (!topics.contains(topic))
            topics.append(topic);
    }
    return topics;
}

// Falls back to 0 when there is no integer to read, which lets publish add a batch's size without
// a check.
qint64 MqttModel::received() const {
    return slotInt(m_received).value_or(0);
}

std::optional<QString> MqttModel::topic() const {
    return slotText(m_topic);
}

std::optional<QString> MqttModel::message() const {
    return slotText(m_message);
}

std::optional<bool> MqttModel::connected() const {
    return slotBool(m_connected);
}

// m_connected stays null until the first call, since neither the constructor nor deserialize
// creates it.
void MqttModel::setConnected(bool connected) {
    setProperty(m_connected, QStringLiteral("connected"), Value(connected));
}

QCoro::Task<bool> MqttModel::start(StartArgs) {
    const auto self = shared_from_this();
    // Only the first start that finds a url builds a client. Later starts reuse it, so credentials
    // changed afterwards do not reach it from here.
    if (!m_client && m_url && !m_url->get().isNone()) {
        // This pointer shares ownership with the model but points at its listener base. The client
        // gets it as a weak pointer, because the model owns the client and a strong one would keep
        // both alive forever.
        const std::weak_ptr<IMqttListener> listener =
            std::shared_ptr<IMqttListener>(self, static_cast<IMqttListener*>(this));
        m_client = getMqtt(S::toStr(m_url->get()).value_or(QString()), listener, slotText(m_username),
                           slotText(m_password));
    }
    if (!m_client) {
        setConnected(false);
        co_return false;
    }
    // Set before connecting, because scheduleReconnect refuses to act while it is false.
    m_wanted = true;
    const std::shared_ptr<MqttMobile> client = m_client;
    const bool open = co_await client->connect();
    // After disposal the result is still answered, but no observable is touched and no retry is
    // planned.
    if (isDisposed())
        co_return open;
    setConnected(client->isConnected());
    if (!open)
        scheduleReconnect();
    co_return open;
}

// Both a failed attempt and a drop by the server can ask for a retry. The isWaiting test keeps
// that to one pending call.
void MqttModel::scheduleReconnect() {
    if (!m_wanted || !m_client || isDisposed() || pageDisposed() || m_backoff.isWaiting())
        return;
    // The pending call holds only a weak pointer, so waiting does not prolong the model's life.
    // Once called, reconnect takes its own shared pointer before it first suspends.
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    m_backoff.schedule([weak] {
        if (const auto model = std::static_pointer_cast<MqttModel>(weak.lock()))
            model->reconnect();
    });
}

QCoro::Task<> MqttModel::reconnect() {
    const auto self = shared_from_this();
    if (isDisposed() || !m_wanted || !m_client)
        co_return;
    const std::shared_ptr<MqttMobile> client = m_client;
    // While this is set, onDisconnected ignores an ending whose origin is "client", so a failed
    // retry does not run ondisconnected again.
    m_retrying = true;
    const bool open = co_await client->connect();
    m_retrying = false;
    // A stop may have come during the attempt, so m_wanted is tested again before the state is
    // updated or another retry is planned.
    if (isDisposed() || !m_wanted)
        co_return;
    setConnected(client->isConnected());
    if (!open)
        scheduleReconnect();
}

QCoro::Task<bool> MqttModel::stop() {
    const auto self = shared_from_this();
    // Cleared before disconnecting, so that no callback from the closing connection can plan a
    // retry.
    m_wanted = false;
    // The end of an attempt under way is this stop's disconnection, told as such.
    m_retrying = false;
    m_backoff.reset();
    if (m_client)
        m_client->disconnect();
    co_await DataSourceModel::stop();
    setConnected(false);
    co_return true;
}

// Unlike stop, this waits for nothing. Retries are switched off before the client is disconnected,
// and the base class is disposed of last.
void MqttModel::dispose() {
    m_wanted = false;
    m_backoff.cancel();
    if (m_client)
        m_client->disconnect();
    DataSourceModel::dispose();
}

// Function names are matched trimmed and in lower case, and unknown ones go to the base class. For
// publishing, subscribing and unsubscribing, true means only that the name was recognised: without
// a client or a needed argument nothing is sent. Connect and disconnect answer with the result of
// start and stop.
QCoro::Task<Value> MqttModel::execute(QString caller, QString function, Value arguments) {
    const auto self = shared_from_this();
    const QString name = function.trimmed().toLower();
    const std::optional<QString> first = S::toStr(S::item(arguments, 0));
    if (name == QLatin1String("write") || name == QLatin1String("publish")) {
        const std::optional<QString> second = S::toStr(S::item(arguments, 1));
        if (m_client && first && second)
            m_client->publish(*first, *second);
        co_return Value(true);
    }
    if (name == QLatin1String("read") || name == QLatin1String("subscribe")) {
        if (m_client && first && !S::isNullOrEmpty(Value(*first)))
            m_client->subscribe(*first);
        co_return Value(true);
    }
    if (name == QLatin1String("unsubscribe")) {
        if (m_client && first)
            m_client->unsubscribe(*first);
        co_return Value(true);
    }
    if (name == QLatin1String("connect"))
        co_return Value(co_await start(StartArgs{}));
    if (name == QLatin1String("disconnect"))
        co_return Value(co_await stop());
    co_return co_await DataSourceModel::execute(caller, function, arguments);
}

// Accepts a null or empty event string and then does nothing, so callers can pass attributes the
// markup left out.
QCoro::Task<> MqttModel::runIfSet(std::shared_ptr<StringObservable> eventString) {
    const auto self = shared_from_this();
    if (!isDisposed() && eventString && !S::isNullOrEmpty(eventString->get()))
        co_await runEventString(eventString);
}

QCoro::Task<> MqttModel::onConnected() {
    const auto self = shared_from_this();
    if (isDisposed())
        co_return;
    // The pause between attempts goes back to its first length only once the connection holds: a broker
    // that accepts and drops every client is asked less and less often.
    m_backoff.opened();
    setConnected(true);
    const std::shared_ptr<MqttMobile> client = m_client;
    if (client) {
        // The topics are requested one after another in their listed order, and onconnected runs
        // only after the last call has finished.
        for (const QString& topic : m_subscriptions)
            co_await client->subscribe(topic);
    }
    co_await runIfSet(m_onconnected);
}

QCoro::Task<> MqttModel::onDisconnected(QString origin) {
    const auto self = shared_from_this();
    if (isDisposed())
        co_return;
    // A failed attempt to connect again ends no connection: the loss was told when it happened.
    if (m_retrying && origin == QLatin1String("client"))
        co_return;
    // Messages that arrived before the loss are flushed and waited for first, so their rows are
    // published before the disconnection is told.
    if (m_backlog)
        m_backlog->flush();
    co_await batchesRead();
    if (isDisposed())
        co_return;
    setConnected(false);
    // Only a drop by the server is retried from here. Failed attempts plan their own retry in
    // start and reconnect.
    if (origin == QLatin1String("server"))
        scheduleReconnect();
    co_await runIfSet(m_ondisconnected);
    if (isDisposed())
        co_return;
    // The current rows, or an empty set, are delivered again with a message such as "Disconnected
    // by server".
    onData(rows().value_or(Data()), 200, QStringLiteral("Disconnected by ") + origin);
}

QCoro::Task<> MqttModel::onSubscribed(QString) {
    co_await runIfSet(m_onsubscribed);
}

QCoro::Task<> MqttModel::onUnsubscribed(QString) {
    co_await runIfSet(m_onunsubscribed);
}

// The acknowledgement itself triggers nothing, because publish runs onpublished once per batch.
QCoro::Task<> MqttModel::onPublished(QString, QString) {
    co_return;
}

void MqttModel::onMessage(const MqttTopicPayload& payload) {
    if (isDisposed() || !enabled())
        return;
    // The backlog is made on the first message. Its callback holds the model weakly, since the
    // model owns the backlog and a strong pointer would form a cycle.
    if (!m_backlog) {
        const std::weak_ptr<WidgetModel> weak = weak_from_this();
        m_backlog = std::make_unique<StreamBacklog>(
            [weak](std::vector<StreamMessage> batch) {
                if (const auto model = std::static_pointer_cast<MqttModel>(weak.lock()))
                    model->publish(std::move(batch));
            },
            QStringLiteral("mqtt.Model"), QStringLiteral("MQTT:: "));
    }
    m_backlog->add(StreamMessage{payload.message, payload.topic});
}

QCoro::Task<> MqttModel::publish(std::vector<StreamMessage> batch) {
    const auto self = shared_from_this();
    if (isDisposed() || batch.empty())
        co_return;
    // The size and the last message are copied now because the batch is moved away below. With 5
    // received so far, a batch of 3 makes the count 8, and topic and message take the third
    // message's values.
    const qint64 count = qint64(batch.size());
    const StreamMessage last = batch.back();
    const std::optional<Data> rows =
        co_await batchRows(std::move(batch), [](const StreamMessage& m, Data read) {
            // A message whose text gave no rows still counts as one row holding its topic and
            // text.
            if (read.isEmpty())
                read.add(Value::map(
                    {{QStringLiteral("topic"), Value(m.topic)}, {QStringLiteral("message"), Value(m.text)}}));
            return read;
        });
    if (!rows || isDisposed())
        co_return;
    setProperty(m_received, QStringLiteral("received"), Value(received() + count), {.listen = false});
    m_topic->set(Value(last.topic));
    m_message->set(Value(last.text));
    onSuccess(*rows, 200, std::nullopt, m_onmessage);
    // Each message went through the client: onpublished follows the publication.
    runIfSet(m_onpublished);
}

} // namespace vyn
