// A GET of a 100,000-row JSON document from a server on 127.0.0.1, through the result path of a data
// source (parse, merge, publish) to a listener. Target: under 300 ms.

#include "datasources/datasource/data_source_elements.h"
#include "datasources/http/http_model.h"
#include "observable/application_context.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "widgets/widget/framework_model_interface.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

using namespace vyn;

namespace {

class CountingListener final : public IDataSourceListener {
public:
    // The row count is all that is kept from a delivery. The benchmark loop waits for it to leave
    // zero, so this assignment is what ends an iteration.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel*, Data rows) override {
        received = rows.length();
        co_return true;
    }
    void onDataSourceException() override {}
    void setBusy(bool) override {}
    qsizetype received = 0;
};

// Builds the array by hand, with a comma before each row but the first, so a count of 0 gives
// "[]". Row 1 becomes {"id":1,"name":"item 1","price":1.5,"active":true}; prices repeat after
// 1,000 rows, from 0.5 to 999.5.
QByteArray rowsJson(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i) +
                "\",\"price\":" + QByteArray::number(i % 1000) +
                ".5,\"active\":" + (i % 2 ? "true" : "false") + "}";
    }
    return json + "]";
}

/// Answers every request with `body` and closes the connection.
void serve(QTcpServer& server, const QByteArray& body) {
    // The body is captured by value, which shares the bytes of the QByteArray instead of copying
    // them for each connection.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, body] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // A request may arrive in several pieces, so they are gathered in a buffer that lives
            // as long as the socket's handler. The reply waits for the blank line that ends the
            // headers.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, body] {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                socket->write(body);
                // Closing waits until the pending bytes are written, so the large body is not cut
                // off.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void BM_GetHundredThousandRows(benchmark::State& state) {
    test::TestApplication app;
    registerDataSourceElements();
    QTcpServer server;
    // Port 0 lets the system pick a free port. Listening must come before the markup is built,
    // because the markup takes the port from serverPort().
    server.listen(QHostAddress::LocalHost, 0);
    serve(server, rowsJson(100000));

    auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                      Scope::create(QStringLiteral("page")));
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray markup =
        "<VYN><GET id=\"g\" url=\"http://127.0.0.1:" + QByteArray::number(server.serverPort()) +
        "/rows.json\" maxrecords=\"100000\"/></VYN>";
    document->load_buffer(markup.constData(), size_t(markup.size()));
    page->deserialize(XmlElement::rootOf(document));
    auto* get = dynamic_cast<HttpModel*>(page->datasources().front().get());
    CountingListener listener;
    get->registerDataListener(&listener);

    for (auto _ : state) {
        // Without this reset the wait below would see the count of the previous iteration and end
        // at once.
        listener.received = 0;
        // The server lives on this same thread, so it can answer only while events are processed:
        // waitFor does that until the task ends, and the loop after it until the listener has its
        // rows.
        const bool ok = QCoro::waitFor(get->start());
        while (listener.received == 0)
            QCoreApplication::processEvents();
        if (!ok || listener.received != 100000)
            state.SkipWithError("the rows did not arrive");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    page->dispose();
}
BENCHMARK(BM_GetHundredThousandRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
