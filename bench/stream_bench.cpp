// 10,000 small messages through each streaming source, end to end (the messages of a frame are
// published together): from a WebSocket
// server on 127.0.0.1, from a mosquitto broker on 127.0.0.1 (published by a plain client), and from an
// event stream of a local HTTP server. Targets: WebSocket and MQTT at least 20,000 messages per second;
// the event stream parser at least 100 MB/s.

#include "datasources/datasource/data_source_elements.h"
#include "datasources/mqtt/mqtt_model.h"
#include "datasources/socket/socket_model.h"
#include "datasources/sse/sse_model.h"
#include "datasources/sse/sse_transformer.h"
#include "observable/scope.h"
#include "support/fake_page_model.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_packets.h"
#include "support/test_application.h"
#include "support/event_wait.h"
#include "support/websocket_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

using namespace vyn;

namespace {

// Messages per round. The event stream benchmark also knows the end of a round by the last number,
// kMessages - 1.
constexpr int kMessages = 10000;

// Counts deliveries, not messages: one call can carry the rows of many messages, so no round is
// measured by this count. It accepts each delivery by returning true.
class CountingListener final : public IDataSourceListener {
public:
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel*, Data rows) override {
        ++deliveries;
        co_return true;
    }
    void onDataSourceException() override {}
    void setBusy(bool) override {}
    int deliveries = 0;
};

// Builds a page model from markup. pugixml's load_buffer copies the text, so a temporary may be
// passed. Callers take raw pointers to the page's data sources and must keep the returned page as
// long as they use them.
std::shared_ptr<test::FakePageModel> page(const QByteArray& markup) {
    auto model = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                       Scope::create(QStringLiteral("page")));
    auto document = std::make_shared<pugi::xml_document>();
    document->load_buffer(markup.constData(), size_t(markup.size()));
    model->deserialize(XmlElement::rootOf(document));
    return model;
}

// message(7) is {"n":7,"t":21.5}; the number tells the messages apart.
QString message(int i) {
    return QStringLiteral("{\"n\":%1,\"t\":21.5}").arg(i);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return test::waitUntil(condition, timeoutMs);
}

