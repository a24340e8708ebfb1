#pragma once

// A real MQTT broker for tests: mosquitto started from a temporary configuration on a free port of
// 127.0.0.1, stopped (or killed, as a crash would end it) and started again on the same port.
// Header-only, so the benchmarks use it too.

#include "support/restart_port.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace vyn::test {

class MosquittoBroker final {
public:
    /// Picks a free port and starts the broker on it.
    MosquittoBroker() : m_port(restartablePort()) { start(); }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    static QString program() {
        const QString found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        return found;
    }

    quint16 port() const { return m_port; }
    /// "mqtt://127.0.0.1:<port>".
    QString url(const QString& scheme = QStringLiteral("mqtt")) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
    }
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    /// What the broker wrote so far, over all its runs (its log goes to stderr): errors, warnings and
    /// the clients that connected and went.
    QString output() const { return m_output; }

    /// Starts the broker and waits until it accepts connections; false when it did not come up.
    bool start() {
        if (isRunning())
            return true;
        if (!m_dir.isValid() || m_port == 0)
            return false;
        const QString config = QDir(m_dir.path()).filePath(QStringLiteral("mosquitto.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QStringLiteral("listener %1 127.0.0.1\n"
                                  "allow_anonymous true\n"
                                  "persistence false\n"
                                  "log_dest stderr\n"
                                  "log_type error\n"
                                  "log_type warning\n"
                                  "log_type notice\n"
                                  "connection_messages true\n"
                                  "max_queued_messages 0\n")
                       .arg(m_port)
                       .toUtf8());
        file.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(),
                         [this] { m_output += QString::fromUtf8(m_process->readAll()); });
        m_process->start(program(), {QStringLiteral("-c"), config});
        if (!m_process->waitForStarted(5000))
            return false;
        return waitForPort(true, 10000);
    }

    /// Stops the broker the polite way.
    void stop() {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    /// Ends the broker at once, as a crash would: no client hears a goodbye.
    void kill() {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

private:
    /// Runs the event loop until a connection to the port succeeds (or fails, with `up` false).
    bool waitForPort(bool up, int timeoutMs) const {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            const bool connected = socket.waitForConnected(200);
            socket.abort();
            if (connected == up)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

} // namespace vyn::test
