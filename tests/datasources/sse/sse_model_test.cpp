// The SSE source against open-ended chunked streams of the local HTTP server: named events become
// rows, the request carries the stream's headers, a refused, failed or ended stream is a failure, and
// stopping or leaving the page closes the connection.

#include "datasources/served_source_fixture.h"

#include "datasources/sse/sse_model.h"
#include "datasources/sse/sse_transformer.h"
#include "helper/uri.h"
#include "support/stream_flood.h"

namespace vyn {
namespace {

using test::HttpServer;
using Reply = test::HttpResponse;

// Runs SseModel end to end against a scripted local HTTP server. A test builds the source on
// /app/feed, opens it, pushes raw stream bytes from the server side, then polls until the rows,
// the status or a recording listener show the outcome. Pushing and publishing are asynchronous, so
// checks follow a waitUntil, often with !busy() added so that the model has settled. Where nothing
// should happen there is no condition to wait for, and the test lets a fixed time pass instead.
// The fixture swaps the current domain for each test and puts it back afterwards.
class SseModelTest : public test::ServedSourceTest {
protected:
    void SetUp() override {
        ServedSourceTest::SetUp();
        // Scripted before a source can start: the relative address "feed" in sse() ends up as a
        // request to this path once the current domain is the session's base.
        server.script(QStringLiteral("/app/feed"), Reply::eventStream());
        // The current domain is shared state outside the fixture, so the old value is kept for
        // TearDown; otherwise later tests would resolve their addresses against this server.
        m_domain = URI::currentDomain();
        URI::setCurrentDomain(session->baseDomain);
    }
    void TearDown() override {
        URI::setCurrentDomain(m_domain);
        ServedSourceTest::TearDown();
    }
    /// A page with one SSE source on the feed; `extra` goes into the element.
    SseModel* sse(const QString& extra = QStringLiteral(R"x(events="update")x"), const QString& inner = {}) {
        // The two-argument form of arg() fills both places in one pass, so a "%1" inside `extra`
        // or `inner` stays as written.
        return build<SseModel>(QStringLiteral(R"x(<SSE id="e" url="feed" %1>%2</SSE>)x").arg(extra, inner));
    }
    /// Starts the source and waits until the server holds its stream open.
    bool open(SseModel* e) {
        // A true answer from start() means only that the attempt began, so the wait below is what
        // proves a stream. It counts all streams of the server and wants exactly one, so call this
        // only when no other is open.
        if (!run(e->start()))
            return false;
        return HttpServer::waitUntil([&] { return server.openStreamCount() == 1; });
    }
    // The bytes go to every stream open on the feed, as they are: the caller writes the blank line
    // that ends an event.
    void push(const QByteArray& data) { server.push(QStringLiteral("/app/feed"), data); }

private:
    QString m_domain;
};

TEST_F(SseModelTest, ANamedEventPublishesItsDataAsRows) {
    auto* e = sse(QStringLiteral(R"x(events="update, delete" onsuccess="got()")x"));
    ASSERT_TRUE(e);
    test::RecordingListener listener;
    e->registerDataListener(&listener);
    ASSERT_TRUE(open(e));
    EXPECT_EQ(e->connected(), true);

    push("event: update\ndata: {\"a\":1,\"b\":2}\n\n");
    // Deliveries are counted rather than rows: each event here replaces the row before it, so the
    // row count stays at 1 and could not tell a new event from the old one.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return listener.deliveries.size() == 1 && !e->busy(); }));
    EXPECT_EQ(column(e->rows(), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(e->statuscode());
    EXPECT_EQ(e->statusmessage(), QStringLiteral("Ok"));
    EXPECT_EQ(events, QStringList{QStringLiteral("e: got()")});

    // Unnamed, and named " delete" (the blank after the comma stays part of the name): not delivered.
    push("data: {\"a\":2}\n\nevent: delete\ndata: {\"a\":3}\n\n");
    // A stream keeps its order, so this event also serves as the marker for the two before it. Had
    // either been delivered, the count would be above 2, or column "a" would show 2 or 3 instead
    // of 4.
    push("event: update\ndata: [{\"a\":4,\"b\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return listener.deliveries.size() == 2 && !e->busy(); }));
    EXPECT_EQ(column(e->rows(), QStringLiteral("a")), QStringLiteral("4"));

    push("event: update\ndata: plain words\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return listener.deliveries.size() == 3 && !e->busy(); }));
    EXPECT_FALSE(e->rows()) << "data that is not JSON or XML publishes no rows";
}

TEST_F(SseModelTest, AStreamSplitAtEveryByteGivesTheSameEvents) {
    auto* e = sse(QStringLiteral(R"x(events="update" queuetype="append")x"));
    ASSERT_TRUE(open(e));
    // The first event ends its lines with CR LF and the second with a bare CR, and the text holds
    // a character of two bytes and one of four. Sent byte by byte, each of these is cut in the
    // middle.
    const QByteArray stream = "event: update\r\ndata: {\"n\":1,\"t\":\"\xC3\xA9\xF0\x9F\x98\x80\"}\r\n\r\n"
                              "event: update\rdata: {\"n\":2,\"t\":\"\"}\r\r";
    for (char c : stream)
        push(QByteArray(1, c));
    // With queuetype="append" each event adds its row, so two events make a row count of 2.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 2 && !e->busy(); }));
    EXPECT_EQ(column(e->rows()), QStringLiteral("1,2"));
    // column() joins the values with commas: the second row's empty text leaves only the comma at
    // the end.
    EXPECT_EQ(column(e->rows(), QStringLiteral("t")), QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80,"));
}

TEST_F(SseModelTest, WithoutEventsNothingIsEverPublished) {
    auto* e = sse(QString());
    test::RecordingListener listener;
    e->registerDataListener(&listener);
    ASSERT_TRUE(open(e));
    // Covers a named and an unnamed event: without an `events` list even the unnamed one has no
    // listener.
    push("event: update\ndata: {\"a\":1}\n\ndata: {\"a\":2}\n\n");
    push("event: update\ndata: {\"a\":1}\n\n");
    // The condition is never true, so the wait uses up its 200 ms and gives a wrong delivery time
    // to arrive.
    HttpServer::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(listener.deliveries.isEmpty());
}

TEST_F(SseModelTest, TheRequestCarriesTheStreamHeadersAndTheDeclaredOnes) {
    auto* plain = sse();
    ASSERT_TRUE(open(plain));
    const test::HttpRequest first = server.requestsTo(QStringLiteral("/app/feed")).last();
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.header("cache-control"), "no-cache");
    EXPECT_EQ(first.header("accept"), "text/event-stream");
    EXPECT_EQ(first.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(first.hasHeader("authorization")) << "no token goes with a stream";
    run(plain->stop());

    // Declared headers replace the stream's defaults, and the charset is added to the declared
    // content type: "application/json" is sent as "application/json; charset=utf-8", which matches
    // the body, where é travels as the bytes C3 A9.
    auto* declared = sse(QStringLiteral(R"x(events="update" method="post")x"),
                         QStringLiteral(R"x(<HEADER key="Accept" value="application/json"/>)x"
                                        R"x(<HEADER key="Content-Type" value="application/json"/>)x"
                                        R"x(<HEADER key="X-Bad" value="a&#13;&#10;Injected: yes"/>)x"
                                        R"x(<BODY>{"since":"é"}</BODY>)x"));
    ASSERT_TRUE(run(declared->start()));
    // Counts requests, not open streams: the server may not yet have noticed that the first stream
    // was stopped, while the request total can only grow.
    ASSERT_TRUE(server.waitForRequests(2));
    const test::HttpRequest second = server.requestsTo(QStringLiteral("/app/feed")).last();
    EXPECT_EQ(second.method, "POST");
    EXPECT_EQ(second.header("accept"), "application/json");
    EXPECT_EQ(second.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(second.body, QByteArray("{\"since\":\"\xC3\xA9\"}"));
    // The character references in X-Bad decode to CR LF, which would start a second header line on
    // the wire. The whole header has to be missing, not just the part after the break.
    EXPECT_FALSE(second.hasHeader("injected"));
    EXPECT_FALSE(second.hasHeader("x-bad"));
}

TEST_F(SseModelTest, ARefusedFailedOrEndedStreamIsAFailure) {
    server.script(QStringLiteral("/app/broken"), Reply::error(500));
    // `act` is what makes the stream fail once it is running; the first two cases fail by
    // themselves and leave it empty. `code` is the status code expected afterwards, with nullopt
    // for none.
    struct Case {
        const char* name;
        QString url;
        std::function<void()> act;
        std::optional<qint64> code;
    };
    // Nothing is expected to listen on port 1, so the connection is refused. No HTTP answer exists
    // in that case, yet the model reports 500, the same as for a real server error.
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/feed");
    for (const Case& c :
         {Case{"500", QStringLiteral("broken"), [] {}, 500}, Case{"refused", closedPort, [] {}, 500},
          Case{"ended", QStringLiteral("feed"), [this] { server.endStreams(); }, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        auto* e = build<SseModel>(
            QStringLiteral(R"x(<SSE id="e" url="%1" events="update" onfail="failed()"/>)x").arg(c.url));
        EXPECT_TRUE(run(e->start()));
        EXPECT_EQ(e->connected(), true) << "connected while the answer is awaited";
        if (c.url == QLatin1String("feed")) {
            // endStreams() can only end a stream the server already holds, and the row has to be
            // in place first so that the test can show it outlives the failure.
            ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; }));
            push("event: update\ndata: [{\"kept\":1,\"b\":0}]\n\n");
            ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 1; }));
        }
        c.act();
        ASSERT_TRUE(HttpServer::waitUntil([&] { return e->status() == QLatin1String("error"); }));
        EXPECT_EQ(e->connected(), false);
        EXPECT_EQ(e->statuscode(), c.code);
        EXPECT_EQ(events, QStringList{QStringLiteral("e: failed()")});
        if (c.url == QLatin1String("feed")) {
            EXPECT_EQ(e->statusmessage(), QStringLiteral("The event stream ended"));
            EXPECT_EQ(column(e->rows(), QStringLiteral("kept")), QStringLiteral("1")) << "the rows held stay";
        }

        // It can start again.
        server.clearRequests();
        EXPECT_TRUE(run(e->start()));
        // Checked straight after start(), while the answer is awaited; for the first two addresses
        // this attempt would fail as well.
        EXPECT_EQ(e->connected(), true);
        // Ends the new attempt before the next case, which uses the same event list and the same
        // server.
        run(e->stop());
    }
}

TEST_F(SseModelTest, StopAndLeavingThePageCloseTheConnectionAndAStoppedSourceStartsAgain) {
    auto* e = sse();
    ASSERT_TRUE(open(e));
    EXPECT_TRUE(run(e->start())) << "a second start answers true";
    // From here connected() is false although the first stream is still open: the server has seen
    // a single request, and the push below still reaches the rows.
    EXPECT_EQ(e->connected(), false) << "a second start opened nothing";
    EXPECT_FALSE(log->entries.filter(QStringLiteral("Error Connecting to feed. Error is")).isEmpty());
    EXPECT_EQ(requestsTo(QStringLiteral("/app/feed")), 1);
    push("event: update\ndata: [{\"a\":3,\"b\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 1 && !e->busy(); }))
        << "the first stream goes on publishing";

    EXPECT_TRUE(run(e->stop()));
    EXPECT_EQ(e->connected(), false);
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 0; })) << "the server sees it";
    push("event: update\ndata: {\"a\":9}\n\n");
    EXPECT_FALSE(run(e->stop())) << "nothing left to stop";

    EXPECT_TRUE(run(e->start()));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; }));
    push("event: update\ndata: [{\"a\":5,\"b\":0}]\n\n");
    // Waits for the value, because the row with a = 3 from the first stream already gives a row
    // count of 1.
    ASSERT_TRUE(HttpServer::waitUntil(
        [&] { return column(e->rows(), QStringLiteral("a")) == QLatin1String("5") && !e->busy(); }));

    // Leaving the page disposes it.
    for (const auto& p : m_pages)
        p->dispose();
    // After this only the server's count is read, since `e` was built on one of these pages and
    // may go with it.
    m_pages.clear();
    EXPECT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 0; }));
}