void BM_WebSocketMessages(benchmark::State& state) {
    test::TestApplication app;
    registerDataSourceElements();
    test::WebSocketServer server;
    const auto p = page("<VYN><SOCKET id=\"s\" url=\"" + server.url().toString().toUtf8() + "\"/></VYN>");
    auto* socket = dynamic_cast<SocketModel*>(p->datasources().front().get());
    CountingListener listener;
    socket->registerDataListener(&listener);
    // Both ends must be up before the first round: the source's start has succeeded and the server
    // counts the connection it will send on.
    if (!QCoro::waitFor(socket->start()) || !waitUntil([&] { return server.openCount() == 1; })) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        // The messages of a frame are published together: what counts is that each was taken.
        const qint64 before = socket->received();
        // The texts are made inside the timed round here, while the MQTT benchmark prepares its
        // payloads beforehand; keep this in mind when comparing the two.
        for (int i = 0; i < kMessages; ++i)
            server.sendText(message(i));
        // `received` runs on over the rounds, so the difference is what counts: a round that
        // begins at 10,000 ends once 20,000 is reached and the source is no longer busy.
        if (!waitUntil([&] { return socket->received() - before >= kMessages && !socket->busy(); }))
            state.SkipWithError("the messages did not arrive");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    p->dispose();
}
// Wall-clock time, because much of a round is spent waiting for sockets, which CPU time would
// leave out of the rate.
BENCHMARK(BM_WebSocketMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// A bare MQTT 3.1.1 publisher over TCP: the messages reach the broker at once, so the figure is the
/// source's, not a second client's.
class PlainPublisher {
public:
    // connectToHost returns before the connection stands; the socket buffers the packet and sends
    // it once connected. A CONNACK of MQTT 3.1.1 is four bytes long, so four bytes waiting mean
    // that the broker has answered.
    bool connect(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.write(test::mqtt::connectPacket("bench-publisher"));
        return waitUntil([this] { return m_socket.bytesAvailable() >= 4; }, 5000);
    }
    // Joins the packets into one write. The socket sends them as the event loop runs, so the
    // caller must keep the loop turning, as waitUntil does, for them to reach the broker.
    void publish(const QByteArray& topic, const QList<QByteArray>& payloads) {
        QByteArray all;
        for (const QByteArray& payload : payloads)
            all += test::mqtt::publishPacket(topic, payload);
        m_socket.write(all);
    }

private:
    QTcpSocket m_socket;
};

void BM_MqttMessages(benchmark::State& state) {
    test::TestApplication app;
    registerDataSourceElements();
    test::MosquittoBroker broker;
    if (!broker.isRunning()) {
        state.SkipWithError("no broker");
        return;
    }
    // The filter bench/# covers both topics published below, bench/warm and bench/t.
    const auto p =
        page("<VYN><MQTT id=\"sub\" url=\"" + broker.url().toUtf8() + "\" subscriptions=\"bench/#\"/></VYN>");
    auto* subscriber = dynamic_cast<MqttModel*>(p->datasources().at(0).get());
    CountingListener listener;
    subscriber->registerDataListener(&listener);
    PlainPublisher publisher;
    if (!QCoro::waitFor(subscriber->start()) || !publisher.connect(broker.port())) {
        state.SkipWithError("no connection");
        return;
    }
    // The subscription is acknowledged before the first round.
    publisher.publish("bench/warm", {message(0).toUtf8()});
    // A delivery shows that the path from the publisher through the broker to the source works.
    // The warm-up message is then already in the first `before`, so it does not count towards a
    // round.
    waitUntil([&] { return listener.deliveries > 0; }, 5000);
    QList<QByteArray> payloads;
    for (int i = 0; i < kMessages; ++i)
        payloads.append(message(i).toUtf8());
    for (auto _ : state) {
        const qint64 before = subscriber->received();
        publisher.publish("bench/t", payloads);
        if (!waitUntil([&] { return subscriber->received() - before >= kMessages && !subscriber->busy(); }))
            state.SkipWithError("the messages did not arrive");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    p->dispose();
}
BENCHMARK(BM_MqttMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// Answers the first request with an open-ended event stream and keeps its socket for writing.
class StreamServer {
public:
    StreamServer() {
        // Port 0 lets the system choose a free port, which `port` reports for the page's url.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes gather until the blank line
                    // that ends its headers. Once a stream is kept, further bytes are read but not
                    // answered.
                    m_request += socket->readAll();
                    if (m_stream || !m_request.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: "
                                  "chunked\r\n\r\n");
                    // Set only after the headers are written, so whatever `send` writes once
                    // `isOpen` holds comes after them.
                    m_stream = socket;
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool isOpen() const { return m_stream != nullptr; }
    // Frames the data as one HTTP chunk, its length in hexadecimal: 16384 bytes go out after the
    // line "4000". Call it only once `isOpen` holds, and not with empty data, since a chunk of
    // length 0 ends the body.
    void send(const QByteArray& data) {
        m_stream->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    }

private:
    QTcpServer m_server;
    // Not owned here: the socket is a child of the QTcpServer that accepted it.
    QTcpSocket* m_stream = nullptr;
    QByteArray m_request;
};

void BM_SseMessages(benchmark::State& state) {
    test::TestApplication app;
    registerDataSourceElements();
    StreamServer server;
    const auto p = page("<VYN><SSE id=\"e\" url=\"http://127.0.0.1:" + QByteArray::number(server.port()) +
                        "/feed\" events=\"update\"/></VYN>");
    auto* sse = dynamic_cast<SseModel*>(p->datasources().front().get());
    CountingListener listener;
    sse->registerDataListener(&listener);
    QCoro::waitFor(sse->start());
    if (!waitUntil([&] { return server.isOpen(); })) {
        state.SkipWithError("no stream");
        return;
    }
    // Built once, outside the timing. The cuts every 16384 bytes fall where they may, also inside
    // an event, so the source has to join the pieces.
    QByteArray events;
    for (int i = 0; i < kMessages; ++i)
        events += "event: update\ndata: " + message(i).toUtf8() + "\n\n";
    // Holds when the first row carries n = 9999, the number of the last event sent. The expected
    // value is a qint64, as the comparison is between Values.
    const auto last = [&] {
        const std::optional<Data> rows = sse->rows();
        return rows && !rows->isEmpty() &&
               rows->at(0).asMap().value(QStringLiteral("n")) == Value(qint64(kMessages - 1));
    };
    for (auto _ : state) {
        // The round before ended with a row of n = 9999. Were it still there, `last` would hold at
        // once and the round could end before its own events came.
        sse->clear(std::nullopt, std::nullopt);
        // In chunks of about 16 KiB, as a busy server would send them.
        for (qsizetype at = 0; at < events.size(); at += 16384)
            server.send(events.mid(at, 16384));
        // The events of a frame are published together: the last one's rows end the round.
        if (!waitUntil([&] { return last() && !sse->busy(); }))
            state.SkipWithError("the events did not arrive");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    p->dispose();
}
BENCHMARK(BM_SseMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Times the parser alone, without a socket or a page. The input grows by whole events until it
// holds at least 64 MiB, so it can run over by part of an event.
void BM_SseParsing(benchmark::State& state) {
    QByteArray stream;
    for (int i = 0; stream.size() < 64 * 1024 * 1024; ++i)
        stream += "id: " + QByteArray::number(i) + "\nevent: update\ndata: {\"n\":" + QByteArray::number(i) +
                  ",\"name\":\"sensor " + QByteArray::number(i % 100) + "\",\"t\":21.5}\n\n";
    for (auto _ : state) {
        // A new parser for each round, so nothing left over from the end of the stream reaches the
        // next pass.
        SseTransformer parser;
        qsizetype count = 0;
        // `sliced` requires a range inside the data, so the last piece is cut to what remains: of
        // 20,000 bytes, the second piece would be 3,616.
        for (qsizetype at = 0; at < stream.size(); at += 16384)
            parser.add(QByteArrayView(stream).sliced(at, std::min<qsizetype>(16384, stream.size() - at)),
                       [&count](SseEvent&&) { ++count; });
        benchmark::DoNotOptimize(count);
    }
    // Counted in bytes, not messages, to give a rate in bytes per second.
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_SseParsing)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
