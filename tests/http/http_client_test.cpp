/*
 * Runs the Http client against real local servers that answer by script and record what arrived.
 * The fixture installs a session supplying the base domain, the application's origin and the user
 * token, which the client consults for relative addresses and authorization. Simple exchanges
 * block until done; those that need a held answer, fake time or cancellation are kept open while
 * the test drives the event loop. In those tests the request must have reached the server before
 * the test advances time, releases or cancels, or the step would hit an exchange that is not yet
 * under way.
 */
#include "http/http_client.h"

#include "helper/input_limits.h"
#include "support/case_names.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::HttpServer;
using Reply = test::HttpResponse;

// Turns the event loop until the exchange ends. It is unsuitable for held answers, because the
// test gets no chance to release them before it returns.
HttpResponse run(QCoro::Task<HttpResponse> task) {
    return QCoro::waitFor(std::move(task));
}

/// Starts `task` and keeps its result once it completes, so a test can move fake time meanwhile.
struct Pending {
    // Empty for as long as the exchange is open, which tests use to show that nothing has
    // completed too early.
    std::optional<HttpResponse> result;

    explicit Pending(QCoro::Task<HttpResponse> task)
        : m_task(std::move(task)) {
        // The callback writes through this object, so it must stay in place while the exchange is
        // open.
        m_task.then([this](HttpResponse response) { result = std::move(response); });
    }

private:
    QCoro::Task<HttpResponse> m_task;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, which would otherwise report a string of
        // misleading transport errors.
        ASSERT_TRUE(server.isListening());
        session = std::make_shared<FakeHttpSession>();
        // The base has a path while the origin is the whole server, so tests can tell where a
        // relative address resolves from where the token may go.
        session->baseDomain = url("/app/");
        session->appOrigin = server.url();
        m_previous = Http::setSession(session);
    }
    // The session is shared by all users of Http, so the former one has to return before the next
    // test.
    void TearDown() override { Http::setSession(m_previous); }

    QString url(const QString& path) const { return server.url(path).toString(); }

    HttpServer server;
    // Shared with Http, so a test can change the domain, origin or token here and the next request
    // sees it.
    std::shared_ptr<FakeHttpSession> session;

private:
    std::shared_ptr<IHttpSession> m_previous;
};

struct StatusCase {
    int status;
    QByteArray body;
};

class HttpStatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpStatusTest, EveryStatusComesBackAsTheServerSentIt) {
    const StatusCase c = GetParam();
    // Every status carries a Location header, so a client that followed it would show up as a
    // second request.
    server.script("/r",
                  Reply::text(c.body, c.status).withHeader("Location", server.url("/elsewhere").toEncoded()));

    const HttpResponse response = run(Http::get(url("/r")));

    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_FALSE(response.statusMessage.value_or(QString()).isEmpty());
    EXPECT_EQ(response.bytes, c.body);
    EXPECT_EQ(response.body, QString::fromUtf8(c.body));
    // Redirects are answers, not followed.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requestsTo("/elsewhere").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpStatusTest,
                         ::testing::Values(StatusCase{200, "[]"}, StatusCase{201, "{\"id\":1}"},
                                           StatusCase{204, ""}, StatusCase{301, "moved"}, StatusCase{302, ""},
                                           StatusCase{307, "again"}, StatusCase{401, "who are you"},
                                           StatusCase{404, "none here"}, StatusCase{500, "broken"},
                                           StatusCase{503, ""}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             // The status becomes the test's name, and names must be unique within
                             // the suite, so a status can appear only once in the list.
                             return "Status" + std::to_string(info.param.status);
                         });

TEST_F(HttpClientTest, ReasonPhraseIsTheServers) {
    server.script("/missing", Reply::error(404));
    const HttpResponse response = run(Http::get(url("/missing")));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.statusMessage, QStringLiteral("Not Found"));
}

