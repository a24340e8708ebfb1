// The SOCKET source against a real WebSocket server on 127.0.0.1: messages become rows, the server's
// closing becomes a result or a failure, texts and files go out whole or in parts, a failed handshake
// is a failure the source recovers from, and the address follows the application's security.

#include "datasources/served_source_fixture.h"

#include "application/application_model.h"
#include "datasources/file/file_model.h"
#include "datasources/socket/socket_model.h"
#include "helper/completion.h"
#include "helper/uri.h"
#include "log/log_recorder.h"
#include "support/event_wait.h"
#include "support/reconnect_pauses.h"
#include "support/stream_flood.h"
#include "support/websocket_server.h"

#include <QFile>
#include <QTimer>

namespace vyn {
namespace {

using test::WebSocketServer;

// Fixture with two servers: `ws` answers WebSocket handshakes, while the inherited `server` gives
// plain HTTP answers for the tests that need a handshake to fail. `run` drives a coroutine to its
// result, `waitFor` keeps the event loop turning until the network work has shown itself, and
// pauses of the source pass only when a test advances `clock`.
class SocketModelTest : public test::ServedSourceTest {
protected:
    /// A page with one socket to the server; `extra` goes into the element.
    SocketModel* socket(const QString& extra = {}, const QString& path = QStringLiteral("/chat")) {
        // The id is fixed to `s`, which is why event strings in the tests can read the source's
        // state with bindings such as `{s.statuscode}`.
        return build<SocketModel>(
            QStringLiteral(R"x(<SOCKET id="s" url="%1" %2/>)x").arg(ws.url(path).toString(), extra));
    }
    /// Starts the socket and waits until the server has the connection.
    bool open(SocketModel* s) {
        // Taken before the start: the count adds up over a test, so in a test that opens several
        // sockets an earlier connection would otherwise pass for the new one.
        const int before = ws.connectionCount();
        if (!run(s->start()))
            return false;
        // A successful start is the client's view only. The server may register the connection a
        // little later, and a message sent before that would have nobody to go to.
        return test::waitUntil([&] { return ws.connectionCount() > before && ws.openCount() > 0; });
    }
    // Gives false when the time runs out with the condition still unmet, so a result that matters
    // has to be asserted.
    bool waitFor(const std::function<bool()>& condition) { return test::waitUntil(condition); }

    // Its counts and recorded messages belong to one test but carry over between the cases of a
    // loop inside it; such loops clear them or compare with an earlier count.
    WebSocketServer ws;
};

// Sends one plain text, one JSON array and then messages the source must ignore, checking after
// each step how far `received` has moved.
TEST_F(SocketModelTest, AMessageBecomesARowAndRunsOnmessageInPlaceOfOnsuccess) {
    auto* s = socket(QStringLiteral(R"x(onmessage="got()" onsuccess="never()" onconnected="hello()")x"));
    ASSERT_TRUE(s);
    test::RecordingListener listener;
    s->registerDataListener(&listener);
    ASSERT_TRUE(open(s));
    EXPECT_EQ(s->connected(), true);
    // The recorded event carries the id of its source in front. The later checks use `filter`,
    // which matches part of an entry, and so can leave the id out.
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("s: hello()")); }));

    ws.sendText(QStringLiteral("hello"));
    // Waiting for `busy` to end as well means the rows and event strings are checked after the
    // message has been worked through, not merely counted.
    ASSERT_TRUE(waitFor([&] { return s->received() == 1 && !s->busy(); }));
    EXPECT_EQ(s->message(), QStringLiteral("hello"));
    EXPECT_EQ(column(s->rows(), QStringLiteral("message")), QStringLiteral("hello"));
    EXPECT_EQ(s->statuscode(), 200);
    EXPECT_EQ(events.filter(QStringLiteral("got()")).size(), 1);
    EXPECT_TRUE(events.filter(QStringLiteral("never()")).isEmpty());
    // One message makes one delivery to the listener; a second one here would mean the row was
    // published twice.
    ASSERT_EQ(listener.deliveries.size(), 1);

    // Two objects in one message make two rows but raise `received` by one: it counts messages,
    // not rows.
    ws.sendText(QStringLiteral(R"x([{"n":1},{"n":2}])x"));
    ASSERT_TRUE(waitFor([&] { return s->received() == 2 && !s->busy(); }));
    EXPECT_EQ(column(s->rows()), QStringLiteral("1,2")) << "JSON rows get no message row";

    ws.sendBinary(QByteArray("\x01\x02", 2));
    s->setEnabled(Value(false));
    ws.sendText(QStringLiteral("while disabled"));
    ws.sendText(QStringLiteral("done"));
    // A condition that is never true turns the wait into 200 ms of event loop. That something does
    // not happen can't be waited for; it can only be given time to show.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(s->received(), 2) << "binary messages and messages while disabled are dropped";
    s->setEnabled(Value(true));
    ws.sendText(QStringLiteral("done"));
    // The third message counted is this one, after "hello" and the JSON array. The texts sent
    // while the source was disabled are not kept and replayed when it is enabled again.
    ASSERT_TRUE(waitFor([&] { return s->received() == 3; }));
    EXPECT_EQ(s->message(), QStringLiteral("done"));
}

