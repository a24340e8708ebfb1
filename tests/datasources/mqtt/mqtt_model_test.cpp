// The MQTT source against a real mosquitto broker on 127.0.0.1: subscriptions, messages in UTF-8 both
// ways (checked byte for byte with a plain client of our own), publishing, the connection's end by
// either side, reconnection after the broker was killed, and the rules of address, port and password.

#include "datasources/data_source_fixture.h"

#include "datasources/mqtt/mqtt_model.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_packets.h"
#include "support/event_wait.h"
#include "support/reconnect_pauses.h"
#include "support/stream_flood.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace vyn {
namespace {

using test::MosquittoBroker;

/// A bare MQTT 3.1.1 client over TCP, to see the bytes the broker carries.
class PlainClient {
public:
    // Opens the connection and waits for the CONNACK. The CONNECT packet is written before the
    // socket is connected; QTcpSocket buffers it until then. The client identifier comes from the
    // port, so two of these clients on one broker would share it, and a broker ends the older
    // connection when an identifier comes a second time.
    bool connect(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { read(); });
        m_socket.write(test::mqtt::connectPacket("plain-" + QByteArray::number(port)));
        return wait([this] { return m_connacks > 0; });
    }
    // Sends a SUBSCRIBE with packet identifier 1 and quality of service 0, then waits for one more
    // SUBACK than before. The return code inside the SUBACK is not looked at, so true means
    // answered, not granted.
    bool subscribe(const QByteArray& filter) {
        const int before = m_subacks;
        // The length 2 is passed explicitly because the bytes begin with a zero, at which a plain
        // C string would end.
        m_socket.write(test::mqtt::packet(0x82, QByteArray("\x00\x01", 2) +
                                                    test::mqtt::lengthPrefixed(filter) + char(0)));
        return wait([&] { return m_subacks > before; });
    }
    // Queues the packet and returns; the bytes leave while the event loop runs, so a caller has to
    // wait for their effect.
    void publish(const QByteArray& topic, const QByteArray& payload) {
        m_socket.write(test::mqtt::publishPacket(topic, payload));
    }
    // Satisfied by count messages or more. A test that needs an exact number must compare
    // messages.size() afterwards.
    bool waitForMessages(int count) {
        return wait([&] { return messages.size() >= count; });
    }
    // Topic and payload as raw bytes, in order of arrival, so that encodings can be compared
    // without any conversion.
    QList<QPair<QByteArray, QByteArray>> messages;

private:
    // Cuts the byte stream into MQTT packets. TCP keeps no packet borders, so one call may find
    // several packets or part of one; whole packets are taken off the front of m_buffer and a
    // partial one stays there for the next readyRead.
    void read() {
        m_buffer += m_socket.readAll();
        for (;;) {
            qsizetype length = 0;
            int shift = 0;
            // Byte 0 holds type and flags, so the remaining length starts at byte 1. It comes in
            // groups of seven bits, lowest first, with the top bit set while more follow: C1 02
            // gives 65 + (2 << 7) = 321.
            qsizetype at = 1;
            for (;; ++at) {
                // The length is not complete yet, or the buffer is empty. Nothing has been
                // removed, so the next call parses this packet again from its first byte.
                if (at >= m_buffer.size())
                    return;
                length += qsizetype(uchar(m_buffer[at]) & 0x7f) << shift;
                shift += 7;
                if (!(uchar(m_buffer[at]) & 0x80))
                    break;
            }
            // Steps from the last length byte to the first byte of the body.
            ++at;
            if (m_buffer.size() < at + length)
                return;
            // The upper four bits are the packet type: 2 is CONNACK, 9 is SUBACK and 3 is PUBLISH.
            // Packets of other types are taken off the buffer and ignored.
            const int type = uchar(m_buffer[0]) >> 4;
            const QByteArray body = m_buffer.mid(at, length);
            m_buffer.remove(0, at + length);
            if (type == 2)
                ++m_connacks;
            else if (type == 9)
                ++m_subacks;
            else if (type == 3) {
                // The topic has a two-byte length in front, high byte first: 00 05 followed by
                // "out/a" puts the payload at offset 7. No packet identifier lies between them,
                // because the subscription asks for quality of service 0.
                const int topicLength = (uchar(body[0]) << 8) | uchar(body[1]);
                messages.append({body.mid(2, topicLength), body.mid(2 + topicLength)});
            }
        }
    }
    static bool wait(const std::function<bool()>& condition) { return test::waitUntil(condition); }

