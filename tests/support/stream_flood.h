#pragma once

// Servers that send as fast as a peer takes it, each on a thread of its own as a real server is on a
// machine of its own, and the measures of a program under such a flood: a heartbeat through the event
// loop (the window paints only while it turns) and the memory the process holds. Header-only.

#include "support/mqtt_packets.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace vyn::test {

/// A timer of the event loop that should fire every 100 ms: how often it did, and its longest wait.
class Heartbeat final {
public:
    Heartbeat() {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_beats;
            m_longestGapMs = std::max(m_longestGapMs, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }
    int beats() const { return m_beats; }
    qint64 longestGapMs() const { return std::max(m_longestGapMs, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int m_beats = 0;
    qint64 m_longestGapMs = 0;
};

/// The memory the process holds now (its resident set), in bytes.
inline qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

/// What a flood did to the program: how often a heartbeat of 100 ms fired, its longest wait, and by how
/// much the memory held grew at its highest.
struct FloodOutcome {
    int beats = 0;
    qint64 longestGapMs = 0;
    qint64 grownBytes = 0;
};

/// Runs the event loop for `ms` of real time while a flood goes on, watching the heartbeat and the
/// memory.
inline FloodOutcome watchFlood(int ms) {
    const qint64 before = residentBytes();
    qint64 peak = before;
    Heartbeat heartbeat;
    QElapsedTimer flooding;
    flooding.start();
    while (flooding.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        peak = std::max(peak, residentBytes());
    }
    return {heartbeat.beats(), heartbeat.longestGapMs(), peak - before};
}

/// How many times slower the code runs in this build: the address sanitizer makes every step of a
/// flood several times dearer, so fewer heartbeats fit in the same time.
/// The address sanitizer also keeps freed memory from reuse, up to its quarantine of 256 MB, so a flood
/// that frees as fast as it takes grows the memory by that much more in such a build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 5;
inline constexpr qint64 kHeldFreedMb = 256;
#else
inline constexpr int kSlowdown = 1;
inline constexpr qint64 kHeldFreedMb = 0;
#endif

/// Whether the program stayed responsive under a flood: a heartbeat of 100 ms fired at least ten times
/// (fewer in a sanitized build) and never waited three seconds (generous bounds, for a loaded machine),
/// and its memory grew by less than `maxGrowthMb` (beyond what the sanitizer holds).
inline ::testing::AssertionResult stayedResponsive(const FloodOutcome& flooded, qint64 maxGrowthMb) {
    if (flooded.beats < 10 / kSlowdown || flooded.longestGapMs >= 3000)
        return ::testing::AssertionFailure()
               << flooded.beats << " heartbeats, the longest wait " << flooded.longestGapMs << " ms";
    if (flooded.grownBytes >= (maxGrowthMb + kHeldFreedMb) * 1024 * 1024)
        return ::testing::AssertionFailure()
               << "the memory grew by " << flooded.grownBytes / 1048576 << " MB";
    return ::testing::AssertionSuccess();
}

/// A thread with its own event loop; what `make` builds lives on it until the thread ends.
class FloodThread final : public QThread {
public:
    using Make = std::function<std::shared_ptr<void>()>;
    explicit FloodThread(Make make)
        : m_make(std::move(make)) {}
    ~FloodThread() override {
        quit();
        wait();
    }

protected:
    void run() override {
        std::shared_ptr<void> state = m_make();
        exec();
        state.reset();
    }

private:
    Make m_make;
};

/// Publishes `payload` on `topic` at QoS 0 to the broker on `port`, again and again, as fast as the
/// broker takes it, until destroyed.
class MqttFlood final {
public:
    MqttFlood(quint16 port, const QByteArray& topic, const QByteArray& payload)
        : m_thread([port, packet = mqtt::publishPacket(topic, payload)]() -> std::shared_ptr<void> {
            auto socket = std::make_shared<QTcpSocket>();
            auto* timer = new QTimer(socket.get());
            timer->setInterval(0);
            QTcpSocket* s = socket.get();
            QObject::connect(timer, &QTimer::timeout, s, [s, packet] {
                while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 16 * 1024 * 1024)
                    s->write(packet);
            });
            QObject::connect(s, &QTcpSocket::connected, s, [s, timer] {
                s->write(mqtt::connectPacket("flood"));
                timer->start();
            });
            // What the broker answers is not looked at.
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            s->connectToHost(QHostAddress::LocalHost, port);
            return socket;
        }) {
        m_thread.start();
    }

private:
    FloodThread m_thread;
};

/// A server on its own thread, listening on a free port of 127.0.0.1 once made.
class ListeningThread final {
public:
    /// `make` builds the server on the thread and answers it with the port it listens on.
    using Make = std::function<std::pair<std::shared_ptr<void>, quint16>()>;
    explicit ListeningThread(Make make)
        : m_thread([this, make = std::move(make)] {
            auto [server, port] = make();
            m_port = port;
            m_listening.release();
            return server;
        }) {
        m_thread.start();
        m_listening.tryAcquire(1, 10000);
    }
    quint16 port() const { return m_port; }

private:
    std::atomic<quint16> m_port{0};
    QSemaphore m_listening;
    FloodThread m_thread;
};

/// A WebSocket server on 127.0.0.1 that sends `message` to every client again and again, as fast as
/// the client takes it, until destroyed.
class WebSocketFlood final {
public:
    explicit WebSocketFlood(const QString& message)
        : m_server([message]() -> std::pair<std::shared_ptr<void>, quint16> {
            auto server =
                std::make_shared<QWebSocketServer>(QStringLiteral("flood"), QWebSocketServer::NonSecureMode);
            QWebSocketServer* s = server.get();
            QObject::connect(s, &QWebSocketServer::newConnection, s, [s, message] {
                while (QWebSocket* client = s->nextPendingConnection()) {
                    client->setParent(s);
                    auto pending = std::make_shared<qint64>(0);
                    QObject::connect(client, &QWebSocket::bytesWritten, client, [pending](qint64 bytes) {
                        *pending = std::max<qint64>(0, *pending - bytes);
                    });
                    auto* timer = new QTimer(client);
                    timer->setInterval(0);
                    QObject::connect(timer, &QTimer::timeout, client, [client, pending, message] {
                        for (int i = 0; i < 1000 && *pending < 1024 * 1024; ++i)
                            *pending += client->sendTextMessage(message);
                    });
                    QObject::connect(client, &QWebSocket::disconnected, timer, &QTimer::stop);
                    timer->start();
                }
            });
            s->listen(QHostAddress::LocalHost, 0);
            return {server, s->serverPort()};
        }) {}
    /// "ws://127.0.0.1:<port>/".
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.port()); }

private:
    ListeningThread m_server;
};