// Checks how a close frame maps to the source's state: code 1000 is a success and 1001 a failure,
// and `onfail` runs for the failure alone.
TEST_F(SocketModelTest, TheServersCloseGivesItsCodeAndReason) {
    // `reason` is what the server sends with the close; `message` is what the source must show as
    // its status message, which differs when the reason is empty.
    struct Case {
        QWebSocketProtocol::CloseCode code;
        const char* reason;
        const char* status;
        const char* message;
        bool onfail;
    };
    for (const Case& c :
         {Case{QWebSocketProtocol::CloseCodeNormal, "bye", "success", "bye", false},
          Case{QWebSocketProtocol::CloseCodeGoingAway, "restarting", "error", "restarting", true},
          Case{QWebSocketProtocol::CloseCodeNormal, "", "success", "last words", false}}) {
        SCOPED_TRACE(c.reason);
        // The list is shared by the cases, and the checks below count entries exactly.
        events.clear();
        // The binding in `ondisconnected` is read when the event string runs. If the close code
        // were stored after that, the entry would hold an earlier status code, such as the 200 a
        // message leaves.
        auto* s = socket(
            QStringLiteral(R"x(statuscode="0" ondisconnected="gone({s.statuscode})" onfail="failed()")x"));
        ASSERT_TRUE(open(s));
        // Gives each case a last message to fall back on; only the case with the empty reason may
        // show it.
        ws.sendText(QStringLiteral("last words"));
        ASSERT_TRUE(waitFor([&] { return s->received() == 1 && !s->busy(); }));

        ws.closeAll(c.code, QString::fromUtf8(c.reason));
        ASSERT_TRUE(waitFor([&] { return s->connected() == false && !s->busy(); }));
        EXPECT_EQ(s->statuscode(), qint64(c.code));
        EXPECT_EQ(s->statusmessage(), QString::fromUtf8(c.message))
            << "without a reason the last message stands in";
        EXPECT_EQ(s->status(), QString::fromUtf8(c.status));
        EXPECT_FALSE(s->rows()) << "the reason is no JSON: no rows";
        EXPECT_EQ(events.filter(QStringLiteral("gone(%1)").arg(int(c.code))).size(), 1)
            << "ondisconnected reads the close code: " << events.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(events.filter(QStringLiteral("failed()")).size(), c.onfail ? 1 : 0);
        // After a close by the server the socket object is still there, merely not connected, so
        // it can be asked directly. A `disconnect` from this side leaves no object at all.
        EXPECT_FALSE(s->socket()->isConnected());
    }
}

// Checks how `binary` and the chunk size together decide the kind and number of messages, by
// comparing what the server received part by part.
TEST_F(SocketModelTest, TextsGoWholeOrInPartsOfTheChunkSize) {
    auto* s = socket();
    ASSERT_TRUE(open(s));
    // The differing last character makes a lost or misplaced tail visible when the parts are
    // joined again.
    const QString long2500 = QString(2499, QLatin1Char('a')) + QLatin1Char('z');
    // An empty optional stands for an argument the caller did not give. The two lists hold the
    // expected length of each text and binary message, in order.
    struct Case {
        QString message;
        std::optional<bool> binary;
        std::optional<qint64> chunk;
        QList<int> textParts;
        QList<int> binaryParts;
    };
    // With 1024, 2500 characters go as 1024 + 1024 + 452. In the third case `binary` is not given,
    // and the text goes whole as 2500 although a chunk size of 1000 is; "abc" is shorter than its
    // chunk and stays one part.
    for (const Case& c :
         {Case{QStringLiteral("abc"), false, 2000, {3}, {}},
          Case{long2500, false, 1024, {1024, 1024, 452}, {}}, Case{long2500, std::nullopt, 1000, {2500}, {}},
          Case{long2500, true, 1024, {}, {1024, 1024, 452}}}) {
        SCOPED_TRACE(c.textParts.size());
        ws.clearMessages();
        EXPECT_TRUE(run(s->send(c.message, c.binary, c.chunk)));
        // Waits for both kinds together: a text sent as binary by mistake then fails here instead
        // of being overlooked.
        ASSERT_TRUE(waitFor([&] {
            return ws.texts().size() == c.textParts.size() && ws.binaries().size() == c.binaryParts.size();
        }));
        QList<int> texts;
        QString joined;
        for (const QString& t : ws.texts()) {
            texts.append(int(t.size()));
            joined += t;
        }
        QList<int> binaries;
        for (const QByteArray& b : ws.binaries()) {
            binaries.append(int(b.size()));
            // Decoding each part by itself works because the test text is ASCII; a character of
            // several bytes could be cut between two binary parts.
            joined += QString::fromUtf8(b);
        }
        EXPECT_EQ(texts, c.textParts);
        EXPECT_EQ(binaries, c.binaryParts);
        EXPECT_EQ(joined, c.message) << "every character once, in order";
        EXPECT_FALSE(s->busy());
    }
}

