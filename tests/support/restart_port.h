#pragma once

// A port for a test server that goes away and comes back on the same port. A port the kernel hands
// out (listen on 0) lies in its ephemeral range, which every other test process draws from too, for
// its own servers and for the local end of each connection it opens: while the server is away,
// any of them can take the port, and the server then cannot come back. A port below that range is
// never handed out that way; it is picked at random and checked free, so parallel runs rarely meet.

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace vyn::test {

inline quint16 restartablePort() {
    quint16 firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        bool ok = false;
        const uint low = bounds.value(0).toUInt(&ok);
        if (ok && low > 2048 && low <= 65535)
            firstEphemeral = quint16(low);
    }
    const quint16 lowest = firstEphemeral > 12048 ? 10000 : 1024;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(uint(lowest), uint(firstEphemeral)));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace vyn::test