    QTcpSocket m_socket;
    // Bytes received but not yet taken as a whole packet.
    QByteArray m_buffer;
    // Counters instead of flags, so that subscribe() can wait for the next answer even when
    // earlier ones have been seen.
    int m_connacks = 0;
    int m_subacks = 0;
};

// Gives each test a broker process of its own, which it may stop, kill and start again. Network
// traffic runs in real time and is awaited with waitFor(), while the source's pauses follow the
// fixture's clock and pass when a test advances it. Event strings are recorded in events, where
// count() looks them up.
class MqttModelTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a machine without
        // mosquitto reports this line and not a row of time-outs.
        ASSERT_FALSE(MosquittoBroker::program().isEmpty());
        ASSERT_TRUE(broker.isRunning()) << broker.output().toStdString();
    }
    /// A source on the broker; `extra` goes into the element.
    MqttModel* mqtt(const QString& extra) {
        // The two-argument arg() replaces both places in one pass, so a percent sign inside extra
        // is not taken for another placeholder.
        return build<MqttModel>(QStringLiteral(R"x(<MQTT id="m" url="%1" %2/>)x").arg(broker.url(), extra));
    }
    // Turns the event loop until the condition holds and answers false when the time runs out.
    // With a condition that is false throughout it serves as a plain pause, which tests use to let
    // unwanted messages arrive.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
        return test::waitUntil(condition, timeoutMs);
    }
    // Matches by substring, so the source's id in front, as in "m: got()", does no harm. An event
    // name that is contained in another one would be counted for both, so names within a test have
    // to differ.
    int count(const QString& event) const { return int(events.filter(event).size()); }

    MosquittoBroker broker;
};

// Holds UTF-8 sequences of two, three and four bytes, the last of which needs a surrogate pair in
// a QString. The literal is split before the C because a hex escape would swallow it as a further
// digit.
const QString kText = QString::fromUtf8("21.5 \xC2\xB0"
                                        "C \xE2\x80\x94 \xC3\xBC\xC3\xB1\xC3\xAF \xF0\x9F\x98\x80");

TEST_F(MqttModelTest, AMessageOnASubscribedTopicBecomesTopicAndMessageWithItsTextIntactBothWays) {
    auto* m = mqtt(QStringLiteral(
        R"x(subscriptions="sensors/#" onmessage="got()" onpublished="seen()" onsuccess="never()" onsubscribed="subscribed()")x"));
    ASSERT_TRUE(m);
    test::RecordingListener listener;
    m->registerDataListener(&listener);
    EXPECT_TRUE(run(m->start()));
    EXPECT_EQ(m->connected(), true);
    // start() returns once connected, while the subscription is confirmed later. A message
    // published before that would not be delivered to the source.
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 1; }));

    PlainClient plain;
    ASSERT_TRUE(plain.connect(broker.port()));
    ASSERT_TRUE(plain.subscribe("out/#"));

    plain.publish("sensors/t1", kText.toUtf8());
    // received() can rise before the publication is through, so busy() has to clear before rows
    // and events are read.
    ASSERT_TRUE(waitFor([&] { return m->received() == 1 && !m->busy(); }));
    EXPECT_EQ(m->topic(), QStringLiteral("sensors/t1"));
    EXPECT_EQ(m->message(), kText);
    EXPECT_EQ(column(m->rows(), QStringLiteral("topic")), QStringLiteral("sensors/t1"));
    EXPECT_EQ(column(m->rows(), QStringLiteral("message")), kText);
    EXPECT_EQ(m->statuscode(), 200);
    EXPECT_EQ(count(QStringLiteral("got()")), 1);
    EXPECT_EQ(count(QStringLiteral("seen()")), 1) << "every message received also runs onpublished";
    EXPECT_EQ(count(QStringLiteral("never()")), 0);

    plain.publish("sensors/t2", R"x({"t":21.5,"unit":"°C"})x");
    ASSERT_TRUE(waitFor([&] { return m->received() == 2 && !m->busy(); }));
    // A JSON object becomes a row with its own fields, so unit is filled although the message was
    // one text.
    EXPECT_EQ(column(m->rows(), QStringLiteral("unit")), QString::fromUtf8("\xC2\xB0"
                                                                           "C"));
    EXPECT_EQ(column(m->rows(), QStringLiteral("topic")), QString()) << "JSON rows get no topic";

    // Publishing: UTF-8 on the wire; one argument or a wildcard topic sends nothing.
    const auto args = [](std::initializer_list<QString> texts) {
        ValueList list;
        for (const QString& t : texts)
            list.push_back(Value(t));
        return Value(std::make_shared<ValueList>(list));
    };
    // A topic without a message is answered with true all the same, so the missing delivery can be
    // seen just at the other client.
    EXPECT_EQ(
        run(m->execute(QStringLiteral("m"), QStringLiteral("publish"), args({QStringLiteral("out/only")}))),
        Value(true));
    // Wildcards belong to subscriptions; a message cannot be published to one.
    EXPECT_EQ(
        run(m->execute(QStringLiteral("m"), QStringLiteral("write"), args({QStringLiteral("out/#"), kText}))),
        Value(true));
    EXPECT_EQ(run(m->execute(QStringLiteral("m"), QStringLiteral("publish"),
                             args({QStringLiteral("out/a"), kText}))),
              Value(true));
    ASSERT_TRUE(plain.waitForMessages(1));
    // Gives anything sent by the two earlier calls another 200 ms to show up before the exact
    // count is checked.
    waitFor([] { return false; }, 200);
    ASSERT_EQ(plain.messages.size(), 1);
    EXPECT_EQ(plain.messages[0].first, "out/a");
    EXPECT_EQ(plain.messages[0].second, kText.toUtf8());
}