// A cut between the two halves of a surrogate pair would leave each text message with a lone half,
// which has no valid UTF-8 form, and text messages are sent as UTF-8.
TEST_F(SocketModelTest, APartNeverEndsInsideACharacterOfTwoCodeUnits) {
    auto* s = socket();
    ASSERT_TRUE(open(s));
    // An emoji (two UTF-16 code units) straddles the first part boundary at 1024.
    const QString message = QString(1023, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") +
                            QString(600, QLatin1Char('y'));
    EXPECT_TRUE(run(s->send(message, false, 1024)));
    ASSERT_TRUE(waitFor([&] { return ws.texts().size() == 2; }));
    EXPECT_EQ(ws.texts().join(QString()), message);
    // The part gives up one unit instead of splitting the emoji: 1023 units go first, then the
    // remaining 602 (2 for the emoji, 600 for the tail).
    EXPECT_EQ(ws.texts().first().size(), 1023);
}

// Drives the source as event strings do, through `execute`, without starting it first: the send
// that has something to say opens the connection itself.
TEST_F(SocketModelTest, EventStringsSendTheBodyOrTheirTextAndSkipEmptyMessages) {
    const auto p = page(QStringLiteral(R"x(<SOCKET id="s" url="%1"><BODY>from the body</BODY></SOCKET>)x")
                            .arg(ws.url().toString()));
    auto* s = sourceOf<SocketModel>(p, QStringLiteral("s"));
    ASSERT_TRUE(s);
    // In order: the word "null" and a blank text send nothing, "typed" sends itself, and an empty
    // argument list falls back to the element's BODY. Two of the four calls therefore reach the
    // server.
    for (const Value& arguments :
         {Value(std::make_shared<ValueList>(ValueList{Value(QStringLiteral("null"))})),
          Value(std::make_shared<ValueList>(ValueList{Value(QStringLiteral("  "))})),
          Value(std::make_shared<ValueList>(ValueList{Value(QStringLiteral("typed"))})),
          Value(std::make_shared<ValueList>())}) {
        // The function name is given with spaces and a capital to show that neither matters. A
        // skipped message still counts as a handled call and yields true.
        EXPECT_EQ(run(s->execute(QStringLiteral("s"), QStringLiteral(" Send "), arguments)), Value(true));
    }
    ASSERT_TRUE(waitFor([&] { return ws.texts().size() == 2; }));
    EXPECT_EQ(ws.texts(), (QStringList{QStringLiteral("typed"), QStringLiteral("from the body")}));
    EXPECT_EQ(ws.connectionCount(), 1) << "the second send reused the connection the first one opened";

    EXPECT_EQ(run(s->execute(QStringLiteral("s"), QStringLiteral("disconnect"), Value())), Value(true));
    EXPECT_EQ(s->connected(), false);
    // Stopping drops the socket object, so code that uses `socket()` must allow for null.
    EXPECT_FALSE(s->socket());
    // The server learns of the close a little later than the source, hence the wait instead of a
    // direct check.
    EXPECT_TRUE(waitFor([&] { return ws.openCount() == 0; }));
    EXPECT_EQ(run(s->execute(QStringLiteral("s"), QStringLiteral("connect"), Value())), Value(true));
    // `openCount` is the connections open now and `connectionCount` all those ever made: 1 and 2
    // together prove a second connection, not the first one surviving.
    EXPECT_TRUE(waitFor([&] { return ws.openCount() == 1 && ws.connectionCount() == 2; }))
        << "a start after stop makes a new socket";
}

// A message that is the URL of a file in the scope sends the file's content, not the URL text.
TEST_F(SocketModelTest, AFileOfTheScopeGoesAsBinaryPartsReadRangeByRange) {
    const QString path = root.filePath(QStringLiteral("upload.bin"));
    // The alphabet repeats every 26 bytes, which does not divide 1024: the parts begin with 'a',
    // 'k' and 'u', so ranges swapped or read twice would change the joined content.
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content.append(char('a' + i % 26));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    // Closing writes out what is still buffered; before that the file on disk could be shorter
    // than `content`.
    out.close();

    const auto p = page(QStringLiteral(R"x(<SOCKET id="s" url="%1"/>)x").arg(ws.url().toString()));
    auto* s = sourceOf<SocketModel>(p, QStringLiteral("s"));
    const auto file = File::fromPath(path);
    // The scope is where `send` finds the file again by its URL, so the file has to be registered
    // under that same URL.
    p->scope()->addFile(file->url(), file);

    // With `binary` not given a file goes as binary parts, whereas a text goes whole as text. 3000
    // bytes make 1024 + 1024 + 952.
    EXPECT_TRUE(run(s->send(file->url(), std::nullopt, 1024)));
    ASSERT_TRUE(waitFor([&] { return ws.binaries().size() == 3; }));
    EXPECT_EQ(ws.binaries()[0].size(), 1024);
    EXPECT_EQ(ws.binaries()[1].size(), 1024);
    EXPECT_EQ(ws.binaries()[2].size(), 952);
    EXPECT_EQ(ws.binaries().join(), content);
    EXPECT_TRUE(ws.texts().isEmpty());

    ws.clearMessages();
    EXPECT_TRUE(run(s->send(file->url(), false, std::nullopt)));
    ASSERT_TRUE(waitFor([&] { return ws.texts().size() == 1; }));
    EXPECT_EQ(ws.texts().first().toUtf8(), content) << "whole, as text when binary is false";
}

// The HTTP server answers the upgrade request with 404, so there is a connection but never a
// WebSocket. Both `onerror` and `onfail` run, once each.
TEST_F(SocketModelTest, AFailedHandshakeIsAFailureAndTheNextStartTriesAgain) {
    server.script(QStringLiteral("/nows"), test::HttpResponse::error(404));
    auto* s =
        build<SocketModel>(QStringLiteral(R"x(<SOCKET id="s" url="%1" onerror="oops()" onfail="failed()"/>)x")
                               .arg(server.url(QStringLiteral("/nows"))
                                        .toString()
                                        .replace(QStringLiteral("http:"), QStringLiteral("ws:"))));
    ASSERT_TRUE(s);
    EXPECT_FALSE(run(s->start()));
    ASSERT_TRUE(waitFor([&] { return s->status() == QLatin1String("error"); }));
    EXPECT_EQ(s->connected(), false);
    // 1006 is the WebSocket code for a connection that ended without a close frame. It is never
    // sent over the wire; the client's side sets it.
    EXPECT_EQ(s->statuscode(), 1006);
    EXPECT_TRUE(s->statusmessage()->contains(QStringLiteral("404"))) << s->statusmessage()->toStdString();
    EXPECT_EQ(events.filter(QStringLiteral("failed()")).size(), 1);
    EXPECT_EQ(events.filter(QStringLiteral("oops()")).size(), 1);
    EXPECT_FALSE(
        log->entries.filter(QStringLiteral("SOCKET:: Error Connecting to ws://127.0.0.1")).isEmpty());

    EXPECT_FALSE(run(s->start())) << "not taken for connected: the next start tries again";
    // The count at the server proves that the second start made a request of its own and did not
    // just repeat the earlier failure.
    EXPECT_EQ(requestsTo(QStringLiteral("/nows")), 2);
}

// An application served in the clear may name its socket by an encrypted web address: the socket then
// speaks TLS, and a server that only speaks in the clear never gets the handshake.
TEST_F(SocketModelTest, AnEncryptedWebAddressIsNeverReachedInTheClear) {
    QString address = ws.url(QStringLiteral("/chat")).toString();
    address.replace(QStringLiteral("ws:"), QStringLiteral("https:"));
    auto* s = build<SocketModel>(QStringLiteral(R"x(<SOCKET id="s" url="%1"/>)x").arg(address));
    ASSERT_TRUE(s);
    // Kept as a task instead of being run to its end, because the checks below look at the
    // handshake while it is still under way.
    QCoro::Task<bool> started = s->start();
    // Ends early if a handshake does arrive in the clear; otherwise it gives a wrong one half a
    // second to show up.
    test::waitUntil([&] { return !ws.requestUrls().isEmpty(); }, 500);
    EXPECT_TRUE(ws.requestUrls().isEmpty()) << "the handshake went out in the clear";
    // The `https:` of the element has become `wss:`, so the encryption asked for is kept through
    // the conversion to a WebSocket address.
    EXPECT_TRUE(s->socket()->url()->startsWith(QStringLiteral("wss://127.0.0.1:")));
    // The time limit runs on the test's clock. Moving past it makes the pending start finish with
    // false instead of holding up the test.
    clock.advance(Socket::kHandshakeTimeoutMs);
    EXPECT_FALSE(run(std::move(started)));
    EXPECT_EQ(s->connected(), false);
}

// The address a socket fails to reach goes to the log without the credentials written into it: the log
// is shown to users, exported to files and kept for a day.
TEST_F(SocketModelTest, AFailureIsLoggedWithoutThePasswordOrTokenOfTheAddress) {
    server.script(QStringLiteral("/nows"), test::HttpResponse::error(404));
    QUrl address = server.url(QStringLiteral("/nows"));
    address.setScheme(QStringLiteral("ws"));
    address.setUserInfo(QStringLiteral("alice:s3cretPW"));
    address.setQuery(QStringLiteral("access_token=TOK123&room=7"));
    // The address is escaped because its query contains an ampersand, which would otherwise begin
    // an entity inside the XML attribute.
    auto* s = build<SocketModel>(
        QStringLiteral(R"x(<SOCKET id="s" url="%1"/>)x").arg(address.toString().toHtmlEscaped()));
    ASSERT_TRUE(s);
    // A real recorder replaces the fixture's sink, so the check covers the text as it is stored in
    // the database, not just as it is handed to the log.
    auto recorder = std::make_shared<LogRecorder>(&Database::instance());
    const auto previous = Log::setSink(recorder);
    EXPECT_FALSE(run(s->start()));
    waitFor([&] { return s->status() == QLatin1String("error"); });
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // leave this sink installed.
    Log::setSink(previous);
    // Without the flush, entries the recorder still holds would not be in the database when it is
    // read below.
    recorder->flush();

    QStringList written;
    for (const LogEntry& entry : LogRecorder::findAll(Database::instance()))
        written.append(entry.message());
    const QStringList failures = written.filter(QStringLiteral("SOCKET:: Error Connecting to "));
    ASSERT_FALSE(failures.isEmpty()) << written.join(QLatin1Char('\n')).toStdString();
    // Only the secret values are masked. The user name, the parameter's name and the harmless
    // `room=7` stay, so the entry still tells which address failed.
    EXPECT_TRUE(failures.first().startsWith(
        QStringLiteral(
            "SOCKET:: Error Connecting to ws://alice:***@127.0.0.1:%1/nows?access_token=***&room=7. ")
            .arg(address.port())))
        << failures.first().toStdString();
    // Searches each entry written, not just the failure lines, as another message might repeat the
    // address.
    for (const QString& secret : {QStringLiteral("s3cretPW"), QStringLiteral("TOK123")})
        EXPECT_TRUE(written.filter(secret).isEmpty()) << secret.toStdString();
}

// With `autoquery` the tick does the reconnecting. The server is away for one tick and back for
// the next.
TEST_F(SocketModelTest, TheServerGoingAwayAndComingBackReconnectsOnTheNextAutoqueryTick) {
    auto* s = socket(QStringLiteral(R"x(autoquery="5s" ondisconnected="gone()")x"));
    ASSERT_TRUE(open(s));
    ws.sendText(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return s->received() == 1 && !s->busy(); }));

    // The element's address contains the port, so the server has to come back on the same one to
    // be found again.
    const quint16 port = ws.port();
    ws.stop();
    ASSERT_TRUE(waitFor([&] { return s->connected() == false && !s->busy(); }));
    EXPECT_EQ(s->status(), QStringLiteral("error")) << "a dropped connection is no normal closure";
    EXPECT_EQ(s->statuscode(), 1006);
    EXPECT_EQ(events.filter(QStringLiteral("gone()")).size(), 1);

    clock.advance(5000);
    ASSERT_TRUE(waitFor([&] { return !s->busy() && s->reconnecting(); })) << "the tick finds the server away";
    EXPECT_EQ(s->connected(), false);
    // An attempt that fails while already disconnected is not another loss, so `ondisconnected`
    // does not run again.
    EXPECT_EQ(events.filter(QStringLiteral("gone()")).size(), 1);

    ASSERT_TRUE(ws.listen(port));
    clock.advance(5000);
    ASSERT_TRUE(waitFor([&] { return ws.openCount() == 1 && s->connected() == true; }));
    ws.sendText(QStringLiteral("second"));
    // `received` goes on counting across the reconnection: the first message before the loss and
    // this one make 2.
    ASSERT_TRUE(waitFor([&] { return s->received() == 2; }));
    EXPECT_EQ(s->message(), QStringLiteral("second"));
}