/// An HTTP server on 127.0.0.1 that answers every request with an event stream of `event` again and
/// again, as fast as the client takes it, until destroyed.
class EventStreamFlood final {
public:
    explicit EventStreamFlood(const QByteArray& event)
        : m_server([event]() -> std::pair<std::shared_ptr<void>, quint16> {
            auto server = std::make_shared<QTcpServer>();
            QTcpServer* s = server.get();
            QObject::connect(s, &QTcpServer::newConnection, s, [s, event] {
                while (QTcpSocket* client = s->nextPendingConnection()) {
                    client->setParent(s);
                    auto* timer = new QTimer(client);
                    timer->setInterval(0);
                    QObject::connect(timer, &QTimer::timeout, client, [client, event] {
                        while (client->state() == QAbstractSocket::ConnectedState &&
                               client->bytesToWrite() < 4 * 1024 * 1024)
                            client->write(event);
                    });
                    // The request is taken as it comes; the answer starts once its head has arrived.
                    QObject::connect(client, &QTcpSocket::readyRead, client, [client, timer] {
                        const QByteArray head = client->readAll();
                        if (timer->isActive() || !head.contains("\r\n\r\n"))
                            return;
                        client->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                      "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
                        timer->start();
                    });
                    QObject::connect(client, &QTcpSocket::disconnected, timer, &QTimer::stop);
                }
            });
            s->listen(QHostAddress::LocalHost, 0);
            return {server, s->serverPort()};
        }) {}
    /// "http://127.0.0.1:<port>/stream".
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/stream").arg(m_server.port()); }

private:
    ListeningThread m_server;
};

} // namespace vyn::test
