/*
 * Wraps one asynchronous MQTT client so that the rest of the program deals with it on the
 * user-interface thread. The constructor turns the url into a server address and creates the
 * client; connect() must succeed before subscribe, unsubscribe or publish have an effect. A
 * request travels to the library with a registered context, and its answer comes back on a library
 * thread, is looked up under the registry's lock and is queued as a call to one of the on...Result
 * methods. Incoming messages take a similar way through an inbox that drainInbox empties. The
 * connection flag and the topic set belong to the wrapper, while inbox and registry are shared
 * between threads under the lock.
 */
#include "datasources/mqtt/mqtt_mobile.h"

#include "application/application_model.h"
#include "datasources/mqtt/mqtt_client_calls.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "http/network_library.h"
#include "platform/device_library.h"
#include "user/user_model.h"

#include <QCoreApplication>

#include <atomic>
#include <deque>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vyn {

namespace {

const QString kMqttCaller = QStringLiteral("MqttMobile");

// Decides whether a password may go out without TLS. The name "localhost" is settled by
// comparison; other hosts need the network library, and without it the answer is false, so the
// password is held back.
bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const INetworkLibrary* network = NetworkLibrary::get();
    return network && network->isLoopbackAddress(host);
}

/// The client library's calls, set on the user-interface thread when the first client is made and read
/// by the library's threads after that.
std::atomic<const MqttClientCalls*> loadedCalls = nullptr;

/// The client library's calls, the device library loaded on the first call; null when it cannot be.
const MqttClientCalls* clientCalls() {
    // A failed load stores nothing, so the next client asks for the device library again.
    if (const MqttClientCalls* calls = loadedCalls.load())
        return calls;
    IDeviceLibrary* library = DeviceLibrary::get();
    if (!library)
        return nullptr;
    loadedCalls.store(&library->mqttClient());
    return loadedCalls.load();
}

} // namespace

// The client library calls back on its own threads with a raw context pointer. Every context it holds
// is registered here; a callback first checks, under the one lock, that its context is still
// registered, and only hands copies of what it got to the user-interface thread. The wrapper
// unregisters its contexts before it destroys the client, so a late callback finds nothing.
struct MqttMobile::Bridge {
    enum class Kind { connect, disconnect, subscribe, unsubscribe };
    // The context of one request. It carries what the answer alone does not tell: which wrapper
    // asked, what for, and on which topic.
    struct Call {
        Bridge* bridge = nullptr;
        Kind kind = Kind::connect;
        QString topic;
    };
    struct Received {
        QString topic;
        QByteArray payload;
    };

    // Empty until connect() fills it in, because the constructor runs before a shared pointer owns
    // the wrapper. Work posted for an empty or expired owner is discarded when its turn comes.
    std::weak_ptr<MqttMobile> owner;
    // Guarded by the registry's lock.
    std::deque<Received> inbox;
    // Sum of the payload sizes in the inbox, topics not counted. It has to change together with
    // the inbox, or the limit on waiting bytes is applied to a wrong total.
    qsizetype inboxBytes = 0;
    // True from the moment a drainInbox call is queued until that call takes the inbox. Clearing
    // it without emptying the inbox in the same locked step could leave messages waiting for the
    // next arrival.
    bool drainPosted = false;
    // Messages discarded since the last drain, both oversized ones and those pushed out of the
    // inbox.
    qint64 dropped = 0;

    struct Registry {
        std::mutex mutex;
        // Callbacks compare their context with these addresses before following it, since the
        // bridge behind a late callback may already be deleted.
        std::unordered_set<const Bridge*> bridges;
        std::unordered_map<const Call*, std::unique_ptr<Call>> calls;
    };
    static Registry& registry() {
        static Registry r;
        return r;
    }