TEST_F(SseModelTest, AnEventWithoutANameIsAMessageAndAByteOrderMarkIsNoText) {
    auto* e = sse(QStringLiteral(R"x(events="message" queuetype="append")x"));
    ASSERT_TRUE(open(e));
    // The mark travels in a chunk of its own, so the parser has to drop it without treating it as
    // the start of a line.
    push("\xEF\xBB\xBF");
    push("data: [{\"n\":1,\"x\":0}]\n\n");
    // Row 1 has no event line and row 2 an empty one, and both count as "message". Row 3 is named
    // "update", which is not listed, and row 4 names "message" outright, hence 1,2,4.
    push("event:\ndata: [{\"n\":2,\"x\":0}]\n\nevent: update\ndata: [{\"n\":3,\"x\":0}]\n\nevent: "
         "message\ndata: [{\"n\":4,\"x\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 3 && !e->busy(); }));
    EXPECT_EQ(column(e->rows()), QStringLiteral("1,2,4"));
}

TEST_F(SseModelTest, AUrlChangeMovesTheStreamAndTicksLeaveAHealthyStreamAlone) {
    server.script(QStringLiteral("/app/other"), Reply::eventStream());
    const auto p = page(QStringLiteral(
        R"x(<VARIABLE id="where" value="feed"/>)x"
        R"x(<SSE id="e" url="{where.value}" events="update" autoquery="5s" autoexecute="true"/>)x"));
    auto* e = sourceOf<SseModel>(p, QStringLiteral("e"));
    ASSERT_TRUE(e);
    p->initialize();
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; }));
    EXPECT_EQ(e->connected(), true);
    // A result arms the ticks.
    push("event: update\ndata: [{\"n\":4,\"x\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 1 && !e->busy(); }));

    // Three ticks of the 5 s autoquery on the test's clock. The short real wait after it lets a
    // wrong request reach the server before the count is read.
    clock.advance(15000);
    HttpServer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(requestsTo(QStringLiteral("/app/feed")), 1);
    // A start on an open stream logs this message, so an empty result shows that the ticks did not
    // even try one.
    EXPECT_TRUE(log->entries.filter(QStringLiteral("Error Connecting")).isEmpty())
        << "ticks on a healthy stream";

    p->scope()->setObservable(QStringLiteral("where.value"), Value(QStringLiteral("other")));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return requestsTo(QStringLiteral("/app/other")) == 1; }));
    // Two streams would be open if the move had left the one on "feed" running.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; })) << "the old one closed";
    EXPECT_EQ(e->connected(), true);
    EXPECT_TRUE(log->entries.filter(QStringLiteral("Error Connecting")).isEmpty());
    server.push(QStringLiteral("/app/other"), "event: update\ndata: [{\"n\":5,\"x\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return column(e->rows()) == QLatin1String("5") && !e->busy(); }));

    // A stream the server ended is not connected; the next tick opens it again.
    server.endStreams();
    // The loss has to be seen before the clock moves. A tick that still found the stream connected
    // would leave it alone, and no further tick would come, as the clock stands still.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->connected() == false; }));
    clock.advance(5000);
    // The count is cumulative: one request from the change of address and one from the tick.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return requestsTo(QStringLiteral("/app/other")) == 2; }));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; }));
    EXPECT_EQ(e->connected(), true);
    server.push(QStringLiteral("/app/other"), "event: update\ndata: [{\"n\":6,\"x\":0}]\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return column(e->rows()) == QLatin1String("6"); }));
}

TEST_F(SseModelTest, EveryStreamHasItsOwnConnectionHoweverManyComeFromOneServer) {
    QString sources;
    // Nine is more than the six parallel connections a Qt network access manager opens to one
    // host. An open stream does not finish, so with a shared manager the others would wait in its
    // queue.
    for (int i = 0; i < 9; ++i)
        sources += QStringLiteral(R"x(<SSE id="e%1" url="feed" events="update"/>)x").arg(i);
    const auto p = page(sources);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(run(sourceOf<SseModel>(p, QStringLiteral("e%1").arg(i))->start()));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 9; }))
        << server.openStreamCount() << " streams open";
    push("event: update\ndata: [{\"n\":1,\"x\":0}]\n\n");
    for (int i = 0; i < 9; ++i) {
        auto* e = sourceOf<SseModel>(p, QStringLiteral("e%1").arg(i));
        ASSERT_TRUE(HttpServer::waitUntil([&] { return e->rowcount() == 1; })) << i;
    }
    // Stopped and started again, a stream opens again.
    auto* last = sourceOf<SseModel>(p, QStringLiteral("e8"));
    run(last->stop());
    // The count must drop to 8 first; otherwise the wait for 9 below could be met by the old
    // stream before it closes.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 8; }));
    run(last->start());
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 9; }));
}