// The URL is bound to a variable. Setting the variable to a new address closes the old connection
// and opens another; setting it to the current one must do neither.
TEST_F(SocketModelTest, AUrlChangeMovesAnOpenConnectionByTheRulesOfTheFirstAddress) {
    const auto p = page(
        QStringLiteral(
            R"x(<VARIABLE id="where" value="%1"/><SOCKET id="s" url="{where.value}" autoexecute="true"/>)x")
            .arg(ws.url(QStringLiteral("/one")).toString()));
    auto* s = sourceOf<SocketModel>(p, QStringLiteral("s"));
    ASSERT_TRUE(s);
    p->initialize();
    ASSERT_TRUE(waitFor([&] { return ws.openCount() == 1 && s->connected() == true; }));

    p->scope()->setObservable(QStringLiteral("where.value"),
                              Value(ws.url(QStringLiteral("/one")).toString()));
    EXPECT_EQ(ws.connectionCount(), 1) << "the same address changes nothing";
    // A web address is a WebSocket address of the application's security, as it is at the first connect.
    const QString web =
        ws.url(QStringLiteral("/two")).toString().replace(QStringLiteral("ws:"), QStringLiteral("http:"));
    p->scope()->setObservable(QStringLiteral("where.value"), Value(web));
    // Two connections made and one open: the old one was closed, not left beside the new one.
    ASSERT_TRUE(waitFor([&] { return ws.connectionCount() == 2 && ws.openCount() == 1; }));
    EXPECT_EQ(ws.requestUrls().last().path(), QStringLiteral("/two"));
    // The socket shows the converted address. The variable held `http:`, and as the application is
    // served over plain HTTP that becomes `ws:`.
    EXPECT_EQ(s->socket()->url(), ws.url(QStringLiteral("/two")).toString());
    EXPECT_EQ(s->connected(), true);
    EXPECT_FALSE(log->entries.filter(QStringLiteral("SOCKET:: Reconnecting ...")).isEmpty());
    EXPECT_TRUE(log->entries.filter(QStringLiteral("Unsupported")).isEmpty());
}