TEST_F(HttpClientTest, EachMethodSendsItsVerbAndBody) {
    server.script("/m", Reply::text("ok"));
    const HeaderMap none;
    struct Case {
        const char* method;
        // Lambdas without captures convert to this pointer, which hides the different parameter
        // lists of the methods from the loop.
        QCoro::Task<HttpResponse> (*call)(const QString&);
        QByteArray body;
    };
    // The bodies are compared as bytes: "é" has to arrive as the two UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"GET", [](const QString& u) { return Http::get(u); }, ""},
        {"POST", [](const QString& u) { return Http::post(u, QStringLiteral("a=1"), HeaderMap{}); }, "a=1"},
        {"PUT", [](const QString& u) { return Http::put(u, QStringLiteral("é"), HeaderMap{}); }, "\xc3\xa9"},
        {"PATCH", [](const QString& u) { return Http::patch(u, QStringLiteral("p"), HeaderMap{}); }, "p"},
        {"DELETE", [](const QString& u) { return Http::del(u); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The server keeps recording across the rows, so index 0 is this row's request only after
        // clearing.
        server.clearRequests();
        EXPECT_EQ(run(c.call(url("/m"))).statusCode, 200);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].method, QByteArray(c.method));
        EXPECT_EQ(server.requests()[0].body, c.body);
    }
}

// No map at all means the default headers; a map, even an empty one, replaces them entirely.
TEST_F(HttpClientTest, DefaultHeadersOnlyWithoutAMapOfTheCallers) {
    server.script("/h", Reply::text("ok").withHeader("Set-Cookie", "session=1"));

    // This answer sets a cookie, so the two requests after it can show that it is not sent back.
    // The order matters.
    run(Http::get(url("/h")));
    run(Http::get(url("/h"), HeaderMap{}));
    run(Http::get(url("/h"), HeaderMap{{QStringLiteral("X-Mine"), QStringLiteral("yes")}}));

    const auto requests = server.requestsTo("/h");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].header("age"), "0");
    EXPECT_EQ(requests[0].header("content-encoding"), "utf8");
    EXPECT_EQ(requests[0].header("content-type"), "application/xml");
    EXPECT_FALSE(requests[0].hasHeader("authorization")) << "no user token in the session";
    for (const auto& request : {requests[1], requests[2]}) {
        for (const char* name : {"age", "content-encoding", "content-type", "authorization"})
            EXPECT_FALSE(request.hasHeader(name)) << name;
        // A cookie the server set is never sent back on its own.
        EXPECT_FALSE(request.hasHeader("cookie"));
    }
    EXPECT_EQ(requests[2].header("x-mine"), "yes");
}

TEST_F(HttpClientTest, BodyIsEncodedByTheContentTypesCharset) {
    server.script("/b", Reply::text("ok"));
    const QString xml = QStringLiteral("<a>é</a>");
    struct Case {
        std::optional<HeaderMap> headers;
        QByteArray contentType;
        QByteArray body;
    };
    // A content type without a charset gets utf-8 appended, while one that names a charset keeps
    // it and decides the encoding, so "é" is two bytes in the first three rows and one in the
    // last. The default type is application/xml without a map and text/plain with a map that names
    // none. The header's name is matched in either case.
    const Case cases[] = {
        {std::nullopt, "application/xml; charset=utf-8", xml.toUtf8()},
        {HeaderMap{}, "text/plain; charset=utf-8", xml.toUtf8()},
        {HeaderMap{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
         "application/json; charset=utf-8", xml.toUtf8()},
        {HeaderMap{{QStringLiteral("content-type"), QStringLiteral("text/xml; charset=ISO-8859-1")}},
         "text/xml; charset=ISO-8859-1", xml.toLatin1()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType.toStdString());
        server.clearRequests();
        EXPECT_EQ(run(Http::post(url("/b"), xml, c.headers)).statusCode, 200);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].header("content-type"), c.contentType);
        EXPECT_EQ(server.requests()[0].body, c.body);
    }
}