// Follows one source through connect, disconnect and connect, counting the event strings at each
// stage.
TEST_F(MqttModelTest, StopIsADisconnectionByTheClientAndAStartConnectsAgain) {
    auto* m = mqtt(QStringLiteral(
        R"x(subscriptions="a/b" ondisconnected="gone()" onsuccess="ok()" onconnected="hello()")x"));
    EXPECT_TRUE(run(m->start()));
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("hello()")) == 1; }));

    EXPECT_EQ(run(m->execute(QStringLiteral("m"), QStringLiteral("disconnect"), Value())), Value(true));
    EXPECT_EQ(m->connected(), false);
    // ondisconnected runs after the call has returned, so it is awaited.
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("gone()")) == 1 && !m->busy(); }));
    EXPECT_EQ(m->statusmessage(), QStringLiteral("Disconnected by client"));
    EXPECT_EQ(m->statuscode(), 200);
    // A disconnection that was asked for counts as a success, with code 200, and not as a failure.
    EXPECT_EQ(m->status(), QStringLiteral("success"));
    // Connecting and disconnecting together ran onsuccess once.
    EXPECT_EQ(count(QStringLiteral("ok()")), 1);

    EXPECT_EQ(run(m->execute(QStringLiteral("m"), QStringLiteral("connect"), Value())), Value(true));
    EXPECT_EQ(m->connected(), true);
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("hello()")) == 2; }));
}

TEST_F(MqttModelTest, TheBrokerKilledAndRestartedReconnectsAndSubscribesAgain) {
    auto* m = mqtt(QStringLiteral(
        R"x(subscriptions="live/#" autoquery="10s" ondisconnected="gone()" onsubscribed="subscribed()")x"));
    EXPECT_TRUE(run(m->start()));
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 1; }));
    // A topic subscribed by an event string is not subscribed again after a reconnection.
    run(m->execute(QStringLiteral("m"), QStringLiteral("subscribe"),
                   Value(std::make_shared<ValueList>(ValueList{Value(QStringLiteral("extra/#"))}))));
    // Each confirmed topic runs onsubscribed, so live/# and extra/# make two. After the
    // reconnection one more is expected, for live/# alone.
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 2; }));

    broker.kill();
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("gone()")) == 1 && !m->busy(); }, 10000));
    EXPECT_EQ(m->statusmessage(), QStringLiteral("Disconnected by server"));
    EXPECT_EQ(m->connected(), false) << "connected follows the connection";

    ASSERT_TRUE(broker.start()) << broker.output().toStdString();
    // Lets the ten seconds of autoquery pass on the test's clock, with the broker already up
    // again.
    clock.advance(10000);
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 3; }, 10000));
    EXPECT_EQ(m->connected(), true);

    PlainClient plain;
    ASSERT_TRUE(plain.connect(broker.port()));
    // Sent before the message on live/1. Were extra/# still subscribed, this one would arrive
    // first and be the message seen below.
    plain.publish("extra/x", "not subscribed any more");
    plain.publish("live/1", "back");
    ASSERT_TRUE(waitFor([&] { return m->received() == 1; }));
    EXPECT_EQ(m->message(), QStringLiteral("back"));
}