// A failed source has no connection to move, but a changed URL must still start a new attempt and
// end any interest in the old address.
TEST_F(SocketModelTest, AUrlCorrectedWhileNotConnectedIsTheOneTriedNext) {
    server.script(QStringLiteral("/refuse"), test::HttpResponse::error(404));
    const QString refused = server.url(QStringLiteral("/refuse"))
                                .toString()
                                .replace(QStringLiteral("http:"), QStringLiteral("ws:"));
    const auto p = page(
        QStringLiteral(
            R"x(<VARIABLE id="where" value="%1"/><SOCKET id="s" url="{where.value}" autoexecute="true" onfail="failed()"/>)x")
            .arg(refused));
    auto* s = sourceOf<SocketModel>(p, QStringLiteral("s"));
    p->initialize();
    ASSERT_TRUE(waitFor([&] { return s->status() == QLatin1String("error"); }));
    EXPECT_EQ(s->connected(), false);
    EXPECT_EQ(requestsTo(QStringLiteral("/refuse")), 1);

    p->scope()->setObservable(QStringLiteral("where.value"),
                              Value(ws.url(QStringLiteral("/ws/good")).toString()));
    // The clock has not been advanced since the change, so the new attempt comes from the change
    // itself and not from a retry pause running out.
    ASSERT_TRUE(waitFor([&] { return ws.openCount() == 1 && s->connected() == true; }));
    EXPECT_EQ(ws.requestUrls().last().path(), QStringLiteral("/ws/good"));
    // Two minutes on the test's clock make a retry still planned for the old address come due; the
    // wait after it gives such a request time to reach the server.
    clock.advance(120000);
    waitFor([] { return false; });
    EXPECT_EQ(requestsTo(QStringLiteral("/refuse")), 1) << "the old address is not tried again";
    EXPECT_EQ(events.filter(QStringLiteral("failed()")).size(), 1);
}

// Without autoquery: a server that goes away leaves the source not connected, the source tries again
// after a pause that grows while the server stays away (reporting the loss once), and takes up the
// messages when the server is back.
TEST_F(SocketModelTest, AServerThatGoesAwayAndComesBackIsConnectedAgainBySelf) {
    auto* s = socket(QStringLiteral(R"x(ondisconnected="gone()" onfail="failed()" onconnected="hello()")x"));
    ASSERT_TRUE(open(s));
    ws.sendText(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return s->received() == 1 && !s->busy(); }));

    const quint16 port = ws.port();
    ws.stop();
    ASSERT_TRUE(waitFor([&] { return s->connected() == false && !s->busy(); }));
    EXPECT_EQ(s->statuscode(), 1006);
    EXPECT_TRUE(s->reconnecting());

    // The first pause is one second. The server is still away, so this attempt fails and the next
    // pause is twice as long.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return s->reconnecting() && !s->busy(); })) << "the attempt finds nobody";
    EXPECT_EQ(s->connected(), false);
    EXPECT_EQ(events.filter(QStringLiteral("gone()")).size(), 1);
    EXPECT_EQ(events.filter(QStringLiteral("failed()")).size(), 1) << "the loss is reported once";

    ASSERT_TRUE(ws.listen(port));
    // The second pause, doubled to two seconds; a single second would not bring the attempt yet.
    clock.advance(2000);
    ASSERT_TRUE(waitFor([&] { return ws.openCount() == 1 && s->connected() == true; }));
    EXPECT_EQ(ws.connectionCount(), 2) << "one connection before the server went, one after it came back";
    // `onconnected` runs for each connection made, the one after the loss included, while the loss
    // itself was reported once.
    EXPECT_EQ(events.filter(QStringLiteral("hello()")).size(), 2);
    ws.sendText(QStringLiteral(R"x([{"n":2,"x":0}])x"));
    ASSERT_TRUE(waitFor([&] { return s->received() == 2 && !s->busy(); }));
    EXPECT_EQ(column(s->rows()), QStringLiteral("2"));

    // A normal closure is the server's wish: nothing tries again.
    ws.closeAll(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
    ASSERT_TRUE(waitFor([&] { return s->connected() == false; }));
    EXPECT_FALSE(s->reconnecting());
}

