#pragma once

// The few MQTT 3.1.1 packets the tests' and benchmarks' bare clients send, written byte by byte so that
// what the broker carries is seen without a second client library in between. Header-only, so the
// benchmarks use it too.

#include <QByteArray>

namespace vyn::test::mqtt {

/// `text` after its length in two bytes, high byte first.
inline QByteArray lengthPrefixed(const QByteArray& text) {
    QByteArray out;
    out += char(text.size() >> 8);
    out += char(text.size() & 0xff);
    return out + text;
}

/// A packet of `type` (the first byte, flags included) around `body`, its remaining length in the
/// variable-length encoding of seven bits a byte.
inline QByteArray packet(int type, const QByteArray& body) {
    QByteArray out(1, char(type));
    qsizetype length = body.size();
    do {
        char byte = char(length % 128);
        length /= 128;
        if (length > 0)
            byte = char(byte | 0x80);
        out += byte;
    } while (length > 0);
    return out + body;
}

/// CONNECT with a clean session, a keep-alive of 60 s and `clientId`.
inline QByteArray connectPacket(const QByteArray& clientId) {
    QByteArray body = lengthPrefixed("MQTT");
    body += char(4);
    body += char(0x02);
    body += QByteArray("\x00\x3C", 2);
    body += lengthPrefixed(clientId);
    return packet(0x10, body);
}

/// PUBLISH at QoS 0.
inline QByteArray publishPacket(const QByteArray& topic, const QByteArray& payload) {
    return packet(0x30, lengthPrefixed(topic) + payload);
}

} // namespace vyn::test::mqtt
