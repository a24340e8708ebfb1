/*
 * Drives an HTTP server over real loopback connections and checks both ends: what a client
 * receives and what the server recorded of the request. Each test first sets up answers by path,
 * then sends requests through a network access manager or, where exact bytes matter, over a raw
 * socket. Client and server share the test's thread, so both advance only while the event loop
 * turns; that is why the tests wait by polling a condition. Each test gets a new server and
 * manager, so counts of requests and connections start afresh.
 */
#include "support/http_server.h"
#include "support/temp_root.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace vyn::test {
namespace {

class HttpServerTest : public ::testing::Test {
protected:
    // What came back for one request. The body has already been read out of `reply`, which stays
    // for looking at headers.
    struct Result {
        // 0 when no HTTP answer arrived, as after a dropped connection, since the missing
        // attribute converts to 0.
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        // Owned by the fixture's manager, so it is valid until the test ends and needs no
        // deletion.
        QNetworkReply* reply = nullptr;
    };

    /// Sends a request and waits for the whole reply.
    Result fetch(const QString& path, const QByteArray& verb = "GET", const QByteArray& body = {},
                 const HttpHeaders& headers = {}) {
        QNetworkRequest request(server.url(path));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // A custom "HEAD" would wait for the body that Content-Length announces.
        QNetworkReply* reply = verb == "HEAD"  ? manager.head(request)
                               : body.isNull() ? manager.sendCustomRequest(request, verb)
                                               : manager.sendCustomRequest(request, verb, body);
        // Tied to the manager, the reply outlives this call and the caller can still read its
        // headers.
        reply->setParent(&manager);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; after a timeout the partial reply is still returned.
        EXPECT_TRUE(HttpServer::waitUntil([reply] { return reply->isFinished(); }));
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
                reply->readAll(), reply};
    }

    /// Writes raw bytes on a fresh socket and reads until the peer closes or `until` holds.
    QByteArray exchange(QTcpSocket& socket, const QByteArray& bytes,
                        const std::function<bool(const QByteArray&)>& until = {}) {
        // A socket that is still connected is used again, so a test can send one request in
        // several pieces, or several requests, on one connection.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.connectToHost(QHostAddress::LocalHost, server.port());
            EXPECT_TRUE(HttpServer::waitUntil(
                [&socket] { return socket.state() == QAbstractSocket::ConnectedState; }));
        }
        socket.write(bytes);
        QByteArray received;
        // Each poll reads before it looks at the state, so bytes that came just ahead of the close
        // are kept. Without `until`, only the peer's close ends the wait early, so such requests
        // should make the server close. The wait's result is ignored: on a timeout the caller gets
        // what has arrived and its own checks fail.
        HttpServer::waitUntil([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || (until && until(received));
        });
        return received;
    }

    // Declared before the manager and so destroyed after it: the client side and its replies go
    // while the server still exists.
    HttpServer server;
    QNetworkAccessManager manager;
};

TEST_F(HttpServerTest, ListensOnLoopbackWithAFreePort) {
    ASSERT_TRUE(server.isListening());
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(server.url("/a?b=1").toString(),
              QStringLiteral("http://127.0.0.1:%1/a?b=1").arg(server.port()));
}

TEST_F(HttpServerTest, AnswersScriptedStatusHeadersAndBodyAndRecordsTheRequest) {
    server.script("/items", HttpResponse::json(R"({"ok":true})", 201).withHeader("X-Trace", "abc"));

    const Result result = fetch("/items?page=2&q=a%20b", "POST", "name=value",
                                {{"X-Client", "test"}, {"Content-Type", "text/plain"}});

    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, R"({"ok":true})");
    EXPECT_EQ(result.reply->rawHeader("X-Trace"), "abc");
    EXPECT_EQ(result.reply->header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    // Fatal, because `first()` below must not be called on an empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    // The target is kept as sent, with "%20" still encoded; decoding happens only when the query
    // is asked for, which turns "a%20b" into "a b".
    EXPECT_EQ(request.target, "/items?page=2&q=a%20b");
    EXPECT_EQ(request.path(), "/items");
    EXPECT_EQ(request.query().queryItemValue("page"), "2");
    EXPECT_EQ(request.query().queryItemValue("q", QUrl::FullyDecoded), "a b");
    // Header names match whatever their case: sent as "X-Client" and asked for as "x-client", and
    // likewise the client's own Host header.
    EXPECT_EQ(request.header("x-client"), "test");
    EXPECT_TRUE(request.hasHeader("HOST"));
    EXPECT_EQ(request.body, "name=value");
}