// A server that ends the connection as soon as it has accepted it (a refused client, a server going
// down): its close reaches the source however quickly it follows the handshake.
TEST_F(SocketModelTest, AConnectionClosedRightAfterTheHandshakeIsNotLeftConnected) {
    // `before` is a message sent just ahead of the close, or null for none; `retried` tells
    // whether the source must plan another attempt.
    struct Case {
        QWebSocketProtocol::CloseCode code;
        const char* before;
        bool retried;
    };
    // A policy violation (1008) is the server refusing this client, so asking again is pointless;
    // going away (1001) is passing and is retried.
    const Case cases[] = {
        {QWebSocketProtocol::CloseCodePolicyViolated, nullptr, false},
        {QWebSocketProtocol::CloseCodePolicyViolated, "first", false},
        {QWebSocketProtocol::CloseCodeGoingAway, "first", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.before ? " after a message" : ""));
        events.clear();
        // The case is captured by value because the handler stays installed on the server beyond
        // the loop pass that set it.
        ws.onOpen = [c](QWebSocket* client) {
            if (c.before)
                client->sendTextMessage(QString::fromLatin1(c.before));
            client->close(c.code, QStringLiteral("not now"));
        };
        auto* s = socket(QStringLiteral(R"x(ondisconnected="gone()" onfail="failed({s.statuscode})")x"));
        run(s->start());
        // The filter stops at the opening bracket, so a failure with a wrong code ends the wait
        // too and is then shown by the exact count below.
        ASSERT_TRUE(waitFor([&] {
            return !events.filter(QStringLiteral("failed(")).isEmpty() && !s->busy();
        })) << "the close is reported";
        EXPECT_EQ(s->connected(), false);
        EXPECT_FALSE(s->socket() && s->socket()->isConnected());
        EXPECT_EQ(s->status(), QStringLiteral("error"));
        EXPECT_EQ(s->statusmessage(), QStringLiteral("not now"));
        EXPECT_EQ(events.filter(QStringLiteral("failed(%1)").arg(int(c.code))).size(), 1);
        EXPECT_EQ(events.filter(QStringLiteral("gone()")).size(), 1);
        EXPECT_EQ(s->reconnecting(), c.retried);
        // Ends a retry that is still waiting, as in the last case; otherwise the source would go
        // on connecting.
        run(s->stop());
    }
}

// A server that accepts every connection and ends it a moment later is asked less and less often, as
// one that refuses it is; a connection that stays open a while makes the next loss wait the first pause.
TEST_F(SocketModelTest, AServerThatKeepsAcceptingAndClosingIsAskedLessAndLessOften) {
    // Switches the server's behaviour in the middle of the test; the handler holds a reference and
    // so sees the change for later connections.
    bool holdOpen = false;
    ws.onOpen = [&holdOpen](QWebSocket* client) {
        if (holdOpen)
            return;
        // This timer runs in real time, unlike the source's pauses. With `client` as its context
        // it is dropped if the connection is deleted first.
        QTimer::singleShot(50, client, [client] {
            client->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("busy"));
        });
    };
    auto* s = socket();
    run(s->start());
    // Waits until exactly this many connections were made and the last one is lost with a retry
    // planned. The clock may be advanced only then, or the pause would not have begun.
    const auto lost = [&](int connections) {
        return waitFor(
            [&] { return ws.connectionCount() == connections && s->reconnecting() && !s->busy(); });
    };
    ASSERT_TRUE(lost(1));
    const int connections = test::expectDoublingPauses(
        clock, [&] { return int(ws.connectionCount()); }, lost);
    // The helper reports its failures without ending the test. The steps below build on the count
    // it returns, so they would make no sense after one.
    ASSERT_FALSE(HasFailure());

    // Open for ten seconds: the connection held, and the next loss waits a second again.
    holdOpen = true;
    clock.advance(16000);
    ASSERT_TRUE(waitFor([&] { return ws.openCount() == 1 && s->connected() == true; }));
    clock.advance(10000);
    ws.closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("restart"));
    // The connection held open is the one more after `connections`; it is lost here.
    ASSERT_TRUE(lost(connections + 1));
    // One second is enough again. Had the pauses kept growing from where they were, no further
    // connection would appear at this point.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return ws.connectionCount() == connections + 2; }));
    run(s->stop());
}

// Sends a message of 1 MiB, which must arrive whole, and then one just past the limit, which must
// end the connection with a failure the page can see.
TEST_F(SocketModelTest, ALargeMessageArrivesWholeAndOnePastTheLimitEndsTheConnectionVisibly) {
    auto* s = socket(QStringLiteral(R"x(onfail="failed({s.statuscode})")x"));
    ASSERT_TRUE(open(s));
    // Larger than the part of the connection read ahead, in frames larger than it too.
    const QString large(1024 * 1024, QLatin1Char('x'));
    ws.sendText(large);
    ws.sendText(QStringLiteral("after"));
    ASSERT_TRUE(waitFor([&] { return s->received() == 2 && !s->busy(); })) << "received " << s->received();
    EXPECT_EQ(column(s->rows(), QStringLiteral("message")), QStringLiteral("after"));

    // One byte past the limit, since each of these ASCII characters takes one byte on the wire.
    ws.sendText(QString(int(Socket::kMaxMessageBytes) + 1, QLatin1Char('y')));
    ASSERT_TRUE(waitFor([&] { return s->connected() == false && !s->busy(); }))
        << "the connection must not wait for ever on what it will not take";
    EXPECT_EQ(s->status(), QStringLiteral("error"));
    // 1009 is the WebSocket code for a message too big to process.
    EXPECT_EQ(s->statuscode(), 1009);
    EXPECT_EQ(events.filter(QStringLiteral("failed(1009)")).size(), 1) << events.join(u'|').toStdString();
    EXPECT_EQ(s->received(), 2);
}

