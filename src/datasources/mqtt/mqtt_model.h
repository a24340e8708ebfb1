#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/reconnect_backoff.h"
#include "datasources/datasource/stream_backlog.h"
#include "datasources/mqtt/mqtt_mobile.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace vyn {

/// The MQTT element: one broker connection that subscribes to the topics of `subscriptions` whenever it
/// opens, turns every message into rows, publishes the texts event strings hand it, and runs event
/// strings as the connection opens and ends and as subscriptions are acknowledged.
class MqttModel final : public DataSourceModel, public IMqttListener {
public:
    MqttModel(WidgetModel* parent, const QString& id);
    ~MqttModel() override;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Makes the client from `url`, `username` and `password` at the first start that finds a url (it
    /// then stays for the life of the source) and connects it; answers whether it is connected. From
    /// then on a connection that fails or that the broker drops is tried again, after a growing pause,
    /// until `stop`; `connected` follows the connection.
    QCoro::Task<bool> start(StartArgs args) override;
    /// Disconnects the client (not waited for); a later start connects it again.
    QCoro::Task<bool> stop() override;
    void dispose() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    // IMqttListener.
    QCoro::Task<> onConnected() override;
    QCoro::Task<> onDisconnected(QString origin) override;
    QCoro::Task<> onSubscribed(QString topic) override;
    QCoro::Task<> onUnsubscribed(QString topic) override;
    /// `onpublished` runs once for the messages published together (see `onMessage`).
    QCoro::Task<> onPublished(QString topic, QString message) override;
    /// The message waits for the frame's publication: the messages of one frame make one result.
    void onMessage(const MqttTopicPayload& payload) override;

    /// The topic filters of `subscriptions`: trimmed, in order, each once, empty and "null" pieces left
    /// out.
    const QStringList& subscriptions() const { return m_subscriptions; }
    static QStringList parseSubscriptions(const std::optional<QString>& text);

    qint64 received() const;
    std::optional<QString> topic() const;
    std::optional<QString> message() const;
    std::optional<bool> connected() const;
    const std::shared_ptr<MqttMobile>& client() const { return m_client; }
    /// True while a lost connection waits to be tried again.
    bool reconnecting() const { return m_backoff.isWaiting(); }
    const StreamBacklog* backlog() const { return m_backlog.get(); }

private:
    void setConnected(bool connected);
    QCoro::Task<> runIfSet(std::shared_ptr<StringObservable> eventString);
    QCoro::Task<> publish(std::vector<StreamMessage> batch);
    void scheduleReconnect();
    QCoro::Task<> reconnect();

    std::shared_ptr<MqttMobile> m_client;
    std::unique_ptr<StreamBacklog> m_backlog;
    ReconnectBackoff m_backoff;
    /// Started and not stopped: a lost connection is tried again.
    bool m_wanted = false;
    /// An attempt to connect again is under way: its failure is not a new disconnection.
    bool m_retrying = false;
    QStringList m_subscriptions;
    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_username;
    std::shared_ptr<StringObservable> m_password;
    std::shared_ptr<StringObservable> m_onconnected;
    std::shared_ptr<StringObservable> m_ondisconnected;
    std::shared_ptr<StringObservable> m_onsubscribed;
    std::shared_ptr<StringObservable> m_onunsubscribed;
    std::shared_ptr<StringObservable> m_onpublished;
    std::shared_ptr<StringObservable> m_onerror;
    std::shared_ptr<StringObservable> m_onmessage;
    std::shared_ptr<IntegerObservable> m_received;
    std::shared_ptr<StringObservable> m_topic;
    std::shared_ptr<StringObservable> m_message;
    std::shared_ptr<BooleanObservable> m_connected;
};

} // namespace vyn
