#pragma once

// A WebSocket server on 127.0.0.1 living on the test's event loop: it records the connections it
// accepted and every message it got, sends texts to its clients, closes them with a code and a reason,
// and can go away and come back on the same port. Header-only, so the benchmarks use it too.

#include "support/restart_port.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

namespace vyn::test {

class WebSocketServer final {
public:
    WebSocketServer() { listen(); }
    ~WebSocketServer() { stop(); }
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    /// Listens on `port` (a free one when 0); the port stays the same when it comes back.
    bool listen(quint16 port = 0) {
        m_server =
            std::make_unique<QWebSocketServer>(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
        if (!port)
            port = m_port ? m_port : restartablePort();
        if (!m_server->listen(QHostAddress::LocalHost, port))
            return false;
        m_port = m_server->serverPort();
        QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_server.get(),
                         [this] { accept(); });
        return true;
    }
    bool isListening() const { return m_server && m_server->isListening(); }
    quint16 port() const { return m_port; }
    /// "ws://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    /// Goes away: stops listening and drops every connection without a closing handshake.
    void stop() {
        for (const QPointer<QWebSocket>& client : std::as_const(m_clients))
            if (client)
                client->abort();
        m_clients.clear();
        if (m_server)
            m_server->close();
        m_server.reset();
    }

    /// Sends `text` to every open connection.
    void sendText(const QString& text) {
        for (const QPointer<QWebSocket>& client : std::as_const(m_clients))
            if (client && client->state() == QAbstractSocket::ConnectedState)
                client->sendTextMessage(text);
    }
    void sendBinary(const QByteArray& bytes) {
        for (const QPointer<QWebSocket>& client : std::as_const(m_clients))
            if (client && client->state() == QAbstractSocket::ConnectedState)
                client->sendBinaryMessage(bytes);
    }
    /// Closes every connection with a closing handshake of `code` and `reason`.
    void closeAll(QWebSocketProtocol::CloseCode code, const QString& reason = {}) {
        for (const QPointer<QWebSocket>& client : std::as_const(m_clients))
            if (client)
                client->close(code, reason);
    }

    /// Open connections.
    int openCount() const {
        int count = 0;
        for (const QPointer<QWebSocket>& client : m_clients)
            if (client && client->state() == QAbstractSocket::ConnectedState)
                ++count;
        return count;
    }
    /// Connections accepted since the server was made.
    int connectionCount() const { return m_connections; }
    /// The addresses the clients asked for, in order.
    const QList<QUrl>& requestUrls() const { return m_requestUrls; }
    /// Text messages received, in order, from every client.
    const QStringList& texts() const { return m_texts; }
    const QList<QByteArray>& binaries() const { return m_binaries; }
    void clearMessages() {
        m_texts.clear();
        m_binaries.clear();
    }
    /// Called for every text message, with the connection it came on.
    std::function<void(QWebSocket*, const QString&)> onText;
    /// Called for every connection as soon as its handshake is accepted.
    std::function<void(QWebSocket*)> onOpen;

private:
    void accept() {
        while (QWebSocket* client = m_server->nextPendingConnection()) {
            ++m_connections;
            m_requestUrls.append(client->requestUrl());
            m_clients.append(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [this, client](const QString& text) {
                                 m_texts.append(text);
                                 if (onText)
                                     onText(client, text);
                             });
            QObject::connect(client, &QWebSocket::binaryMessageReceived, client,
                             [this](const QByteArray& bytes) { m_binaries.append(bytes); });
            QObject::connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
            if (onOpen)
                onOpen(client);
        }
    }

    std::unique_ptr<QWebSocketServer> m_server;
    quint16 m_port = 0;
    QList<QPointer<QWebSocket>> m_clients;
    QList<QUrl> m_requestUrls;
    QStringList m_texts;
    QList<QByteArray> m_binaries;
    int m_connections = 0;
};

} // namespace vyn::test