TEST_F(HttpServerTest, UnknownPathIs404AndAnyVerbIsRecorded) {
    for (const QByteArray verb : {"GET", "DELETE", "PATCH", "OPTIONS"}) {
        const Result result = fetch("/nothing", verb);
        EXPECT_EQ(result.status, 404) << verb.constData();
    }
    // A request that finds no answer is recorded all the same, so the four verbs leave four
    // entries.
    ASSERT_EQ(server.requestsTo("/nothing").size(), 4);
    EXPECT_EQ(server.requests().last().method, "OPTIONS");
}

TEST_F(HttpServerTest, ReadsLargeRequestBodiesWhole) {
    server.script("/upload", HttpResponse::text("stored"));
    // 3 MiB arrive in many reads. The letters repeat every 26 bytes, which divides no power of
    // two, so a lost or doubled block of such a size shifts the rest and shows in the comparison,
    // not only in the length.
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);

    const Result result = fetch("/upload", "PUT", big);

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "stored");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body.size(), big.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two arrays of 3 MiB.
    EXPECT_TRUE(server.requests().first().body == big);
}

TEST_F(HttpServerTest, ServesAFolderAndKeepsRequestsInsideIt) {
    TempRoot root;
    QDir(root.path()).mkpath("site/sub");
    {
        // The inner scope closes both files, which flushes them to disk before the server reads
        // the folder.
        QFile page(root.filePath("site/sub/page.json"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(R"({"a":1})");
        // Lies beside "site", not in it: one step up from the served folder reaches it.
        QFile secret(root.filePath("secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
    }
    server.serveFolder(root.filePath("site"), "/files");

    const Result file = fetch("/files/sub/page.json");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, R"({"a":1})");
    EXPECT_EQ(file.reply->header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");

    const Result head = fetch("/files/sub/page.json", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    // HEAD announces the length of the body it leaves out: {"a":1} is 7 bytes.
    EXPECT_EQ(head.reply->header(QNetworkRequest::ContentLengthHeader).toInt(), 7);

    // A missing file, a folder and a path without the "/files" prefix are all 404; an existing
    // file asked for with POST is 405.
    EXPECT_EQ(fetch("/files/sub/missing.json").status, 404);
    EXPECT_EQ(fetch("/files/sub").status, 404);
    EXPECT_EQ(fetch("/sub/page.json").status, 404);
    EXPECT_EQ(fetch("/files/sub/page.json", "POST", "x").status, 405);

    // The client normalises "..", so the escape attempts go over a raw socket.
    for (const QByteArray target :
         {"/files/../secret.txt", "/files/%2e%2e/secret.txt", "/files/sub/..%2f..%2fsecret.txt"}) {
        // A new socket for each target, since "Connection: close" ends the previous one.
        QTcpSocket socket;
        const QByteArray answer =
            exchange(socket, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // The three targets spell the way up with plain dots, encoded dots and encoded slashes.
        // Decoded, the last is "sub/../../secret.txt": up from "sub" to "site", then up to the
        // root where the file lies.
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << target.constData() << answer.constData();
        EXPECT_FALSE(answer.endsWith("secret")) << target.constData();
    }
}

TEST_F(HttpServerTest, QueuedAnswersComeFirstThenTheScript) {
    server.enqueue("/retry", HttpResponse::error(503));
    server.enqueue("/retry", HttpResponse::error(500));
    server.script("/retry", HttpResponse::text("done"));

    // Each queued answer serves one request, in the order queued: 503, then 500. With the queue
    // empty the script answers, and it is not used up, so "done" comes twice.
    EXPECT_EQ(fetch("/retry").status, 503);
    EXPECT_EQ(fetch("/retry").status, 500);
    EXPECT_EQ(fetch("/retry").body, "done");
    EXPECT_EQ(fetch("/retry").body, "done");
}

TEST_F(HttpServerTest, PathWithQueryMatchesOnlyThatQuery) {
    server.script("/q", HttpResponse::text("any"));
    server.script("/q?id=7", HttpResponse::text("seven"));

    // The entry with a query wins for exactly "id=7"; another query or none falls back to the
    // entry for the bare path.
    EXPECT_EQ(fetch("/q?id=7").body, "seven");
    EXPECT_EQ(fetch("/q?id=8").body, "any");
    EXPECT_EQ(fetch("/q").body, "any");
}

TEST_F(HttpServerTest, HandlerComputesTheAnswerFromTheRequest) {
    server.handle("/echo", [](const HttpRequest& request) {
        return HttpResponse::text(request.method + " " + request.body + " " + request.header("X-Id"));
    });

    EXPECT_EQ(fetch("/echo", "POST", "hello", {{"X-Id", "42"}}).body, "POST hello 42");
}

TEST_F(HttpServerTest, ReusesOneConnectionForSuccessiveRequests) {
    server.script("/a", HttpResponse::text("a"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetch("/a").body, "a");

    // `fetch` waits for each reply to finish, so the client finds its connection idle and uses it
    // again; overlapping requests could open more.
    EXPECT_EQ(server.connectionCount(), 1);
    for (const HttpRequest& request : server.requests())
        EXPECT_EQ(request.connection, 1);
}

TEST_F(HttpServerTest, ClosesTheConnectionWhenAskedTo) {
    server.script("/a", HttpResponse::text("a"));
    QTcpSocket socket;
    // No `until` is given: the server's close, asked for by the header, ends the exchange.
    const QByteArray answer = exchange(socket, "GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");

    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_TRUE(answer.contains("Connection: close\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\na"));
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}

TEST_F(HttpServerTest, AnswersPipelinedRequestsInOrderOnOneConnection) {
    // The lambda is called on the spot, so the script receives a finished response with its delay
    // set.
    server.script("/slow", [] {
        HttpResponse response = HttpResponse::text("slow");
        response.delayMs = 30;
        return response;
    }());
    server.script("/fast", HttpResponse::text("fast"));

    // All three requests go out in one write. The first answer is delayed by 30 ms, so a server
    // that sent each answer as soon as it was ready would put "fast" ahead of "slow". The middle
    // request has a body of 3 bytes directly followed by the next request line, so reading one
    // byte too many or too few would spoil the third request. The last one asks for the close that
    // ends the exchange.
    QTcpSocket socket;
    const QByteArray answer =
        exchange(socket, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                         "POST /fast HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                         "GET /fast HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");

    const qsizetype slow = answer.indexOf("\r\n\r\nslow");
    const qsizetype fast = answer.indexOf("\r\n\r\nfast");
    ASSERT_GE(slow, 0) << answer.constData();
    EXPECT_GT(fast, slow);
    EXPECT_EQ(answer.count("HTTP/1.1 200 OK"), 3);
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[1].body, "abc");
    EXPECT_EQ(server.requests()[2].method, "GET");
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpServerTest, ReadsRequestBodiesArrivingInPiecesAndChunkedBodies) {
    server.script("/in", HttpResponse::text("ok"));
    QTcpSocket socket;
    const auto complete = [](const QByteArray& received) { return received.endsWith("\r\n\r\nok"); };

    // The head and the body in separate writes.
    exchange(socket, "PUT /in HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n01234",
             [](const QByteArray&) { return true; });
    // Only 5 of the 10 announced bytes were sent, so the request is not yet complete and must not
    // be recorded.
    EXPECT_TRUE(server.requests().isEmpty());
    // The socket is still connected, so these bytes continue the same request instead of starting
    // a new one.
    EXPECT_TRUE(complete(exchange(socket, "56789", complete)));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].body, "0123456789");

    // Chunks of 5 and 6 bytes make the 11 of "hello world". The ";ext=1" after a size and the
    // trailer after the closing 0 chunk must be consumed without ending up in the body.
    const QByteArray chunked = "POST /in HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n";
    EXPECT_TRUE(complete(exchange(socket, chunked, complete)));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].body, "hello world");
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpServerTest, RejectsMalformedRequestsWith400AndCloses) {
    for (const QByteArray& bad :
         {QByteArray("NONSENSE\r\n\r\n"), QByteArray("GET /a HTTP/1.1\r\nno colon here\r\n\r\n"),
          QByteArray("POST /a HTTP/1.1\r\nContent-Length: -4\r\n\r\n")}) {
        // None of these requests asks for a close, so the exchange ends early only if the server
        // closes by itself after the 400.
        QTcpSocket socket;
        const QByteArray answer = exchange(socket, bad);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << bad.constData();
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpServerTest, DelaysTheAnswer) {
    HttpResponse response = HttpResponse::text("late");
    response.delayMs = 40;
    server.script("/late", response);

    QElapsedTimer elapsed;
    // Started before the request goes out, so the measured time includes the whole delay.
    elapsed.start();
    const Result result = fetch("/late");

    EXPECT_EQ(result.body, "late");
    EXPECT_GE(elapsed.elapsed(), 40);
}

TEST_F(HttpServerTest, HeldAnswerWaitsForRelease) {
    HttpResponse response = HttpResponse::text("released");
    response.hold = true;
    server.script("/held", response);
    server.script("/other", HttpResponse::text("other"));

    // Sent without `fetch`, which would wait for an answer that is being held.
    QNetworkReply* reply = manager.get(QNetworkRequest(server.url("/held")));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.heldCount(), 1);
    // Another connection is answered meanwhile.
    EXPECT_EQ(fetch("/other").body, "other");
    EXPECT_FALSE(reply->isFinished());

    // Releasing another path leaves the held answer where it is.
    server.release("/elsewhere");
    EXPECT_EQ(server.heldCount(), 1);
    server.release("/held");
    ASSERT_TRUE(HttpServer::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "released");
    EXPECT_EQ(server.heldCount(), 0);
    reply->deleteLater();
}

TEST_F(HttpServerTest, StreamsAScriptedBodyInChunks) {
    HttpResponse response;
    response.chunked = true;
    response.body = "first,";
    // A chunk of size 0 ends a chunked body, so the empty piece must not be written as one;
    // otherwise "third" would be lost.
    response.chunks = {"second,", "", "third"};
    response.chunkIntervalMs = 25;
    server.script("/slow", response);

    QNetworkReply* reply = manager.get(QNetworkRequest(server.url("/slow")));
    QList<QByteArray> pieces;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { pieces.append(reply->readAll()); });
    ASSERT_TRUE(HttpServer::waitUntil([reply] { return reply->isFinished(); }));

    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(pieces.join(), "first,second,third");
    // Two rather than three, because pieces that arrive close together may be read as one.
    EXPECT_GE(pieces.size(), 2) << "the chunks arrive as separate reads";
    EXPECT_EQ(reply->rawHeader("Transfer-Encoding"), "chunked");
    reply->deleteLater();

    // The same body, written out raw, uses chunk framing.
    QTcpSocket socket;
    const QByteArray raw = exchange(socket, "GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The sizes are 6, 7 and 5, and the only 0 is the one that ends the body.
    EXPECT_TRUE(raw.endsWith("6\r\nfirst,\r\n7\r\nsecond,\r\n5\r\nthird\r\n0\r\n\r\n")) << raw.constData();
}

TEST_F(HttpServerTest, OpenEndedStreamDeliversPushedEventsUntilEnded) {
    HttpResponse stream = HttpResponse::eventStream();
    stream.body = ": hello\n\n";
    server.script("/events", stream);
    server.script("/plain", HttpResponse::text("plain"));

    // The stream stays open until the server ends it, so `fetch` would not return in time.
    QNetworkReply* reply = manager.get(QNetworkRequest(server.url("/events")));
    QByteArray received;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { received += reply->readAll(); });
    // Waiting for the first bytes makes sure the stream is open before anything is pushed to it.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return received == ": hello\n\n"; }));
    EXPECT_EQ(server.openStreamCount(), 1);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "text/event-stream");

    server.push("/elsewhere", "data: lost\n\n");
    server.push("/events", "data: one\n\n");
    ASSERT_TRUE(HttpServer::waitUntil([&] { return received.endsWith("data: one\n\n"); }));
    // Checked only after "one" has come: the other text was pushed earlier and would have arrived
    // before it.
    EXPECT_FALSE(received.contains("lost"));
    EXPECT_FALSE(reply->isFinished());

    // With no path given, the push reaches this stream too, and ending the streams right
    // afterwards does not cut it off.
    server.push({}, "data: two\n\n");
    server.endStreams("/events");
    ASSERT_TRUE(HttpServer::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(received, ": hello\n\ndata: one\n\ndata: two\n\n");
    EXPECT_EQ(server.openStreamCount(), 0);
    reply->deleteLater();

    // The connection is usable again after the stream ended.
    EXPECT_EQ(fetch("/plain").body, "plain");
    // The stream was ended within its framing and not by closing, so the same connection carries
    // the next request.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpServerTest, DroppedConnectionsReachTheClientAsErrors) {
    HttpResponse drop;
    drop.dropConnection = true;
    server.script("/drop", drop);
    EXPECT_EQ(fetch("/drop").error, QNetworkReply::RemoteHostClosedError);

    server.script("/events", HttpResponse::eventStream());
    QNetworkReply* reply = manager.get(QNetworkRequest(server.url("/events")));
    // The stream must be open first, so that the drop hits an answer already under way and not a
    // request still on its way.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.openStreamCount() == 1; }));
    server.dropConnections();
    ASSERT_TRUE(HttpServer::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
}

TEST_F(HttpServerTest, NoBodyForNoContentAndNotModified) {
    server.script("/none", [] {
        HttpResponse response;
        response.status = 204;
        // Set on purpose: a 204 has no body, so neither this text nor a Content-Length may be
        // sent, and the answer stops at the blank line after its headers.
        response.body = "ignored";
        return response;
    }());
    QTcpSocket socket;
    const QByteArray answer = exchange(socket, "GET /none HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 204 No Content\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << answer.constData();
    EXPECT_FALSE(answer.contains("Content-Length"));
}

} // namespace
} // namespace vyn::test