TEST_F(HttpClientTest, UnencodableBodyOrUnsafeHeaderFailsWithoutSending) {
    server.script("/x", Reply::text("ok"));
    // The euro sign does not exist in Latin-1. The request must fail rather than go out with a
    // substitute character.
    const HttpResponse unencodable = run(Http::post(
        url("/x"), QStringLiteral("€"),
        HeaderMap{{QStringLiteral("content-type"), QStringLiteral("text/plain; charset=latin1")}}));
    EXPECT_EQ(unencodable.statusCode, 500);

    // A line break in a value would end the header and start another one, here "x-injected"; a
    // trailing break is refused as well, and a header name may not contain a blank.
    for (const auto& [name, value] : {std::pair{QStringLiteral("x-a"), QStringLiteral("1\r\nx-injected: 2")},
                                      std::pair{QStringLiteral("bad name"), QStringLiteral("1")},
                                      std::pair{QStringLiteral("x-b"), QStringLiteral("1\n")}}) {
        const HttpResponse response = run(Http::get(url("/x"), HeaderMap{{name, value}}));
        EXPECT_EQ(response.statusCode, 500);
        EXPECT_TRUE(response.statusMessage->startsWith(QStringLiteral("Invalid header")))
            << response.statusMessage->toStdString();
        EXPECT_FALSE(response.body.has_value());
    }
    // Covers all four calls above: the refusal comes before anything reaches the server, although
    // the address itself is valid.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, InvalidUrlsAreRefusedWithTheirMessages) {
    // Without a base domain "data.json" cannot be resolved and counts as invalid like the others.
    session->baseDomain.clear();
    struct Case {
        QCoro::Task<HttpResponse> (*call)(const QString&);
        QString url;
        QString message;
    };
    // The messages repeat the address unchanged. Two blanks between the words' own separators
    // therefore make four, and an empty address leaves two.
    const Case cases[] = {
        {[](const QString& u) { return Http::del(u); }, QString(), QStringLiteral("Url  is null or invalid")},
        {[](const QString& u) { return Http::get(u); }, QStringLiteral("  "),
         QStringLiteral("Url    is invalid")},
        {[](const QString& u) { return Http::post(u, QString()); }, QStringLiteral("data.json"),
         QStringLiteral("Url data.json is invalid")},
        {[](const QString& u) { return Http::get(u); }, QStringLiteral("http://"),
         QStringLiteral("Url http:// is invalid")},
    };
    for (const Case& c : cases) {
        const HttpResponse response = run(c.call(c.url));
        EXPECT_EQ(response.statusCode, 500);
        EXPECT_EQ(response.statusMessage, c.message);
        EXPECT_FALSE(response.bytes.has_value());
    }

    const HttpResponse file = run(Http::get(QStringLiteral("file:///etc/hostname")));
    EXPECT_EQ(file.statusCode, 500);
    EXPECT_FALSE(file.body.has_value()) << "other schemes are not read";
}

TEST_F(HttpClientTest, TransportFailuresAre500WithTheirText) {
    Reply drop;
    drop.dropConnection = true;
    server.script("/drop", drop);
    QString closedUrl;
    {
        // Destroyed at the end of the block, which leaves an address with a valid port that nobody
        // listens on.
        HttpServer gone;
        closedUrl = gone.url(QStringLiteral("/x")).toString();
    }

    for (const QString& target : {url("/drop"), closedUrl}) {
        const HttpResponse response = run(Http::post(target, QStringLiteral("x")));
        EXPECT_EQ(response.statusCode, 500) << target.toStdString();
        EXPECT_FALSE(response.statusMessage.value_or(QString()).isEmpty());
        // Missing bytes mark a failure of the transport; a 500 sent by a server comes with the
        // body it sent.
        EXPECT_FALSE(response.bytes.has_value());
    }
}

TEST_F(HttpClientTest, ABodyThatIsNotUtf8KeepsItsBytes) {
    // E9 at the end is Latin-1 for "é" and not valid UTF-8. The text must come out right with the
    // charset declared and without it, and the raw bytes stay untouched.
    const QByteArray latin1 = "caf\xe9";
    server.script("/l", Reply::text(latin1, 200, "text/plain; charset=iso-8859-1"));
    server.script("/n", Reply::text(latin1, 200, "text/plain"));

    for (const char* path : {"/l", "/n"}) {
        const HttpResponse response = run(Http::get(url(QString::fromLatin1(path))));
        EXPECT_EQ(response.bytes, latin1);
        EXPECT_EQ(response.body, QStringLiteral("café"));
    }
}