    /// Runs `work` with the wrapper on the user-interface thread, if the wrapper still exists then.
    static void post(const std::weak_ptr<MqttMobile>& owner, std::function<void(MqttMobile&)> work) {
        // The work is queued even when the caller is already on the user-interface thread. Callers
        // hold the registry's lock here, and drainInbox takes the same non-recursive mutex, so
        // running the work directly would deadlock.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [owner, work = std::move(work)] {
                if (const auto o = owner.lock())
                    work(*o);
            },
            Qt::QueuedConnection);
    }

    /// A context for one call of the client library, owned by the registry until its answer comes.
    Call* newCall(Kind kind, const QString& topic = {}) {
        // The call has to be registered before its address goes to the library: the answer can
        // arrive on another thread before the request function has returned, and an unregistered
        // context is ignored.
        auto call = std::make_unique<Call>(Call{this, kind, topic});
        Call* raw = call.get();
        std::lock_guard lock(registry().mutex);
        registry().calls.emplace(raw, std::move(call));
        return raw;
    }
    /// Forgets a call whose request the client library refused (no answer will come).
    static void dropCall(Call* call) {
        std::lock_guard lock(registry().mutex);
        registry().calls.erase(call);
    }

    // Takes the call out of the registry and queues the matching report. A second answer for the
    // same context, or one that comes after the wrapper unregistered, finds no entry and ends
    // here. Following call->bridge is valid under the lock because the destructor removes a
    // bridge's calls under that lock before it deletes the bridge. Kind and topic are copied since
    // the call is freed when this function returns.
    static void answered(void* context, bool success, const QString& failure) {
        std::lock_guard lock(registry().mutex);
        const auto it = registry().calls.find(static_cast<const Call*>(context));
        if (it == registry().calls.end())
            return;
        const std::unique_ptr<Call> call = std::move(it->second);
        registry().calls.erase(it);
        const Kind kind = call->kind;
        const QString topic = call->topic;
        post(call->bridge->owner, [kind, topic, success, failure](MqttMobile& o) {
            switch (kind) {
            case Kind::connect:
                o.onConnectResult(success, failure);
                break;
            case Kind::disconnect:
                o.onDisconnectResult();
                break;
            case Kind::subscribe:
                o.onSubscribeResult(topic, success);
                break;
            case Kind::unsubscribe:
                if (success)
                    o.onUnsubscribeResult(topic);
                break;
            }
        });
    }

    static void onSuccess(void* context, MQTTAsync_successData*) { answered(context, true, {}); }
    static void onFailure(void* context, MQTTAsync_failureData* response) {
        QString text;
        if (response) {
            // The library's own message is preferred; without one, a code of 5 becomes "code 5".
            // The text is copied here because the response belongs to the library and the report
            // runs later.
            text = response->message ? QString::fromUtf8(response->message)
                                     : QStringLiteral("code ") + QString::number(response->code);
        }
        answered(context, false, text);
    }

    static void connectionLost(void* context, char* cause) {
        const QString text = cause ? QString::fromUtf8(cause) : QString();
        std::lock_guard lock(registry().mutex);
        const auto* bridge = static_cast<const Bridge*>(context);
        if (!registry().bridges.contains(bridge))
            return;
        post(bridge->owner, [text](MqttMobile& o) { o.onConnectionLost(text); });
    }

    static int messageArrived(void* context, char* topicName, int topicLen, MQTTAsync_message* message) {
        {
            std::lock_guard lock(registry().mutex);
            auto* bridge = static_cast<Bridge*>(context);
            if (registry().bridges.contains(bridge)) {
                // The limit itself still passes: a payload of exactly 16777216 bytes is taken, one
                // byte more is counted as dropped. The hand-over below is posted in both cases, so
                // that the count reaches the drop log even if no message is waiting.
                if (message->payloadlen > kMaxPayloadBytes) {
                    ++bridge->dropped;
                } else {
                    // The library gives a length of 0 when the topic holds no embedded null
                    // characters, and the name is then read up to its terminator.
                    const QString topic =
                        topicLen > 0 ? QString::fromUtf8(topicName, topicLen) : QString::fromUtf8(topicName);
                    bridge->inbox.push_back(
                        {topic, QByteArray(static_cast<const char*>(message->payload), message->payloadlen)});
                    bridge->inboxBytes += message->payloadlen;
                    bridge->dropped += dropOldestPast(bridge->inbox, bridge->inboxBytes, kMaxWaitingBytes,
                                                      [](const Received& r) { return r.payload.size(); });
                }
                // One hand-over serves every message that arrives until it runs.
                if (!bridge->drainPosted) {
                    bridge->drainPosted = true;
                    post(bridge->owner, [](MqttMobile& o) { o.drainInbox(); });
                }
            }
        }
        // A message arrives only for a client made through the loaded calls.
        const MqttClientCalls* calls = loadedCalls.load();
        // Returning 1 tells the library that the message was handled, which makes the callback
        // responsible for freeing both the message and the topic. This also happens for an
        // unregistered bridge, so a late message does not leak.
        calls->freeMessage(&message);
        calls->free(topicName);
        return 1;
    }
};