// Without autoquery: a broker that goes away (politely or as in a crash) leaves the source not
// connected, and when it comes back the source connects again by itself after its pause, subscribes to
// its topics again and gets the messages, while the attempts that failed meanwhile told nobody.
TEST_F(MqttModelTest, ALostBrokerIsNotConnectedAndIsConnectedAgainWhenItComesBack) {
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "killed" : "stopped");
        const QString id = crash ? QStringLiteral("k") : QStringLiteral("s");
        // events keeps the entries of both rounds, so each round counts under its own id, as in
        // "k: gone()" and "s: gone()".
        const auto said = [&](const QString& event) { return count(id + QStringLiteral(": ") + event); };
        auto* m = build<MqttModel>(
            QStringLiteral(R"x(<MQTT id="%1" url="%2" subscriptions="live/#" ondisconnected="gone()" )x"
                           R"x(onsubscribed="subscribed()" onconnected="hello()"/>)x")
                .arg(id, broker.url()));
        EXPECT_TRUE(run(m->start()));
        ASSERT_TRUE(waitFor([&] { return said(QStringLiteral("subscribed()")) == 1; }));
        EXPECT_EQ(m->connected(), true);
        // Kept to find this client again in the broker's output after the restart.
        const QString client = m->client()->clientIdentifier();

        if (crash)
            broker.kill();
        else
            broker.stop();
        ASSERT_TRUE(waitFor([&] { return said(QStringLiteral("gone()")) == 1 && !m->busy(); }, 10000));
        EXPECT_EQ(m->connected(), false);
        EXPECT_EQ(m->statusmessage(), QStringLiteral("Disconnected by server"));
        EXPECT_TRUE(m->reconnecting());

        // Attempts while the broker is away fail quietly and wait longer each time.
        clock.advance(1000);
        ASSERT_TRUE(waitFor([&] { return m->reconnecting(); }));
        clock.advance(2000);
        ASSERT_TRUE(waitFor([&] { return m->reconnecting(); }));
        // An ondisconnected set off by the failed attempts would turn up in this pause.
        waitFor([] { return false; }, 200);
        EXPECT_EQ(said(QStringLiteral("gone()")), 1) << "a failed attempt ends no connection";
        EXPECT_EQ(m->connected(), false);

        ASSERT_TRUE(broker.start()) << broker.output().toStdString();
        clock.advance(4000);
        ASSERT_TRUE(waitFor([&] { return said(QStringLiteral("subscribed()")) == 2; }, 10000));
        EXPECT_EQ(m->connected(), true);
        EXPECT_EQ(said(QStringLiteral("hello()")), 2);
        EXPECT_FALSE(m->reconnecting());
        // The broker saw the same client come again.
        ASSERT_TRUE(waitFor([&] { return broker.output().count(QStringLiteral(" as ") + client) == 2; }))
            << broker.output().toStdString();

        PlainClient plain;
        ASSERT_TRUE(plain.connect(broker.port()));
        // A JSON list gives one row per element, so the single n is what column() returns below.
        plain.publish("live/1", R"x([{"n":7,"x":0}])x");
        ASSERT_TRUE(waitFor([&] { return m->received() == 1 && !m->busy(); }));
        EXPECT_EQ(column(m->rows()), QStringLiteral("7"))
            << column(m->rows(), QStringLiteral("message")).toStdString();
        EXPECT_EQ(m->statusmessage(), QStringLiteral("Ok"));

        // A stopped source is not connected again.
        run(m->stop());
        // Stopping gives up the plan to reconnect as well as the connection.
        EXPECT_FALSE(m->reconnecting());
        EXPECT_EQ(m->connected(), false);
    }
}