TEST_F(SseModelTest, ARedirectIsNotFollowedAndTheHeadersGoNowhereElse) {
    // The target is the feed, which is scripted as a working stream, so following the redirect
    // would succeed and show up as a request there.
    server.script(QStringLiteral("/app/moved"),
                  Reply::text("", 302).withHeader(
                      "Location", server.url(QStringLiteral("/app/feed")).toString().toUtf8()));
    auto* e = build<SseModel>(QStringLiteral(R"x(<SSE id="e" url="moved" events="update" onfail="failed()">)x"
                                             R"x(<HEADER key="X-Api-Key" value="k-123"/></SSE>)x"));
    EXPECT_TRUE(run(e->start()));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->status() == QLatin1String("error"); }));
    // A redirect is reported as a failure under its own status code.
    EXPECT_EQ(e->statuscode(), 302);
    EXPECT_EQ(e->connected(), false);
    HttpServer::waitUntil([] { return false; }, 200);
    EXPECT_EQ(requestsTo(QStringLiteral("/app/feed")), 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("X-Api-Key"), "k-123");
}

TEST_F(SseModelTest, AFloodOfEventsKeepsTheWindowPaintingAndTheMemoryBounded) {
    test::EventStreamFlood flood("event: update\ndata: [{\"n\":1,\"t\":21.5}]\n\n");
    auto* e = build<SseModel>(
        QStringLiteral(R"x(<SSE id="e" url="%1" events="update" onsuccess="got()"/>)x").arg(flood.url()));
    test::RecordingListener listener;
    e->registerDataListener(&listener);
    EXPECT_TRUE(run(e->start()));
    const test::FloodOutcome flooded = test::watchFlood(3000);
    // Stopped before the checks, so that the figures are read from a source that no longer
    // receives.
    run(e->stop());
    EXPECT_TRUE(test::stayedResponsive(flooded, 300));
    // The required number shrinks with the slowdown factor of the build.
    EXPECT_GT(listener.deliveries.size(), 10 / test::kSlowdown);
    EXPECT_EQ(column(e->rows()), QStringLiteral("1"));
    ASSERT_TRUE(e->backlog());
    // One event of this flood is 40 bytes on the wire: 14 for the name line, 25 for the data line
    // and 1 for the blank line. The peak may pass the limit by little more than that.
    EXPECT_LE(e->backlog()->peakBytes(), StreamBacklog::kMaxBytes + 64);
}