MqttMobile::Endpoint MqttMobile::endpointOf(const QUrl& url) {
    Endpoint endpoint;
    const QString scheme = url.scheme().toLower();
    endpoint.host = url.host();
    endpoint.websocket = scheme.startsWith(QLatin1String("ws"));
    endpoint.tls = scheme == QLatin1String("mqtts") || scheme == QLatin1String("wss") ||
                   scheme == QLatin1String("https");
    // The -1 marks an address without a port, which keeps it apart from a port that was written.
    int port = url.port(-1);
    if (port < 0) {
        if (scheme == QLatin1String("mqtt") || scheme == QLatin1String("http"))
            port = 1883;
        else if (scheme == QLatin1String("mqtts") || scheme == QLatin1String("https"))
            port = 8883;
        else if (scheme == QLatin1String("ws"))
            port = 80;
        else if (scheme == QLatin1String("wss"))
            port = 443;
        else
            port = 0;
    } else if (!endpoint.websocket && (port == 80 || port == 443)) {
        // A web port written on a TCP address means the broker of that web host.
        port = endpoint.tls ? 8883 : 1883;
    }
    endpoint.port = port;
    // QUrl returns an IPv6 host without brackets, so "::1" has to become "[::1]"; otherwise its
    // colons would run into the one before the port.
    const QString host = endpoint.host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + endpoint.host + QLatin1Char(']')
                             : endpoint.host;
    QString prefix;
    if (endpoint.websocket)
        prefix = endpoint.tls ? QStringLiteral("wss://") : QStringLiteral("ws://");
    else
        prefix = endpoint.tls ? QStringLiteral("ssl://") : QStringLiteral("tcp://");
    endpoint.serverUri = prefix + host + QLatin1Char(':') + QString::number(port);
    if (endpoint.websocket)
        endpoint.serverUri += url.path(QUrl::FullyEncoded);
    return endpoint;
}

// The new id keeps two clients of the same user apart. A broker closes an existing connection when
// another client connects with the same identifier.
QString MqttMobile::newClientIdentifier() {
    std::optional<QString> name;
    if (const auto application = ApplicationModel::current())
        name = application->user().claim(QStringLiteral("name"));
    return name.value_or(QStringLiteral("unknown")) + QStringLiteral(" : ") + S::newId();
}

// Checks the filter level by level: "a/#" and "+/b" pass, while "a/#/b", "a/b#" and "a+/b" fail.
// The length is measured in UTF-8 bytes and not in characters, because MQTT puts a two-byte length
// before each string.
bool MqttMobile::isValidTopicFilter(const QString& filter) {
    if (filter.isEmpty() || filter.contains(QChar(0)) || filter.toUtf8().size() > 65535)
        return false;
    const QStringList levels = filter.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString& level = levels[i];
        if (level.contains(QLatin1Char('#')) && (level != QLatin1String("#") || i != levels.size() - 1))
            return false;
        if (level.contains(QLatin1Char('+')) && level != QLatin1String("+"))
            return false;
    }
    return true;
}

// Wildcards are allowed in filters but not in the topic of a published message, so "a/+" is a
// valid filter and not a valid name.
bool MqttMobile::isValidTopicName(const QString& topic) {
    return !topic.isEmpty() && !topic.contains(QLatin1Char('#')) && !topic.contains(QLatin1Char('+')) &&
           !topic.contains(QChar(0)) && topic.toUtf8().size() <= 65535;
}

MqttMobile::MqttMobile(const QString& url, std::weak_ptr<IMqttListener> listener,
                       std::optional<QString> username, std::optional<QString> password)
    : m_url(url)
    , m_listener(std::move(listener))
    , m_username(std::move(username))
    , m_password(std::move(password))
    , m_clientId(newClientIdentifier()) {
    // A url that cannot be used leaves m_client null instead of throwing. connect() then answers
    // false, and the other operations return early on the same check.
    const std::optional<Url> address = URI::parse(url);
    if (!address || address->isData() || address->host().isEmpty())
        return;
    m_endpoint = endpointOf(address->url());
    m_calls = clientCalls();
    MQTTAsync client = nullptr;
    if (!m_calls ||
        m_calls->create(&client, m_endpoint->serverUri.toUtf8().constData(), m_clientId.toUtf8().constData(),
                        MQTTCLIENT_PERSISTENCE_NONE, nullptr) != MQTTASYNC_SUCCESS) {
        Log::debug(QStringLiteral("MQTT:: no client for ") + m_endpoint->serverUri, kMqttCaller);
        return;
    }
    m_client = client;
    // The bridge is registered before the library learns its address, so the callbacks recognise
    // it from the first event on.
    m_bridge = new Bridge;
    {
        std::lock_guard lock(Bridge::registry().mutex);
        Bridge::registry().bridges.insert(m_bridge);
    }
    m_calls->setCallbacks(client, m_bridge, &Bridge::connectionLost, &Bridge::messageArrived, nullptr);
}