// The server closes the connection while onconnected still runs (a dialog, a wait): the source stays
// not connected once the event string ends.
TEST_F(SocketModelTest, AConnectionClosedWhileOnconnectedRunsIsNotConnectedAfterIt) {
    // Holds `slow()` back until the test completes it, which stands in for an `onconnected` that
    // takes its time. It is shared because the waiting coroutine and the test both need it.
    const auto gate = std::make_shared<Completion<bool>>();
    // The captures live in the lambda object, not in the coroutine's frame, so that object has to
    // outlive the wait on the gate.
    WidgetRuntime::setEventRunner(
        [this, gate](WidgetModel&, std::shared_ptr<Observable> event) -> QCoro::Task<bool> {
            const QString text = event->get().text().value_or(QString());
            if (text == QLatin1String("slow()"))
                co_await gate->future();
            // Recorded after the wait, so an entry `slow()` means that `onconnected` has ended.
            // This runner adds no id, hence the bare names in the checks below.
            events.append(text);
            co_return true;
        });
    auto* s = socket(QStringLiteral(R"x(onconnected="slow()" ondisconnected="gone()")x"));
    ASSERT_TRUE(open(s));
    ws.closeAll(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    // `gone()` is recorded while `slow()` still waits: the close is not held up by the running
    // event string.
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("gone()")) && !s->busy(); }));
    EXPECT_EQ(s->connected(), false);
    gate->complete(true);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("slow()")); }));
    // Lets work queued behind the event string finish, so that a late change back to connected
    // would be caught by the next check.
    settle();
    EXPECT_EQ(s->connected(), false) << "the end of onconnected does not undo the close";
}

// A message larger than what may wait to be published is taken whole by the connection; one that
// follows it at once must not push it out.
TEST_F(SocketModelTest, AMessagePastTheBacklogBoundIsPublishedWhenAnotherFollowsAtOnce) {
    // With `append` the rows of both messages stay side by side; otherwise the second would
    // replace the first and hide whether it was ever published.
    auto* s = socket(QStringLiteral(R"x(queuetype="append")x"));
    ASSERT_TRUE(open(s));
    // The bound is in bytes and a QChar takes two, so this many characters go past it by about 2
    // KiB.
    const qsizetype large = StreamBacklog::kMaxBytes / qsizetype(sizeof(QChar)) + 1024;
    ws.sendText(QString(large, QLatin1Char('x')));
    ws.sendText(QStringLiteral("after"));
    ASSERT_TRUE(waitFor([&] { return s->message() == QStringLiteral("after") && !s->busy(); }));
    EXPECT_EQ(s->received(), 2);
    // Compares lengths, which keeps a failure readable; splitting at commas is sound because
    // neither message contains one. The 5 is the length of "after".
    QStringList lengths;
    for (const QString& text : column(s->rows(), QStringLiteral("message")).split(QLatin1Char(',')))
        lengths.append(QString::number(text.size()));
    EXPECT_EQ(lengths.join(QLatin1Char(',')), QStringLiteral("%1,5").arg(large));
    EXPECT_TRUE(log->entries.filter(QStringLiteral("messages dropped")).isEmpty());
}

// A message of many thousands of rows is read while the window goes on painting; what came after it,
// the server's close included, follows it.
TEST_F(SocketModelTest, AMessageOfManyRowsIsReadWhileTheWindowPaints) {
    // `prepend` puts newer rows in front and `maxrecords` keeps three, so the result shows the
    // order in which the messages were read.
    auto* s =
        socket(QStringLiteral(R"x(queuetype="prepend" maxrecords="3" ondisconnected="gone({s.received})")x"));
    test::RecordingListener listener;
    s->registerDataListener(&listener);
    ASSERT_TRUE(open(s));
    QStringList rows;
    for (int i = 0; i < 700000; ++i)
        rows.append(QStringLiteral(R"({"n":%1,"s":""})").arg(i));
    ws.sendText(QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']'));
    // This message and the close are sent at once, while the large one is still to be read;
    // neither may overtake it.
    ws.sendText(QStringLiteral(R"x([{"n":"after","s":""}])x"));
    ws.closeAll(QWebSocketProtocol::CloseCodeGoingAway);
    const test::FloodOutcome read = test::watchFlood(3000);
    // Reading the rows takes seconds in the sanitized build on a busy machine: what is timed is the
    // window's beat, not the reading.
    ASSERT_TRUE(test::waitUntil([&] { return s->connected() == false && !s->busy(); }, 60000));
    EXPECT_TRUE(test::stayedResponsive(read, 400)) << "the window paints while the message is read";
    EXPECT_EQ(s->received(), 2);
    ASSERT_FALSE(listener.deliveries.isEmpty());
    // The large message leaves 0, 1, 2 under the limit of three. The later row then goes in front
    // and pushes out 2, which gives "after,0,1".
    EXPECT_EQ(column(listener.deliveries.back()), QStringLiteral("after,0,1"));
    // The count read by `ondisconnected` is already 2, so the close was handled after both
    // messages.
    EXPECT_EQ(events.filter(QStringLiteral("gone(2)")).size(), 1) << events.join(u'|').toStdString();
}