TEST_F(SseModelTest, AnEventOfMegabytesOnOneLineIsDeliveredAndOnePastTheEventBoundEndsTheStream) {
    auto* e = sse(QStringLiteral(R"x(events="update" onfail="failed()")x"));
    ASSERT_TRUE(open(e));

    // JSON as servers send it, on a single line: longer than a short line but well inside an event.
    const QByteArray text(3 * 1024 * 1024, 'x');
    push("event: update\ndata: {\"n\":1,\"s\":\"" + text + "\"}\n\n");
    // An error ends the wait too, so a refused event fails at once with its status message instead
    // of after 20 s.
    ASSERT_TRUE(HttpServer::waitUntil(
        [&] { return (e->rowcount() == 1 && !e->busy()) || e->status() == QLatin1String("error"); }, 20000));
    ASSERT_EQ(column(e->rows(), QStringLiteral("n")), QStringLiteral("1"))
        << e->statusmessage().value_or(QString()).toStdString();
    EXPECT_EQ(column(e->rows(), QStringLiteral("s")).size(), text.size());
    push("event: update\ndata: {\"n\":2,\"t\":0}\n\n");
    ASSERT_TRUE(
        HttpServer::waitUntil([&] { return column(e->rows(), QStringLiteral("n")) == QLatin1String("2"); }));
    EXPECT_EQ(e->connected(), true);
    EXPECT_TRUE(events.isEmpty());

    // A line that could never fit in an event is still refused, without holding it all first.
    push("event: update\ndata: " + QByteArray(SseTransformer::kMaxLineBytes, 'y'));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return e->status() == QLatin1String("error"); }, 20000));
    EXPECT_EQ(e->connected(), false);
    EXPECT_EQ(events, QStringList{QStringLiteral("e: failed()")});
}

TEST_F(SseModelTest, AnAddressThatIsNotAWebAddressIsNotOpened) {
    auto* e =
        build<SseModel>(QStringLiteral(R"x(<SSE id="e" url="file:///etc/hostname" events="update"/>)x"));
    // start() answers true even though nothing is opened; connected() and channel() are what tell.
    // No wait is needed, as both are read right after the call.
    EXPECT_TRUE(run(e->start()));
    EXPECT_EQ(e->connected(), false);
    EXPECT_FALSE(e->channel());
    EXPECT_FALSE(log->entries.filter(QStringLiteral("only http and https")).isEmpty());
}

} // namespace
} // namespace vyn