MqttMobile::~MqttMobile() {
    // The order matters: unregister under the lock, destroy the client, then delete the bridge.
    // The lock is released before destroy, so a callback waiting for it can go on, find its
    // context gone and return while the client is being taken down.
    if (m_bridge) {
        std::lock_guard lock(Bridge::registry().mutex);
        Bridge::registry().bridges.erase(m_bridge);
        std::erase_if(Bridge::registry().calls,
                      [this](const auto& entry) { return entry.second->bridge == m_bridge; });
    }
    if (m_client) {
        MQTTAsync client = m_client;
        m_calls->destroy(&client);
    }
    delete m_bridge;
}

std::shared_ptr<IMqttListener> MqttMobile::listener() const {
    return m_listener.lock();
}

void MqttMobile::reportDisconnected(const QString& origin) {
    if (const auto l = listener())
        l->onDisconnected(origin);
}

// Starts a connection and waits for the broker's answer, which onConnectResult delivers through
// m_connecting. A caller that comes while an attempt is running waits for that attempt and shares
// its result instead of starting another.
QCoro::Task<bool> MqttMobile::connect() {
    // Keeps the wrapper alive while the coroutine is suspended, even if the source lets go of it
    // meanwhile.
    const auto self = shared_from_this();
    if (!m_client || !m_endpoint) {
        Log::debug(QStringLiteral("MQTT:: no broker address in ") + m_url, kMqttCaller);
        co_return false;
    }
    if (m_connected)
        co_return true;
    if (m_connecting && !m_connecting->isDone())
        co_return co_await m_connecting->future();

    // Both parts must be present and not empty, matching the conditions under which the options
    // below receive a password. A user name alone does not trigger the check.
    const bool sendsPassword = m_username && !m_username->isEmpty() && m_password && !m_password->isEmpty();
    if (sendsPassword && !m_endpoint->tls && !isLoopback(m_endpoint->host)) {
        Log::error(QStringLiteral("MQTT:: Not connecting to ") + m_endpoint->host +
                       QStringLiteral(": a password is sent only over an encrypted connection (mqtts or wss) "
                                      "or to this machine"),
                   kMqttCaller);
        co_return false;
    }

    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    options.keepAliveInterval = kKeepAliveSeconds;
    options.cleansession = 1;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.MQTTVersion = MQTTVERSION_3_1;
    // The library does not reconnect by itself; after a loss, a new call of connect() is needed.
    // With a clean session the broker keeps no subscriptions either, which is why m_subscribed is
    // emptied for each new connection.
    options.automaticReconnect = 0;
    if (m_username && !m_username->isEmpty()) {
        m_usernameBytes = m_username->toUtf8();
        options.username = m_usernameBytes.constData();
        if (m_password && !m_password->isEmpty()) {
            m_passwordBytes = m_password->toUtf8();
            options.password = m_passwordBytes.constData();
        }
    }
    if (m_endpoint->tls) {
        // The broker's certificate and name are checked against the system's trusted authorities.
        ssl.enableServerCertAuth = 1;
        ssl.verify = 1;
        options.ssl = &ssl;
    }
    {
        std::lock_guard lock(Bridge::registry().mutex);
        // The owner is set under the lock because library threads read it. The expired() test
        // leaves it alone on later connects.
        if (m_bridge->owner.expired())
            m_bridge->owner = weak_from_this();
    }
    Bridge::Call* call = m_bridge->newCall(Bridge::Kind::connect);
    options.onSuccess = &Bridge::onSuccess;
    options.onFailure = &Bridge::onFailure;
    options.context = call;

    // The local copy identifies this attempt. After the wait it is compared with m_connecting to
    // tell whether disconnect() or a newer attempt has taken over.
    const auto connecting = std::make_shared<Completion<bool>>();
    m_connecting = connecting;
    bool accepted = false;
    const int rc = m_calls->connect(static_cast<MQTTAsync>(m_client), &options);
    // This code means that the library took the request, not that the broker accepted it. If the
    // library refuses, no callback follows, so the call is dropped and the completion is finished
    // here for others waiting on it.
    if (rc == MQTTASYNC_SUCCESS) {
        accepted = co_await connecting->future();
    } else {
        Bridge::dropCall(call);
        connecting->complete(false);
        Log::debug(QStringLiteral("MQTT:: connect refused by the client, code ") + QString::number(rc),
                   kMqttCaller);
    }
    // A positive answer counts only if the connection still stands when the coroutine resumes.
    if (accepted && m_connected)
        co_return true;
    // A disconnect during the connect has told the source already.
    if (m_connecting != connecting)
        co_return false;
    m_connecting.reset();
    Log::debug(QStringLiteral("MQTT:: not connected to ") + m_endpoint->serverUri, kMqttCaller);
    reportDisconnected(QStringLiteral("client"));
    co_return false;
}