TEST_F(HttpClientTest, ExchangesInFlightCompleteIndependently) {
    Reply first = Reply::text("first");
    first.hold = true;
    Reply second = Reply::text("second", 201);
    second.hold = true;
    server.script("/one", first);
    server.script("/two", second);

    Pending one(Http::get(url("/one")));
    Pending two(Http::post(url("/two"), QStringLiteral("b")));
    // Both requests have to be at the server before one is released, or the test would not show
    // two exchanges open together.
    ASSERT_TRUE(server.waitForRequests(2));

    // Released in the opposite order of sending, so an answer matched by position instead of by
    // exchange would be noticed.
    server.release(QStringLiteral("/two"));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return two.result.has_value(); }));
    EXPECT_FALSE(one.result.has_value());
    EXPECT_EQ(two.result->statusCode, 201);
    EXPECT_EQ(two.result->body, QStringLiteral("second"));

    server.release(QStringLiteral("/one"));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return one.result.has_value(); }));
    EXPECT_EQ(one.result->statusCode, 200);
    EXPECT_EQ(one.result->body, QStringLiteral("first"));
}

struct TimeoutCase {
    // Zero or a negative number selects the default of 60 seconds.
    int given;
    int waitedSeconds;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << "timeout " << c.given << " s, ends after " << c.waitedSeconds << " s";
}

class HttpTimeoutTest : public HttpClientTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(HttpTimeoutTest, AnUnansweredRequestEndsAfterItsTimeout) {
    // Set up before the request starts, so the time-out is measured in fake time and the 60-second
    // rows finish quickly.
    test::FakeClock clock;
    Reply held = Reply::text("late");
    held.hold = true;
    server.script("/slow", held);

    Pending pending(Http::get(url("/slow"), std::nullopt, false, GetParam().given));
    ASSERT_TRUE(server.waitForRequests(1));

    // Stops one millisecond short: for 2 seconds the clock moves 1999, and the step below
    // completes the 2000.
    clock.advance(GetParam().waitedSeconds * 1000 - 1);
    // Gives a timer that is already due the chance to fire; without it the check below would pass
    // whatever the limit was.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending.result.has_value());

    clock.advance(1);
    ASSERT_TRUE(HttpServer::waitUntil([&] { return pending.result.has_value(); }));
    EXPECT_EQ(pending.result->statusCode, 500);
    EXPECT_TRUE(pending.result->statusMessage->contains(QStringLiteral("timed out")));

    // The late answer is dropped.
    server.release();
    // The condition is never true, so this just turns the event loop for 100 ms and lets the late
    // answer arrive.
    HttpServer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(pending.result->statusCode, 500);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, HttpTimeoutTest,
                         ::testing::Values(TimeoutCase{2, 2}, TimeoutCase{0, 60}, TimeoutCase{-5, 60},
                                           TimeoutCase{60, 60}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             // Test names allow only letters, digits and underscores, and the sign
                             // of -5 is none of these, so the text goes through caseName.
                             return test::caseName(QStringLiteral("Given%1EndsAfter%2")
                                                       .arg(info.param.given)
                                                       .arg(info.param.waitedSeconds)
                                                       .toStdString());
                         });

TEST_F(HttpClientTest, AReplyDeletedBeforeItFinishesEndsTheRequestAsCancelled) {
    Reply held = Reply::text("late");
    held.hold = true;
    server.script("/gone", held);
    Pending pending(Http::get(url("/gone")));
    ASSERT_TRUE(server.waitForRequests(1));

    // As when its manager goes away with the application: no answer and no time-out will come.
    QList<QNetworkReply*> open;
    // The search covers all descendants of the application object. Finished replies may still be
    // waiting there for deletion, so they are filtered out.
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
        if (!reply->isFinished())
            open.append(reply);
    // Exactly one open reply is required, as deleting another exchange's reply would prove nothing
    // about this one.
    ASSERT_EQ(open.size(), 1);
    delete open.front();

    ASSERT_TRUE(HttpServer::waitUntil([&] { return pending.result.has_value(); }));
    EXPECT_EQ(pending.result->statusCode, 500);
    EXPECT_EQ(pending.result->statusMessage, QStringLiteral("The request was cancelled"));
    server.release();
}