/// A broker that accepts every client (CONNACK) and drops it at once, as an overloaded or misconfigured
/// one does; no real broker can be told to.
class DroppingBroker {
public:
    // Listens on a free loopback port, which url() reports. Each client is counted on arrival,
    // gets a CONNACK for whatever it sends first and is dropped 50 ms later unless hold is set.
    DroppingBroker() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting clients, so all of them are taken until
            // none is left.
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    client->readAll();
                    // Packet type 2 with two zero bytes: no earlier session, connection accepted.
                    client->write(test::mqtt::packet(0x20, QByteArray("\x00\x00", 2)));
                    if (hold)
                        return;
                    // The delay lets the client see itself accepted before the connection ends.
                    // With the socket as context the timer does not fire once the socket is gone.
                    QTimer::singleShot(50, client, [client] { client->disconnectFromHost(); });
                });
                // Otherwise each dropped socket would stay until its parent, the server, is
                // destroyed.
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Clients accepted so far, which a test reads as the number of attempts made.
    int connections = 0;
    // When true, accepted clients stay connected. It is read as data arrives, so it has to be set
    // before the client connects.
    bool hold = false;

private:
    QTcpServer m_server;
};

TEST_F(MqttModelTest, ABrokerThatKeepsAcceptingAndDroppingIsAskedLessAndLessOften) {
    DroppingBroker dropping;
    auto* m = build<MqttModel>(QStringLiteral(R"x(<MQTT id="m" url="%1"/>)x").arg(dropping.url()));
    run(m->start());
    // True once exactly this many clients have come, the source is waiting to try again and its
    // event work is done. An attempt too many makes the equality fail.
    const auto lost = [&](int connections) {
        return waitFor(
            [&] { return dropping.connections == connections && m->reconnecting() && !m->busy(); });
    };
    ASSERT_TRUE(lost(1));
    // Returns the number of connections after its own rounds, from which the next expected one is
    // counted.
    const int connections = test::expectDoublingPauses(
        clock, [&] { return dropping.connections; }, lost);
    // A failure recorded inside a helper does not stop the test by itself, so it is asked for
    // here.
    ASSERT_FALSE(HasFailure());
    // A connection that holds ten seconds brings the pause back to a second.
    dropping.hold = true;
    // Long enough for the pause that is running to end, so exactly one more client arrives, and
    // this one is kept.
    clock.advance(16000);
    ASSERT_TRUE(waitFor([&] { return dropping.connections == connections + 1 && m->connected() == true; }));
    clock.advance(10000);
    run(m->stop());
}

TEST_F(MqttModelTest, AnUnreachableBrokerLeavesTheSourceDisconnected) {
    // Read while the broker runs. Once it has stopped, the port stands for an address where nobody
    // answers, and the broker comes back on it below.
    const quint16 port = broker.port();
    broker.stop();
    auto* m = build<MqttModel>(
        QStringLiteral(R"x(<MQTT id="m" url="mqtt://127.0.0.1:%1" ondisconnected="gone()"/>)x").arg(port));
    EXPECT_FALSE(run(m->start()));
    EXPECT_EQ(m->connected(), false);
    // A first attempt that fails runs ondisconnected although there was no connection to lose,
    // unlike the failed attempts after a lost one.
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("gone()")) == 1 && !m->busy(); }));
    // A connection that was not made reports the client's message and not the server's.
    EXPECT_EQ(m->statusmessage(), QStringLiteral("Disconnected by client"));

    // It keeps trying, and connects once the broker is there.
    ASSERT_TRUE(broker.start());
    // One second is the first pause, so a single step of the clock is enough.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return m->connected() == true; }));
    // The later success adds no second ondisconnected.
    EXPECT_EQ(count(QStringLiteral("gone()")), 1);
}