void MqttMobile::onConnectResult(bool accepted, const QString& failure) {
    // An answer that arrives after disconnect() has ended the attempt is ignored, so it cannot
    // mark the wrapper as connected again.
    if (!m_connecting || m_connecting->isDone())
        return;
    if (!accepted) {
        Log::debug(QStringLiteral("MQTT:: connect failed: ") + failure, kMqttCaller);
        m_connecting->complete(false);
        return;
    }
    // The flag is set and the old topics are cleared before the listener is told, so that it can
    // subscribe from within onConnected: subscribe() needs the flag, and clearing later would
    // forget the new topics.
    m_connected = true;
    m_subscribed.clear();
    if (const auto l = listener())
        l->onConnected();
    m_connecting->complete(true);
}

void MqttMobile::onConnectionLost(const QString& cause) {
    // After disconnect() the flag is already false, so a loss reported late does not reach the
    // source as a second end with the origin "server".
    if (!m_connected)
        return;
    Log::debug(QStringLiteral("MQTT:: connection lost: ") + cause, kMqttCaller);
    m_connected = false;
    m_subscribed.clear();
    reportDisconnected(QStringLiteral("server"));
}

void MqttMobile::onDisconnectResult() {
    if (m_disconnecting)
        m_disconnecting->complete(true);
}

void MqttMobile::onSubscribeResult(const QString& topic, bool accepted) {
    if (!accepted) {
        // subscribe() records the topic as soon as the library takes the request. Removing it on
        // refusal lets a later subscribe() for the same topic ask the broker again.
        m_subscribed.remove(topic);
        Log::debug(QStringLiteral("MQTT:: subscription refused: ") + topic, kMqttCaller);
        return;
    }
    if (const auto l = listener())
        l->onSubscribed(topic);
}

void MqttMobile::onUnsubscribeResult(const QString& topic) {
    if (const auto l = listener())
        l->onUnsubscribed(topic);
}

void MqttMobile::drainInbox() {
    // What waits is bounded in bytes, so one turn takes it all: a burst neither wakes the thread per
    // message nor holds the window up.
    std::deque<Bridge::Received> batch;
    qint64 dropped = 0;
    {
        // Swapping keeps the lock short: the listener runs without it, and library threads can
        // fill the emptied inbox meanwhile. Contents, byte count and flag are reset in one step,
        // so the next arrival posts a new drain.
        std::lock_guard lock(Bridge::registry().mutex);
        std::swap(batch, m_bridge->inbox);
        std::swap(dropped, m_bridge->dropped);
        m_bridge->inboxBytes = 0;
        m_bridge->drainPosted = false;
    }
    m_dropLog.add(dropped);
    for (const Bridge::Received& received : batch) {
        // Looked up again for every message, because handling one may release the source; the rest
        // of the batch is then discarded.
        const auto l = listener();
        if (!l)
            return;
        const QString text = QString::fromUtf8(received.payload);
        l->onMessage(MqttTopicPayload{received.topic, text});
        l->onPublished(received.topic, text);
    }
}

// Registers the context first and takes it back if the library refuses. True means that the
// request is on its way; the broker's answer comes later through onSubscribeResult or
// onUnsubscribeResult.
bool MqttMobile::request(bool subscribing, const QString& topic) {
    Bridge::Call* call =
        m_bridge->newCall(subscribing ? Bridge::Kind::subscribe : Bridge::Kind::unsubscribe, topic);
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &Bridge::onSuccess;
    options.onFailure = &Bridge::onFailure;
    options.context = call;
    const QByteArray name = topic.toUtf8();
    const auto client = static_cast<MQTTAsync>(m_client);
    const int rc = subscribing ? m_calls->subscribe(client, name.constData(), 0, &options)
                               : m_calls->unsubscribe(client, name.constData(), &options);
    if (rc != MQTTASYNC_SUCCESS)
        Bridge::dropCall(call);
    return rc == MQTTASYNC_SUCCESS;
}

