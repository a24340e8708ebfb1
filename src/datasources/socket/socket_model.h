#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/reconnect_backoff.h"
#include "datasources/datasource/stream_backlog.h"
#include "datasources/socket/socket.h"

#include <memory>
#include <optional>

namespace vyn {

class FileBase;

/// The SOCKET element: one WebSocket connection whose text messages become rows, whose closing by the
/// server is published as a result (code 1000) or a failure, and which sends the texts and files that
/// event strings hand it.
class SocketModel final : public DataSourceModel, public ISocketListener {
public:
    /// The smallest chunk size that splits a message; below it a message goes whole.
    static constexpr qint64 kMinChunkSize = 1024;

    SocketModel(WidgetModel* parent, const QString& id);
    ~SocketModel() override;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Makes the socket from `url` when there is none and connects it; answers whether it is connected.
    /// From then on a connection that fails or that the server drops is tried again, after a growing
    /// pause, until `stop`.
    QCoro::Task<bool> start(StartArgs args) override;
    /// Closes the connection (not waited for) and drops the socket; the next start makes a new one.
    QCoro::Task<bool> stop() override;
    void dispose() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// Sends `message`: the file of the scope's file table filed under exactly that text, else the text,
    /// in parts of `chunkSize` when that is at least 1024 and smaller than the message.
    QCoro::Task<bool> send(QString message, std::optional<bool> binary, std::optional<qint64> chunkSize);

    // ISocketListener.
    QCoro::Task<> onConnected() override;
    QCoro::Task<> onDisconnected(qint64 code, std::optional<QString> reason) override;
    QCoro::Task<> onError() override;
    void onMessage(const QString& text) override;
    void onConnectFailed(const QString& reason) override;

    /// The listener of `url`: the socket takes the new address; an initialised, auto-executing, enabled
    /// source moves its connection there, or connects there when it is waiting to connect again.
    void onUrlChange(Observable& url);

    std::optional<QString> url() const;
    qint64 received() const;
    std::optional<QString> message() const;
    std::optional<bool> connected() const;
    const std::shared_ptr<Socket>& socket() const { return m_socket; }
    /// True while a lost connection waits to be tried again.
    bool reconnecting() const { return m_backoff.isWaiting(); }
    /// What waits to be published; none before the first message.
    const StreamBacklog* backlog() const { return m_backlog.get(); }

private:
    QCoro::Task<bool> sendText(QString message, bool binary, std::optional<qint64> chunkSize);
    QCoro::Task<bool> sendFile(std::shared_ptr<FileBase> file, bool binary, std::optional<qint64> chunkSize);
    void setConnected(bool connected);
    /// The rows of a message: its JSON or XML rows (`read`), else one row holding the text as "message".
    static Data messageRows(const QString& text, Data read);
    std::shared_ptr<ISocketListener> asListener();
    QCoro::Task<> publish(std::vector<StreamMessage> batch);
    /// Takes `url` as the socket's address; with `connect` an open connection moves there and a source
    /// that wants a connection connects there.
    QCoro::Task<> moveTo(QString url, bool connect);
    /// After a loss this side did not ask for: a later attempt to connect, while the source wants one.
    void scheduleReconnect();
    /// Whether a connection closed with `code` may come back.
    static bool closeIsTransient(qint64 code);

    std::shared_ptr<Socket> m_socket;
    std::unique_ptr<StreamBacklog> m_backlog;
    ReconnectBackoff m_backoff;
    /// Started and not stopped: a lost connection is tried again.
    bool m_wanted = false;
    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_onconnected;
    std::shared_ptr<StringObservable> m_ondisconnected;
    std::shared_ptr<StringObservable> m_onerror;
    std::shared_ptr<StringObservable> m_onmessage;
    std::shared_ptr<IntegerObservable> m_received;
    std::shared_ptr<StringObservable> m_message;
    std::shared_ptr<BooleanObservable> m_connected;
};

} // namespace vyn