// At shutdown nothing turns the event loop any more: cancelling resumes every waiting caller at once,
// so none stays suspended holding what it was loading.
TEST_F(HttpClientTest, CancellingEndsEveryWaitingExchangeAtOnceAsAFailure) {
    Reply held = Reply::text("late");
    held.hold = true;
    server.script("/slow", held);
    Pending first(Http::get(url("/slow")));
    Pending second(Http::post(url("/slow"), QStringLiteral("x")));
    // With both requests at the server, the cancellation meets exchanges that are truly waiting
    // for an answer.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_FALSE(first.result.has_value());

    Http::cancelPending();
    // Checked without turning the event loop in between: the results have to be there when
    // cancelPending returns.
    ASSERT_TRUE(first.result.has_value());
    ASSERT_TRUE(second.result.has_value());
    EXPECT_EQ(first.result->statusCode, 500);
    EXPECT_EQ(second.result->statusCode, 500);
    EXPECT_FALSE(first.result->succeeded());

    // The held answers arriving later change nothing, and a new exchange works as before.
    server.release();
    HttpServer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(first.result->statusCode, 500);
    server.script("/now", Reply::text("ok"));
    Pending third(Http::get(url("/now")));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return third.result.has_value(); }));
    EXPECT_EQ(third.result->body, QStringLiteral("ok"));
}

// The network objects go before the application object does, so none of their threads still runs while
// the program ends; an exchange after that starts them afresh.
TEST_F(HttpClientTest, ShutdownDeletesTheNetworkObjectsAndEndsEveryExchange) {
    Reply held = Reply::text("late");
    held.hold = true;
    server.script("/slow", held);
    Pending waiting(Http::get(url("/slow")));
    ASSERT_TRUE(server.waitForRequests(1));
    // Counts afresh at each call, so the same check serves before the shutdown, after it and after
    // the restart.
    const auto managers = [] {
        return QCoreApplication::instance()->findChildren<QNetworkAccessManager*>().size();
    };
    // Confirms that a manager exists first; otherwise the zero below would hold without any
    // deletion.
    ASSERT_EQ(managers(), 1);

    Http::shutdown();
    EXPECT_EQ(managers(), 0);
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QNetworkReply*>().isEmpty());
    // Like cancelling, shutdown must deliver the result before it returns, so there is no waiting
    // here.
    ASSERT_TRUE(waiting.result.has_value());
    EXPECT_EQ(waiting.result->statusCode, 500);
    server.release();

    server.script("/now", Reply::text("ok"));
    Pending after(Http::get(url("/now")));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return after.result.has_value(); }));
    EXPECT_EQ(after.result->body, QStringLiteral("ok"));
    // The new exchange created one manager again, not one per request or a leftover beside it.
    EXPECT_EQ(managers(), 1);
}

// Answers a hostile server could send. Each ends with a failure the caller sees, and the client stops
// reading: the server's sending stalls, so neither side's memory grows any further.
class HostileAnswerTest : public HttpClientTest {
protected:
    // The size limit is static and would affect later tests if it outlived this one. The base
    // class has to be called explicitly, or the session would not be restored.
    void TearDown() override {
        InputLimits::setDataBytes(0);
        HttpClientTest::TearDown();
    }

    /// Waits until the server can send no more, and checks how much it sent in all.
    void expectAbandoned(qint64 atMostBytes) {
        // Starts at a count that cannot occur, so the first round never passes as stable.
        qint64 sent = -1;
        EXPECT_TRUE(HttpServer::waitUntil([&] {
            // Passes once the count equals that of the previous round and has not moved during a
            // further 200 ms. With counts of 900, 950 and 950, the first two rounds fail and the
            // third succeeds if the count is still 950 after its wait.
            const qint64 before = sent;
            sent = server.repeatedBytesSent();
            HttpServer::waitUntil([] { return false; }, 200);
            return server.repeatedBytesSent() == sent && before == sent;
        }));
        EXPECT_LE(sent, atMostBytes);
    }
};

TEST_F(HostileAnswerTest, AnEndlessAnswerIsCutOffWhenItTimesOut) {
    test::FakeClock clock;
    server.script("/endless", Reply::repeating(QByteArray(4096, 'x'), -1));

    Pending pending(Http::get(url("/endless"), std::nullopt, false, 5));
    // Waits for more than a megabyte, so the time-out strikes while the body is streaming and not
    // before the answer began.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.repeatedBytesSent() > 1024 * 1024; }));
    EXPECT_FALSE(pending.result.has_value());

    clock.advance(5000);
    ASSERT_TRUE(HttpServer::waitUntil([&] { return pending.result.has_value(); }));
    EXPECT_EQ(pending.result->statusCode, 500);
    EXPECT_TRUE(pending.result->statusMessage->contains(QStringLiteral("timed out")));
    // The allowance is added to what was sent by now, because buffers between the two sides may
    // still fill after the client has stopped reading.
    expectAbandoned(server.repeatedBytesSent() + qint64(16) * 1024 * 1024);
}