// The server sends the same short JSON message over and over, and the source must gather many of
// them into each publication.
TEST_F(SocketModelTest, AFloodOfMessagesKeepsTheWindowPaintingAndIsPublishedOnceAFrame) {
    test::WebSocketFlood flood(QStringLiteral(R"x({"n":1,"t":21.5})x"));
    auto* s = build<SocketModel>(
        QStringLiteral(R"x(<SOCKET id="s" url="%1" onmessage="got()"/>)x").arg(flood.url()));
    test::RecordingListener listener;
    s->registerDataListener(&listener);
    EXPECT_TRUE(run(s->start()));
    const test::FloodOutcome flooded = test::watchFlood(3000);
    // Stopped before the counts are compared, so that they no longer move between one check and
    // the next.
    run(s->stop());
    EXPECT_TRUE(test::stayedResponsive(flooded, 300));
    // Guards the ratio below, which would mean little if only a few messages had come through.
    EXPECT_GT(s->received(), 10000) << "the messages do arrive";
    EXPECT_LT(listener.deliveries.size(), s->received() / 10) << "a publication holds many messages";
    // `onmessage` runs once for each publication, not for each message, so a handler can't rely on
    // seeing them one by one.
    EXPECT_EQ(events.filter(QStringLiteral("got()")).size(), listener.deliveries.size());
    ASSERT_TRUE(s->backlog());
    // Each message is 16 characters, or 32 bytes as UTF-16, so the allowance of 64 bytes is the
    // size of two messages.
    EXPECT_LE(s->backlog()->peakBytes(), StreamBacklog::kMaxBytes + 64);
}

// Sends a file much larger than a part and checks, by the peak of unsent bytes, that reading keeps
// pace with the connection.
TEST_F(SocketModelTest, AFileInPartsIsReadAsTheConnectionTakesItNotAllAtOnce) {
    const QString path = root.filePath(QStringLiteral("large.bin"));
    QByteArray content(8 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not divide the part size: the first part
    // starts with 0 and the second with 175, so swapped or repeated parts show in the joined
    // content.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 251);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    const auto p = page(QStringLiteral(R"x(<SOCKET id="s" url="%1"/>)x").arg(ws.url().toString()));
    auto* s = sourceOf<SocketModel>(p, QStringLiteral("s"));
    const auto file = File::fromPath(path);
    p->scope()->addFile(file->url(), file);
    ASSERT_TRUE(open(s));

    const qint64 chunk = 64 * 1024;
    EXPECT_TRUE(run(s->send(file->url(), std::nullopt, chunk)));
    // 8 MiB in parts of 64 KiB make 128 messages.
    ASSERT_TRUE(waitFor([&] { return ws.binaries().size() == content.size() / chunk; }));
    EXPECT_EQ(ws.binaries().join(), content);
    // The peak may exceed the bound by the part that was added last; the further 1024 bytes leave
    // a little room on top.
    EXPECT_LE(s->socket()->peakUnsentBytes(), Socket::kMaxUnsentBytes + chunk + 1024)
        << "no more than a part beyond the bound waited to be written";
    EXPECT_TRUE(file->dataUri().isNull()) << "the file was not read whole";
}

// Needs no server and uses no fixture, so it sets and puts back the global application and domain
// itself.
TEST(SocketAddressTest, ARelativeOrWebAddressTakesTheApplicationsSecurityAndAWebSocketOneKeepsItsOwn) {
    // A null `application` means that none is current while the address is worked out.
    struct Case {
        const char* application;
        const char* url;
        const char* address;
    };
    const QString before = URI::currentDomain();
    // The outcome is `wss` as soon as the application or a web address is encrypted: an `http:`
    // address under an HTTPS application is raised to `wss:` with its port 81 kept. An address
    // that already says `ws:` or `wss:` is left as it is.
    for (const Case& c :
         {Case{"https://example.com/app", "chat", "wss://example.com/app/chat"},
          Case{"http://example.com/app", "chat", "ws://example.com/app/chat"},
          Case{"http://example.com/app", "wss://push.example.com:8443/feed?x=1",
               "wss://push.example.com:8443/feed?x=1"},
          Case{"https://example.com/app", "ws://127.0.0.1:9000/feed", "ws://127.0.0.1:9000/feed"},
          Case{"http://example.com/app", "https://push.example.com/feed", "wss://push.example.com/feed"},
          Case{"https://example.com/app", "http://other.example.com:81/live",
               "wss://other.example.com:81/live"},
          Case{nullptr, "http://127.0.0.1:9000/live", "ws://127.0.0.1:9000/live"}}) {
        SCOPED_TRACE(c.url);
        std::shared_ptr<ApplicationModel> application;
        // The last case sets no domain, so the HTTPS one of the case before it is still in force.
        // Its result is `ws:` all the same: the security comes from the current application, not
        // from the domain.
        if (c.application) {
            application = std::make_shared<ApplicationModel>(nullptr, QString::fromUtf8(c.application),
                                                             ApplicationModel::Options{});
            URI::setCurrentDomain(QString::fromUtf8(c.application));
        }
        ApplicationModel::setCurrent(application);
        const std::optional<QUrl> address = Socket::channelAddress(QString::fromUtf8(c.url));
        ASSERT_TRUE(address);
        EXPECT_EQ(address->toString(), QString::fromUtf8(c.address));
        // Taken away before it is disposed, so that no disposed application is ever the current
        // one.
        ApplicationModel::setCurrent(nullptr);
        if (application)
            application->dispose();
    }
    URI::setCurrentDomain(before);
}

} // namespace
} // namespace vyn