TEST_F(MqttModelTest, APasswordGoesInClearOnlyToThisMachine) {
    auto* local = mqtt(QStringLiteral(R"x(username="ann" password="secret")x"));
    EXPECT_TRUE(run(local->start())) << "the loopback broker gets it";

    // Names under .invalid are reserved and do not resolve, so no real host is involved.
    auto* remote = build<MqttModel>(QStringLiteral(
        R"x(<MQTT id="r" url="mqtt://broker.example.invalid" username="ann" password="secret"/>)x"));
    EXPECT_FALSE(run(remote->start()));
    EXPECT_EQ(remote->connected(), false);
    const QStringList refused =
        log->entries.filter(QStringLiteral("a password is sent only over an encrypted connection"));
    ASSERT_EQ(refused.size(), 1);
    // The log line says why the connection was refused without repeating the password.
    EXPECT_FALSE(refused.first().contains(QStringLiteral("secret")));
}

TEST_F(MqttModelTest, DisposingThePageWhileMessagesArriveTouchesNothing) {
    auto* m = mqtt(QStringLiteral(R"x(subscriptions="burst/#" onsubscribed="subscribed()")x"));
    test::RecordingListener listener;
    m->registerDataListener(&listener);
    EXPECT_TRUE(run(m->start()));
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 1; }));
    PlainClient plain;
    ASSERT_TRUE(plain.connect(broker.port()));
    // Queues 200 messages at once, so that many are still on their way when the page goes.
    for (int i = 0; i < 200; ++i)
        plain.publish("burst/x", QByteArray::number(i));
    // Waits for the first message and no longer; waiting for all would leave nothing arriving
    // during the disposal.
    ASSERT_TRUE(waitFor([&] { return m->received() > 0; }));
    const qsizetype seen = listener.deliveries.size();
    for (const auto& p : m_pages)
        p->dispose();
    // Lets go of the pages, and the source with them, so m must not be used from here on.
    m_pages.clear();
    waitFor([] { return false; }, 300);
    // One delivery may already have been under way when the page was disposed of, hence the
    // allowance of one.
    EXPECT_LE(listener.deliveries.size(), seen + 1);
}

/// Counts what it is handed without keeping it.
class CountingListener final : public IDataSourceListener {
public:
    // Drops the rows as soon as they are counted, so the listener does not add to the memory held
    // during a flood.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel*, Data) override {
        ++deliveries;
        co_return true;
    }
    void onDataSourceException() override {}
    void setBusy(bool) override {}
    int deliveries = 0;
};

// A message larger than what may wait for the window is taken whole; one that follows it at once must
// not push it out.
TEST_F(MqttModelTest, AMessagePastTheWaitingBoundIsPublishedWhenAnotherFollowsAtOnce) {
    // With queuetype append the first message's row stays beside the second's, so both can be
    // checked at the end.
    auto* m =
        mqtt(QStringLiteral(R"x(subscriptions="big/#" queuetype="append" onsubscribed="subscribed()")x"));
    EXPECT_TRUE(run(m->start()));
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 1; }));
    PlainClient plain;
    ASSERT_TRUE(plain.connect(broker.port()));
    // 1024 bytes more than may wait, so this message alone is past the bound.
    const QByteArray large(MqttMobile::kMaxWaitingBytes + 1024, 'x');
    plain.publish("big/a", large);
    plain.publish("big/a", "after");
    ASSERT_TRUE(waitFor([&] { return m->message() == QStringLiteral("after") && !m->busy(); }));
    EXPECT_EQ(m->received(), 2);
    QStringList lengths;
    // Neither payload contains a comma, so the joined column can be split back into its messages.
    for (const QString& text : column(m->rows(), QStringLiteral("message")).split(QLatin1Char(',')))
        lengths.append(QString::number(text.size()));
    // Comparing lengths keeps a failure readable, where the texts would print the large payload.
    // The 5 is the length of "after".
    EXPECT_EQ(lengths.join(QLatin1Char(',')), QStringLiteral("%1,5").arg(large.size()));
    EXPECT_TRUE(log->entries.filter(QStringLiteral("messages dropped")).isEmpty());
}