TEST_F(HostileAnswerTest, AnAnswerPastTheSizeLimitFailsAsSoonAsItIsTooLarge) {
    // 1024 * 1024 is the 1048576 that the message below names.
    InputLimits::setDataBytes(1024 * 1024);
    server.script("/huge", Reply::repeating(QByteArray(4096, 'x'), qint64(512) * 1024 * 1024));

    const HttpResponse response = run(Http::get(url("/huge")));

    EXPECT_EQ(response.statusCode, 500);
    EXPECT_EQ(response.statusMessage, QStringLiteral("The answer is larger than the limit of 1048576 bytes"));
    EXPECT_FALSE(response.body.has_value());
    // Cut off near the limit, far from the 512 MB the server meant to send.
    expectAbandoned(qint64(16) * 1024 * 1024);
}

TEST_F(HostileAnswerTest, ADeclaredLengthPastTheLimitIsRefusedBeforeTheBody) {
    InputLimits::setDataBytes(1000);
    // The 5000 bytes exceed the limit of 1000. The limit itself is inclusive: exactly 1000 bytes
    // pass further down.
    server.script("/declared", Reply::text(QByteArray(5000, 'y')));
    const HttpResponse response = run(Http::post(url("/declared"), QStringLiteral("q"), HeaderMap{}));
    EXPECT_EQ(response.statusCode, 500);
    EXPECT_EQ(response.statusMessage, QStringLiteral("The answer is larger than the limit of 1000 bytes"));

    // At the limit it is an answer like any other.
    server.script("/declared", Reply::text(QByteArray(1000, 'y')));
    EXPECT_EQ(run(Http::get(url("/declared"))).statusCode, 200);
}

TEST_F(HostileAnswerTest, TemplatesHaveALimitOfTheirOwn) {
    // The body is 3000 blanks plus the six characters of the element, 3006 bytes in all: too many
    // for the first call's limit of 2000 and within the second's 4000. The limit is passed with
    // the request, apart from the one set for data.
    server.script("/page.xml", Reply::text(QByteArray(3000, ' ') + "<VYN/>"));
    EXPECT_EQ(run(Http::get(url("/page.xml"), std::nullopt, false, 60, 2000)).statusCode, 500);
    EXPECT_EQ(run(Http::get(url("/page.xml"), std::nullopt, false, 60, 4000)).statusCode, 200);
}

TEST_F(HttpClientTest, RefreshAddsANewIdAndKeepsTheQuery) {
    // The same address is encoded twice, because a repeated id could be answered from a cache and
    // defeat the refresh.
    const auto first = Http::encodeUri(QStringLiteral("data.json?a=1"), true);
    const auto second = Http::encodeUri(QStringLiteral("data.json?a=1"), true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Compared without the query, which differs by the id; the path shows that the relative
    // address was resolved under "/app/".
    EXPECT_EQ(first->adjusted(QUrl::RemoveQuery), server.url("/app/data.json"));
    const QUrlQuery query(*first);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^auto[0-9a-f]{32}$"))
                    .match(query.queryItemValue(QStringLiteral("refresh")))
                    .hasMatch());

    server.script("/app/data.json", Reply::json("[]"));
    EXPECT_EQ(run(Http::get(QStringLiteral("data.json?a=1"), std::nullopt, true)).statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].query().queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_TRUE(server.requests()[0].query().hasQueryItem(QStringLiteral("refresh")));
}