// The result is true on every path, also when nothing was sent, so it does not confirm the
// subscription. The listener's onSubscribed does that.
QCoro::Task<bool> MqttMobile::subscribe(QString topic) {
    Log::debug(QStringLiteral("MQTT:: subscribing to ") + topic, kMqttCaller);
    if (!m_client || !m_connected || m_subscribed.contains(topic) || !isValidTopicFilter(topic))
        co_return true;
    // No suspension lies between the request and the insert, and the answer is queued, so a
    // refusal handled on this thread removes the topic after it was added.
    if (request(true, topic))
        m_subscribed.insert(topic);
    co_return true;
}

QCoro::Task<bool> MqttMobile::unsubscribe(QString topic) {
    Log::debug(QStringLiteral("MQTT:: unsubscribing from ") + topic, kMqttCaller);
    if (!m_client || !m_connected || !isValidTopicFilter(topic))
        co_return true;
    // The topic is forgotten once the request is taken, without waiting for the broker, so a
    // following subscribe() sends a new request.
    if (request(false, topic))
        m_subscribed.remove(topic);
    co_return true;
}

QCoro::Task<bool> MqttMobile::publish(QString topic, QString message) {
    if (!m_client || !m_connected || !isValidTopicName(topic))
        co_return false;
    const QByteArray name = topic.toUtf8();
    const QByteArray payload = message.toUtf8();
    // The two zeros are the quality of service and the retain flag. No response options are
    // passed, so true says that the client took the message and not that the broker received it.
    const int rc = m_calls->send(static_cast<MQTTAsync>(m_client), name.constData(), int(payload.size()),
                                 payload.constData(), 0, 0, nullptr);
    co_return rc == MQTTASYNC_SUCCESS;
}

QCoro::Task<bool> MqttMobile::disconnect() {
    const auto self = shared_from_this();
    Log::debug(QStringLiteral("MQTT:: disconnecting from ") + m_url, kMqttCaller);
    if (!m_client)
        co_return true;
    // Read before the attempt is completed and reset below; afterwards it would be false and a
    // connection still being opened would not be closed.
    const bool connecting = m_connecting && !m_connecting->isDone();
    if (m_connecting) {
        m_connecting->complete(false);
        m_connecting.reset();
    }
    // The library is asked as well, because it may already be connected while the report to this
    // thread is still queued.
    const bool open = m_connected || connecting || m_calls->isConnected(static_cast<MQTTAsync>(m_client));
    // Cleared before the request goes out, so publish() and subscribe() do nothing while the
    // connection is closing.
    m_connected = false;
    m_subscribed.clear();
    if (open) {
        const auto done = std::make_shared<Completion<bool>>();
        m_disconnecting = done;
        Bridge::Call* call = m_bridge->newCall(Bridge::Kind::disconnect);
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        options.timeout = 0;
        options.onSuccess = &Bridge::onSuccess;
        options.onFailure = &Bridge::onFailure;
        options.context = call;
        if (m_calls->disconnect(static_cast<MQTTAsync>(m_client), &options) == MQTTASYNC_SUCCESS) {
            // Ends the wait after 5000 milliseconds if the library does not answer, so the source
            // is still told about the disconnect. The timer's function holds the completion itself
            // and does not depend on the wrapper.
            const std::unique_ptr<TimerHandle> guard =
                Clock::instance().singleShot(5000, [done] { done->complete(false); });
            co_await done->future();
        } else {
            Bridge::dropCall(call);
        }
    }
    // Reached also when nothing was open, so a source with a client hears of the end after each
    // call.
    reportDisconnected(QStringLiteral("client"));
    co_return true;
}

// The wrapper must be owned by a shared pointer: connect() and disconnect() call shared_from_this,
// which throws for an object that has no such owner.
std::shared_ptr<MqttMobile> getMqtt(const QString& url, std::weak_ptr<IMqttListener> listener,
                                    std::optional<QString> username, std::optional<QString> password) {
    return std::make_shared<MqttMobile>(url, std::move(listener), std::move(username), std::move(password));
}

} // namespace vyn