// A publisher sending 4 MB messages as fast as the broker takes them: the event loop keeps turning (a
// window would paint), what waits stays bounded, the messages still arrive, and what had to be dropped
// is logged with its count.
TEST_F(MqttModelTest, AFloodOfLargeMessagesKeepsTheWindowPaintingAndTheMemoryBounded) {
    auto* m =
        mqtt(QStringLiteral(R"x(subscriptions="flood/#" onsubscribed="subscribed()" onmessage="got()")x"));
    CountingListener listener;
    m->registerDataListener(&listener);
    EXPECT_TRUE(run(m->start()));
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("subscribed()")) == 1; }));
    // 4194304 bytes per message.
    const QByteArray payload(4 * 1024 * 1024, 'x');
    test::FloodOutcome flooded;
    {
        // The flood lives inside this block, so it is gone before the figures below are read.
        test::MqttFlood flood(broker.port(), "flood/big", payload);
        flooded = test::watchFlood(3000);
    }
    EXPECT_TRUE(test::stayedResponsive(flooded, 400));
    EXPECT_GT(m->received(), 0);
    ASSERT_TRUE(m->backlog());
    // Leaves room for two messages, 8388608 bytes, above the limit, since a message is taken whole
    // and may overshoot it.
    EXPECT_LE(m->backlog()->peakBytes(), StreamBacklog::kMaxBytes + 2 * payload.size());
    EXPECT_LE(listener.deliveries, m->received()) << "a publication per frame, not per message";
    EXPECT_LE(count(QStringLiteral("got()")), listener.deliveries) << "onmessage runs once a publication";
    // Whether messages are dropped depends on how fast the machine keeps up, so the log line is
    // required just when the count says there were some.
    if (m->backlog()->droppedTotal() > 0)
        EXPECT_FALSE(log->entries.filter(QStringLiteral("messages dropped")).isEmpty());
}

TEST(MqttAddressTest, SchemeAndPortGiveTransportSecurityAndPort) {
    // An address as written in the markup, the address the client library is given for it, and
    // whether the connection is encrypted.
    struct Case {
        const char* url;
        const char* serverUri;
        bool tls;
    };
    // The scheme picks the transport and a default port. For http, ports 80 and 443 are web ports
    // and give way to 1883, while 8883 is kept without turning encryption on. The ws schemes keep
    // their path, and an unknown scheme falls back to tcp with port 0.
    for (const Case& c :
         {Case{"mqtt://broker.example.com", "tcp://broker.example.com:1883", false},
          Case{"mqtts://broker.example.com", "ssl://broker.example.com:8883", true},
          Case{"http://broker.example.com", "tcp://broker.example.com:1883", false},
          Case{"http://broker.example.com:80", "tcp://broker.example.com:1883", false},
          Case{"http://broker.example.com:443", "tcp://broker.example.com:1883", false},
          Case{"http://broker.example.com:8883", "tcp://broker.example.com:8883", false},
          Case{"https://broker.example.com", "ssl://broker.example.com:8883", true},
          Case{"ws://broker.example.com/mqtt", "ws://broker.example.com:80/mqtt", false},
          Case{"wss://broker.example.com:8081/mqtt", "wss://broker.example.com:8081/mqtt", true},
          Case{"wss://broker.example.com", "wss://broker.example.com:443", true},
          Case{"foo://broker.example.com", "tcp://broker.example.com:0", false}}) {
        SCOPED_TRACE(c.url);
        const MqttMobile::Endpoint endpoint = MqttMobile::endpointOf(QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(endpoint.serverUri, QString::fromUtf8(c.serverUri));
        EXPECT_EQ(endpoint.tls, c.tls);
    }
}

TEST(MqttSubscriptionsTest, PiecesAreTrimmedKeptOnceAndEmptyOrNullOnesSkipped) {
    // The text splits into five pieces. The repeated a/b, the empty piece and the word null drop
    // out, and the rest keep their order.
    EXPECT_EQ(MqttModel::parseSubscriptions(QStringLiteral(" a/b ,c/d,, a/b,null")),
              (QStringList{QStringLiteral("a/b"), QStringLiteral("c/d")}));
    EXPECT_TRUE(MqttModel::parseSubscriptions(std::nullopt).isEmpty());
    // "#" has to be a whole level and the last one, and "+" has to be a whole level. An empty
    // filter is refused too.
    for (const char* bad : {"", "a/#/b", "a#", "a/b+", "#/a"})
        EXPECT_FALSE(MqttMobile::isValidTopicFilter(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"#", "a/#", "+/b/+", "a/b"})
        EXPECT_TRUE(MqttMobile::isValidTopicFilter(QString::fromUtf8(good))) << good;
}

TEST(MqttClientIdentifierTest, WithoutAUserNameItIsUnknownAndANewId) {
    // The part after "auto" is 32 lowercase hex digits, without the dashes or braces of a written
    // UUID.
    const QString id = MqttMobile::newClientIdentifier();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^unknown : auto[0-9a-f]{32}$")).match(id).hasMatch())
        << id.toStdString();
}

} // namespace
} // namespace vyn