TEST_F(HttpClientTest, QueryIsRebuiltWithOneValuePerName) {
    // A repeated name keeps its first position but takes its last value, so a=1&b=2&a=3 becomes
    // a=3&b=2. A plus sign is read as a blank and sent as %20, while %26 stays encoded, since a
    // bare "&" would split the value. A name without a value gains "=", and an empty query
    // disappears.
    const struct {
        const char* given;
        const char* sent;
    } cases[] = {
        {"http://h/p?a=1&b=2&a=3", "http://h/p?a=3&b=2"},
        {"http://h/p?q=a+b&r=x%26y", "http://h/p?q=a%20b&r=x%26y"},
        {"http://h/p?flag", "http://h/p?flag="},
        {"http://h/p?", "http://h/p"},
        {"http://h/p#frag", "http://h/p#frag"},
    };
    for (const auto& c : cases) {
        const auto encoded = Http::encodeUri(QString::fromUtf8(c.given), false);
        ASSERT_TRUE(encoded) << c.given;
        EXPECT_EQ(encoded->toEncoded(), QByteArray(c.sent)) << c.given;
    }
}

TEST_F(HttpClientTest, SameOriginComparesSchemeHostAndPort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://app.example/x", "https://APP.example:443/y?z", true},
        {"http://app.example/", "http://app.example:80", true},
        {"http://app.example/", "https://app.example/", false},
        {"https://app.example/", "https://app.example:8443/", false},
        {"https://app.example/", "https://other.example/", false},
        {"https://app.example/", "https://app.example.evil/", false},
        {"https://app.example/", "", false},
    };
    // Default ports are filled in before comparing, 443 for https and 80 for http, and the host's
    // case is ignored. The host must match as a whole, not as a prefix, and an empty address
    // matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(Http::sameOrigin(QUrl(QString::fromUtf8(c.a)), QUrl(QString::fromUtf8(c.b))), c.same)
            << c.a << " vs " << c.b;
}

TEST_F(HttpClientTest, TokenGoesOnlyToTheApplicationsOrigin) {
    session->userToken = QStringLiteral("tok.en.value");
    // A second server on its own port is a different origin, even on the same machine.
    HttpServer other;
    server.script("/t", Reply::text("ok"));
    server.script("/app/t", Reply::text("ok"));
    other.script("/t", Reply::text("ok"));

    run(Http::get(url("/t")));
    run(Http::get(QStringLiteral("/t"))); // relative: resolves into the application's folder
    run(Http::get(other.url(QStringLiteral("/t")).toString()));
    session->appOrigin = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.port()));
    run(Http::get(url("/t"))); // same host and port, but plain http where the application is https
    session->appOrigin = QUrl();
    run(Http::get(url("/t"))); // no current application

    const auto sent = server.requestsTo("/t");
    // Of the five requests, one went to the other server and the relative one to "/app/t". The
    // three left are the plain one, the one with an https origin and the one without an origin, in
    // that order.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok.en.value");
    EXPECT_FALSE(sent[1].hasHeader("authorization"));
    EXPECT_FALSE(sent[2].hasHeader("authorization"));
    const auto relative = server.requestsTo("/app/t");
    ASSERT_EQ(relative.size(), 1);
    EXPECT_EQ(relative[0].header("authorization"), "Bearer tok.en.value");
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests()[0].hasHeader("authorization"));
    EXPECT_EQ(other.requests()[0].header("age"), "0") << "the other defaults still go";
}

TEST_F(HttpClientTest, TokenInAnAnswerIsTakenOnlyFromTheApplicationsOrigin) {
    HttpServer other;
    // The trailing blank is deliberate: the token is taken without it and without the "Bearer"
    // word in front.
    server.script("/renew", Reply::text("ok").withHeader("Authorization", "Bearer new.token.here "));
    server.script("/blank", Reply::text("ok").withHeader("Authorization", "   "));
    other.script("/renew", Reply::text("ok").withHeader("Authorization", "Bearer foreign.token.x"));

    EXPECT_EQ(run(Http::get(url("/renew"))).statusCode, 200);
    EXPECT_EQ(run(Http::get(url("/blank"))).statusCode, 200);
    EXPECT_EQ(run(Http::get(other.url(QStringLiteral("/renew")).toString())).statusCode, 200);

    // Three answers carried the header, but the blank one holds no token and the foreign one comes
    // from another origin, so a single sign-in remains.
    EXPECT_EQ(session->signIns, QList<QString>{QStringLiteral("new.token.here")});
}

} // namespace
} // namespace vyn
