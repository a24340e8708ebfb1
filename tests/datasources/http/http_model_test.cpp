// HTTP sources against the local server: rows and status values of every kind of answer, the response
// cache, headers, methods, background posts, the offline refusal, URLs that wait for their bindings.

#include "datasources/served_source_fixture.h"

#include "datasources/http/http_model.h"
#include "helper/input_limits.h"
#include "log/log_recorder.h"
#include "postmaster/post_master.h"
#include "store/records.h"
#include "support/http_server.h"
#include "support/case_names.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::HttpServer;
using Reply = test::HttpResponse;

// Every test runs against a freshly set-up fixture whose server already answers `/app/items.json`
// with two rows. A test that needs another answer scripts it itself, either on a path of its own
// or over this one. The base set-up comes first because `server` is inherited from it.
class HttpModelTest : public test::ServedSourceTest {
protected:
    void SetUp() override {
        ServedSourceTest::SetUp();
        server.script(QStringLiteral("/app/items.json"),
                      Reply::json(R"([{"name":"first"},{"name":"second"}])"));
    }

    HttpModel* http(const QString& markup) { return build<HttpModel>(markup); }
};

TEST_F(HttpModelTest, AGetPublishesTheRowsOfItsAnswer) {
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" onsuccess="loaded()"/>)x"));
    ASSERT_TRUE(get);
    test::RecordingListener listener;
    // Registered before the start so that the delivery made by this very request is counted. The
    // check for exactly one delivery below would fail just as much on a doubled one as on a
    // missing one.
    get->registerDataListener(&listener);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(column(get->rows(), QStringLiteral("name")), QStringLiteral("first,second"));
    EXPECT_EQ(get->statuscode(), 200);
    // The capitals matter: "OK" comes with an answer from the server, while an answer from the
    // cache carries "Ok". Other tests use the difference to tell where the rows came from.
    EXPECT_EQ(get->statusmessage(), QStringLiteral("OK"));
    EXPECT_EQ(get->status(), QStringLiteral("success"));
    EXPECT_FALSE(get->busy());
    EXPECT_TRUE(get->response()->contains(QStringLiteral("second")));
    EXPECT_EQ(events, QStringList{QStringLiteral("g: loaded()")});
    ASSERT_EQ(listener.deliveries.size(), 1);
    EXPECT_EQ(listener.deliveries[0].length(), 2);
}

// The cached answer must serve within its minute, give way to a refresh, be renewed by it, and
// finally expire. The test clock is moved by hand, so no real time passes.
TEST_F(HttpModelTest, WithATimeToLiveASecondStartIsAnsweredFromTheCache) {
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" ttl="1m"/>)x"));
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1);

    // The server now has different rows, so the names alone tell a cached answer ("first,second")
    // from a fetched one ("changed").
    server.script(QStringLiteral("/app/items.json"), Reply::json(R"([{"name":"changed","id":3}])"));
    clock.advance(30000);
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1) << "nothing is sent within the minute";
    EXPECT_EQ(column(get->rows(), QStringLiteral("name")), QStringLiteral("first,second"));
    EXPECT_EQ(get->statusmessage(), QStringLiteral("Ok"));
    EXPECT_EQ(get->statuscode(), 200);

    // The first member is the form key, which matters for background posts and stays empty here;
    // the second asks for a refresh. The request then carries a `refresh` query item, checked
    // below.
    EXPECT_TRUE(run(get->start({std::nullopt, true})));
    ASSERT_EQ(requestsTo(QStringLiteral("/app/items.json")), 2) << "refresh bypasses the cache";
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/items.json"))
                    .last()
                    .query()
                    .hasQueryItem(QStringLiteral("refresh")));
    EXPECT_EQ(column(get->rows(), QStringLiteral("name")), QStringLiteral("changed"));
    // A plain start again, with no refresh. If the refresh had gone past the cache without storing
    // its answer, this would bring back "first,second" or send a third request.
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 2);
    EXPECT_EQ(column(get->rows(), QStringLiteral("name")), QStringLiteral("changed"))
        << "the refreshed answer renewed the cache";

    // The refresh happened at 30,000 ms, so its answer is good until 90,000. This step takes the
    // clock to 90,001, one millisecond past, and the next start has to go to the server.
    clock.advance(60001);
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 3);
}

// The two sources have the same id, the same relative URL and the same time to live. They differ
// just in the base domain they resolve against, so a cache keyed by the URL as written would hand
// the first application's rows to the second.
TEST_F(HttpModelTest, TheCacheKeepsApartTheAnswersOfApplicationsThatShareARelativeUrl) {
    auto* first = http(QStringLiteral(R"x(<GET id="g" url="items.json" ttl="1h"/>)x"));
    EXPECT_TRUE(run(first->start()));
    ASSERT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1);

    // Another application, nobody signed in to either, asks for its own items.json.
    server.script(QStringLiteral("/other/items.json"), Reply::json(R"([{"name":"other","id":3}])"));
    // Changed before the second source is built and started, so that its `items.json` resolves to
    // `/other/items.json`.
    session->baseDomain = server.url(QStringLiteral("/other/")).toString();
    auto* second = http(QStringLiteral(R"x(<GET id="g" url="items.json" ttl="1h"/>)x"));
    EXPECT_TRUE(run(second->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/other/items.json")), 1);
    EXPECT_EQ(column(second->rows(), QStringLiteral("name")), QStringLiteral("other"));

    // Back to the first application. The request count is what proves the point: it stays at 1
    // only if storing the second answer did not push out or overwrite the first.
    session->baseDomain = server.url(QStringLiteral("/app/")).toString();
    EXPECT_TRUE(run(first->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1) << "each answer is still cached for its own";
    EXPECT_EQ(column(first->rows(), QStringLiteral("name")), QStringLiteral("first,second"));
}

// Timeline: "a" is stored at 0 ms with one second to live, and the clock then jumps to 2,000 ms.
// Storing "b" has to drop "a". Storing "c" at the same instant has to leave "b" alone, since no
// time has passed for it.
TEST_F(HttpModelTest, AnExpiredAnswerLeavesTheCacheWhenTheNextIsStored) {
    // A search field bound into the URL once left one record per term typed in the store, for good.
    server.script(QStringLiteral("/app/find"), Reply::json(R"([{"name":"found","id":1}])"));
    const auto p = page(QStringLiteral(
        R"x(<GET id="g" url="find?q={v}" ttl="1s" autoexecute="true"/><VAR id="v" value="a"/>)x"));
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    test::RecordingListener listener;
    get->registerDataListener(&listener);
    // Lists the search terms that have a record in the store. The first key of a record is the URL
    // it was stored under, and the term is read back from its `q` item. Sorting makes the result
    // independent of the order in which the store returns its records.
    const auto cachedTerms = [] {
        QStringList terms;
        for (const Value& entry : Database::instance().findAll(QLatin1String(Database::kData)))
            terms.append(QUrlQuery(QUrl(entry.asMap().at(0).first)).queryItemValue(QStringLiteral("q")));
        terms.sort();
        return terms.join(QLatin1Char(','));
    };
    // Changes the bound variable, which makes the source fetch again, and waits for the answer.
    // `answers` is the total number of deliveries since the listener was registered, not the
    // number for this search, so each call passes one more than the last.
    const auto search = [&](const char* term, qsizetype answers) {
        p->scope()->setObservable(QStringLiteral("v"), Value(QString::fromLatin1(term)));
        return HttpServer::waitUntil([&] { return listener.deliveries.size() == answers; });
    };
    // `autoexecute` takes effect here: the page sends its first request, for "a", without a call
    // to start.
    p->initialize();
    ASSERT_TRUE(HttpServer::waitUntil([&] { return listener.deliveries.size() == 1; }));
    EXPECT_EQ(cachedTerms(), QStringLiteral("a"));

    clock.advance(2000);
    ASSERT_TRUE(search("b", 2));
    ASSERT_TRUE(search("c", 3));
    EXPECT_EQ(cachedTerms(), QStringLiteral("b,c")) << "a's answer expired; b's and c's are still served";
    // A fourth delivery with still three requests: "b" came out of the cache. That is the proof
    // that the clean-up removed expired records and spared the valid ones.
    ASSERT_TRUE(search("b", 4));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/find")), 3);
}

// The POST has an hour to live and the clock stands still, so a cache that looked at `ttl` alone
// would answer the second start itself. Two requests show that the method counts too.
TEST_F(HttpModelTest, OnlyGetAnswersAreCached) {
    server.script(QStringLiteral("/app/save"), Reply::json(R"([{"name":"saved"}])"));
    auto* post = http(QStringLiteral(R"x(<POST id="p" url="save" ttl="1h"/>)x"));
    EXPECT_TRUE(run(post->start()));
    EXPECT_TRUE(run(post->start()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/save")), 2);
}

// One answer of the server and what the source must make of it. `status` is the HTTP code sent,
// whereas `status_` is the word the source reports. `rows` is the expected row count and `started`
// the expected result of the start.
struct StatusCase {
    const char* name;
    int status;
    QByteArray body;
    const char* status_;
    const char* message;
    int rows;
    bool started;
};

// The fixture is not itself a parameterised test, so the parameter comes in through the separate
// interface class.
class HttpStatusCaseTest : public HttpModelTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpStatusCaseTest, TheAnswerDecidesStatusRowsAndMessage) {
    const StatusCase& c = GetParam();
    server.script(QStringLiteral("/app/answer"), Reply::json(c.body, c.status));
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="answer"/>)x"));
    test::RecordingListener listener;
    get->registerDataListener(&listener);
    EXPECT_EQ(run(get->start()), c.started);
    settle();
    EXPECT_EQ(get->status(), QLatin1String(c.status_));
    EXPECT_EQ(get->statuscode(), c.status);
    EXPECT_EQ(get->statusmessage(), QLatin1String(c.message));
    EXPECT_EQ(get->rowcount(), c.rows);
    // A listener hears of an answer exactly once, either as a delivery or as a failure. An empty
    // success still counts as a delivery, and an error that has rows, like the 404 case, still
    // counts as a failure.
    const bool success = QLatin1String(c.status_) == QLatin1String("success");
    EXPECT_EQ(listener.deliveries.size(), success ? 1 : 0);
    EXPECT_EQ(listener.failures, success ? 0 : 1);
}

// The message depends on the body as well as the code. A 200 with rows says "OK", with no body
// "ok", and with an empty list it repeats the text "[]". A 500 without a body becomes "error
// #500". A single JSON object counts as one row, even in the 404 document, where the row is kept
// although the status is an error.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpStatusCaseTest,
    ::testing::Values(StatusCase{"Ok", 200, R"([{"a":1}])", "success", "OK", 1, true},
                      StatusCase{"EmptyBody", 200, "", "success", "ok", 0, true},
                      StatusCase{"EmptyList", 200, "[]", "success", "[]", 0, true},
                      StatusCase{"Created", 201, R"({"id":5})", "success", "Created", 1, true},
                      StatusCase{"NoContent", 204, "", "success", "ok", 0, true},
                      StatusCase{"ServerError", 500, "", "error", "error #500", 0, false},
                      StatusCase{"ErrorDocument", 404, R"({"error":"gone"})", "error", "Not Found", 1,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is expected to listen on port 1 of the local machine, so the connection fails before
// there is any HTTP answer. The source still reports a code, 500, so markup can treat this like an
// error from a server.
TEST_F(HttpModelTest, AClientFailureIsReportedAndStartAnswersFalse) {
    auto* get = http(QStringLiteral("<GET id=\"g\" url=\"http://127.0.0.1:1/none\"/>"));
    EXPECT_FALSE(run(get->start()));
    EXPECT_EQ(get->status(), QStringLiteral("error"));
    EXPECT_EQ(get->statuscode(), 500);
    EXPECT_FALSE(get->busy());
}

TEST_F(HttpModelTest, DefaultHeadersGoOnlyWithoutHeaderChildren) {
    session->userToken = QStringLiteral("tok");
    auto* plain = http(QStringLiteral(R"x(<GET id="a" url="items.json"/>)x"));
    run(plain->start());
    // A copy of the latest request, taken before the next source sends its own.
    const auto first = server.requests().last();
    EXPECT_EQ(first.header("age"), "0");
    EXPECT_EQ(first.header("content-type"), "application/xml");
    EXPECT_EQ(first.header("content-encoding"), "utf8");
    EXPECT_EQ(first.header("authorization"), "Bearer tok");

    // One HEADER child is enough to drop the whole default set, the authorization included. The
    // key is given twice to pin down that the later value wins: "2" is sent, not "1".
    auto* own = http(QStringLiteral(
        R"x(<GET id="b" url="items.json"><HEADER key="x-api" value="1"/><HEADER key="x-api" value="2"/></GET>)x"));
    run(own->start());
    const auto second = server.requests().last();
    EXPECT_EQ(second.header("x-api"), "2");
    for (const char* name : {"age", "content-type", "content-encoding", "authorization"})
        EXPECT_FALSE(second.hasHeader(name)) << name;

    // A header with an empty value is left out, yet its element still counts as a header child.
    // The source therefore has a header list that is present but empty, which is different from
    // having none: the defaults stay away and `x-api` is not sent either.
    auto* empty =
        http(QStringLiteral(R"x(<GET id="c" url="items.json"><HEADER key="x-api" value=""/></GET>)x"));
    ASSERT_TRUE(empty->headers());
    EXPECT_TRUE(empty->headers()->isEmpty());
    run(empty->start());
    const auto third = server.requests().last();
    for (const char* name : {"x-api", "age", "content-type", "authorization"})
        EXPECT_FALSE(third.hasHeader(name)) << name;
}

// A second server on its own port is a different origin from the session's. The token has to stay
// behind while the other defaults still go out, as `age` shows.
TEST_F(HttpModelTest, TheTokenIsNotSentToAnotherOrigin) {
    session->userToken = QStringLiteral("tok");
    HttpServer other;
    other.script(QStringLiteral("/x"), Reply::json("[]"));
    auto* get =
        http(QStringLiteral("<GET id=\"g\" url=\"%1\"/>").arg(other.url(QStringLiteral("/x")).toString()));
    run(get->start());
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().first().hasHeader("authorization"));
    EXPECT_EQ(other.requests().first().header("age"), "0");
}

// `verb` and `body` are what the server must receive for the markup, not what is handed to the
// source.
struct MethodCase {
    const char* markup;
    const char* verb;
    const char* body;
};

class HttpMethodTest : public HttpModelTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HttpMethodTest, EachElementSendsItsMethod) {
    server.script(QStringLiteral("/app/thing"), Reply::json(R"([{"a":1}])"));
    auto* source = http(QLatin1String(GetParam().markup));
    ASSERT_TRUE(source);
    EXPECT_TRUE(run(source->start()));
    // Exactly one request must have arrived, and the check also guards the calls to `first()`
    // below, which need a non-empty list.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, GetParam().verb);
    EXPECT_EQ(server.requests().first().body, GetParam().body);
}

// Elements inside BODY are sent as markup, while plain text is trimmed, so " text " arrives as
// "text". The `method` attribute is matched in lower case: "post" and "patch" work, but "POST" is
// not recognised and the request goes out as a GET.
INSTANTIATE_TEST_SUITE_P(
    Elements, HttpMethodTest,
    ::testing::Values(
        MethodCase{R"(<GET id="s" url="thing"/>)", "GET", ""},
        MethodCase{R"(<POST id="s" url="thing"><BODY><a>1</a></BODY></POST>)", "POST", "<a>1</a>"},
        MethodCase{R"(<POST id="s" url="thing"/>)", "POST", ""},
        MethodCase{R"(<PUT id="s" url="thing"><BODY> text </BODY></PUT>)", "PUT", "text"},
        MethodCase{R"(<DELETE id="s" url="thing"/>)", "DELETE", ""},
        MethodCase{R"(<HTTP id="s" url="thing" method="post"/>)", "POST", ""},
        MethodCase{R"(<HTTP id="s" url="thing" method="POST"/>)", "GET", ""},
        MethodCase{R"(<HTTP id="s" url="thing" method="patch"><BODY>p</BODY></HTTP>)", "PATCH", "p"}),
    ::vyn::test::CaseNames());

// A background request is written to the store and the queue is told to run, whether or not there
// is a connection. The start succeeds as soon as the request is stored, so the source itself has
// no rows, no code and no success to show.
TEST_F(HttpModelTest, ABackgroundRequestIsStoredForThePostQueueAndPublishesNothing) {
    for (const bool online : {true, false}) {
        services.online = online;
        // Reset for each pass, so that the count of 1 below belongs to this pass alone. The stored
        // posts, by contrast, add up over both passes.
        services.queueRuns = 0;
        auto* post =
            http(QStringLiteral(R"x(<POST id="p" url="save" background="true"><BODY>x</BODY></POST>)x"));
        EXPECT_TRUE(run(post->start({QStringLiteral("form1"), false})));
        EXPECT_EQ(server.requests().size(), 0);
        EXPECT_EQ(services.queueRuns, 1);
        EXPECT_FALSE(post->rows());
        EXPECT_FALSE(post->statuscode());
        EXPECT_NE(post->status(), QStringLiteral("success"));
        EXPECT_FALSE(post->busy());
    }
    const auto posts = Post::query();
    // One post for each pass, online and offline. The list is kept in a local because `post` below
    // is a reference into it.
    ASSERT_EQ(posts.size(), 2u);
    const Post& post = posts.front();
    EXPECT_EQ(post.status(), Post::Pending);
    EXPECT_EQ(post.attempts(), 0);
    EXPECT_EQ(post.formKey(), QStringLiteral("form1"));
    EXPECT_EQ(post.url(), server.url(QStringLiteral("/app/save")).toString()) << "kept resolved";
    EXPECT_EQ(post.record().asMap().value(QStringLiteral("method")), Value(QStringLiteral("post")));
    EXPECT_EQ(post.record().asMap().value(QStringLiteral("body")), Value(QStringLiteral("x")));
    ASSERT_TRUE(post.headers());
    // The default headers are stored along with the post, so the queue can send it later without
    // the source that made it.
    EXPECT_NE(std::find(post.headers()->begin(), post.headers()->end(),
                        std::pair(QStringLiteral("content-type"), QStringLiteral("application/xml"))),
              post.headers()->end());

    // The loop above ended with `online` set to false, so this GET is queued while offline. It
    // shows that the queue takes a GET as well as a POST.
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" background="true"/>)x"));
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(server.requests().size(), 0);
    bool queuedGet = false;
    // The store still holds the two posts from above, so the GET is looked for by its method and
    // not by its position.
    for (const Post& p : Post::query())
        queuedGet |= p.record().asMap().value(QStringLiteral("method")) == Value(QStringLiteral("get"));
    EXPECT_TRUE(queuedGet);
}

// The whole way from markup to server: the source stores the post, the queue picks it up and sends
// it, and the record is marked complete.
TEST_F(HttpModelTest, TheProgramsPostQueueSendsABackgroundPost) {
    PostMaster queue;
    PostMaster::setInstance(&queue);
    // The fixture's own services merely count queue runs, as the test above relies on. They are
    // taken out here so that the start reaches the real queue.
    DataSourceServices::setInstance(nullptr);
    server.script(QStringLiteral("/app/save"), Reply::json("[]"));
    auto* post =
        http(QStringLiteral(R"x(<POST id="p" url="save" background="true"><BODY>hello</BODY></POST>)x"));
    EXPECT_TRUE(run(post->start()));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().first().method, "POST");
    EXPECT_EQ(server.requests().first().path(), QStringLiteral("/app/save"));
    EXPECT_EQ(server.requests().first().body, "hello");
    // The server has the request before the client has its answer, so the stored status changes a
    // little later and has to be waited for.
    EXPECT_TRUE(HttpServer::waitUntil([] { return Post::query().front().status() == Post::Complete; }));
    // The queue is a local of this test. The static instance must let go of it before it is
    // destroyed, or later code would follow a dangling pointer.
    PostMaster::setInstance(nullptr);
}

// A stored post must carry its address and token from the moment it was queued. If either were
// looked up when the queue runs, the request would go to the application that is current by then.
TEST_F(HttpModelTest, AQueuedPostGoesToTheApplicationThatQueuedItWhicheverIsCurrentLater) {
    server.script(QStringLiteral("/app/save"), Reply::json("[]"));
    session->userToken = QStringLiteral("token-of-the-first");
    auto* post = http(QStringLiteral(R"x(<POST id="p" url="save" background="true"><BODY>x</BODY></POST>)x"));
    EXPECT_TRUE(run(post->start()));
    ASSERT_EQ(Post::query().size(), 1u);

    // Another application becomes current before the queue runs.
    HttpServer other;
    // The other server answers the same path, so a post sent to the wrong place would succeed
    // there and show up in its request count.
    other.script(QStringLiteral("/app/save"), Reply::json("[]"));
    session->baseDomain = other.url(QStringLiteral("/app/")).toString();
    session->appOrigin = other.url();
    session->userToken = QStringLiteral("token-of-the-second");
    PostMaster queue;
    // The queue is run directly and waited for, so both servers can be checked straight afterwards
    // without polling.
    EXPECT_TRUE(run(queue.start()));
    queue.stop();

    EXPECT_EQ(other.requests().size(), 0) << "neither the data nor the first user's token reach the other";
    ASSERT_EQ(requestsTo(QStringLiteral("/app/save")), 1);
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer token-of-the-first");
    EXPECT_EQ(Post::query().front().status(), Post::Complete);
}

// Being offline is just a flag of the services here; the server stays reachable. A count of zero
// therefore means that the source held the request back, not that sending failed.
TEST_F(HttpModelTest, OfflineInTheForegroundShowsTheToastAndSendsNothing) {
    services.online = false;
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json"/>)x"));
    EXPECT_FALSE(run(get->start()));
    EXPECT_EQ(services.toasts, QStringList{QStringLiteral("Check your connection")});
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE(get->rows());
    EXPECT_FALSE(get->statuscode());
    EXPECT_FALSE(get->busy());

    // With both modes set, the source neither refuses as a foreground source does nor queues as a
    // background one does: the request goes out at once. It is the first one the server sees in
    // this test.
    auto* either =
        http(QStringLiteral(R"x(<GET id="e" url="items.json" foreground="true" background="true"/>)x"));
    EXPECT_TRUE(run(either->start()));
    EXPECT_EQ(server.requests().size(), 1) << "a source of either mode is sent while offline";
}

TEST_F(HttpModelTest, ADisabledSourceDoesNotStart) {
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" enabled="false"/>)x"));
    EXPECT_FALSE(run(get->start()));
    EXPECT_EQ(server.requests().size(), 0);
}

// The variable is declared after the source that uses it, so the URL cannot be complete while the
// markup is being read. The request has to wait for the page to be initialised, and a later change
// of the variable must send another.
TEST_F(HttpModelTest, AUrlWaitsForItsBindingsThenFollowsThem) {
    server.script(QStringLiteral("/app/find"), Reply::json(R"([{"name":"found"}])"));
    const auto p =
        page(QStringLiteral(R"x(<GET id="g" url="find?q={v}" autoexecute="true"/><VAR id="v" value="a"/>)x"));
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    test::RecordingListener listener;
    get->registerDataListener(&listener);
    // Gives a request sent too early the chance to arrive, so that the zero below means something.
    settle();
    EXPECT_EQ(server.requests().size(), 0) << "not initialised yet";

    p->initialize();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("q")), QStringLiteral("a"));

    p->scope()->setObservable(QStringLiteral("v"), Value(QStringLiteral("b")));
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("q")), QStringLiteral("b"));
    // Both answers are in before the test ends: none may arrive after the clock is gone.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return listener.deliveries.size() == 2; }));

    // Nothing on the page provides `missing.value`, so the URL stays incomplete. The start answers
    // false, and the count stays at the two requests made before.
    auto* waiting = http(QStringLiteral(R"x(<GET id="w" url="find?q={missing.value}"/>)x"));
    EXPECT_FALSE(run(waiting->start()));
    EXPECT_EQ(server.requests().size(), 2);
}

// The method name is given with spaces and a capital to show that neither matters. "true" as the
// first argument turns the call into a refresh, hence the `refresh` query item.
TEST_F(HttpModelTest, FireWithTrueRefreshesAGet) {
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" ttl="1h"/>)x"));
    EXPECT_EQ(run(get->execute(QStringLiteral("t"), QStringLiteral(" Fire "),
                               Value::list({Value(QStringLiteral("true"))}))),
              Value(true));
    EXPECT_TRUE(server.requests().last().query().hasQueryItem(QStringLiteral("refresh")));
    // "get" starts the source as well, but without a refresh, so it is answered by what the
    // refresh has just stored.
    EXPECT_EQ(run(get->execute(QStringLiteral("t"), QStringLiteral("get"), Value::list())), Value(true));
    EXPECT_EQ(server.requests().size(), 1) << "answered from the cache";
    // Works on the rows already loaded: their order is turned round without another request.
    EXPECT_EQ(run(get->execute(QStringLiteral("t"), QStringLiteral("reverse"), Value::list())), Value(true));
    EXPECT_EQ(column(get->rows(), QStringLiteral("name")), QStringLiteral("second,first"));
}

TEST_F(HttpModelTest, AutoqueryRefetchesOnTheClock) {
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="items.json" autoquery="30s"/>)x"));
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(server.requests().size(), 1);
    clock.advance(30000);
    ASSERT_TRUE(server.waitForRequests(2));
    // The request arriving does not mean its answer has been handled. The source must be idle
    // before the clock moves on to the next round, and after the last round no answer may come in
    // once the test is over.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return !get->busy(); }));
    clock.advance(30000);
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return !get->busy(); }));
}

// Both sources get the same two rows, but the limit of one record belongs to the nested source
// alone. It keeps "first", and the outer source still counts 2.
TEST_F(HttpModelTest, ANestedDataSourceReceivesTheAnswerThroughItsOwnLimit) {
    const auto p =
        page(QStringLiteral(R"x(<GET id="g" url="items.json"><DATA id="d" maxrecords="1"/></GET>)x"));
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    auto* data = sourceOf(p, QStringLiteral("d"));
    ASSERT_TRUE(get && data);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(column(data->rows(), QStringLiteral("name")), QStringLiteral("first"));
    EXPECT_EQ(get->rowcount(), 2);
}

// The source has to remember its last answer unfiltered. With v at 2 the rows 1, 5, 9 become 5, 9,
// and at 6 just 9. At 0 the 1 and the 5 come back, which would be impossible if filtering threw
// them away.
TEST_F(HttpModelTest, AFilterThatRerunsReplacesWhatTheLastAnswerAddedWithoutARequest) {
    server.script(QStringLiteral("/app/nums"), Reply::json(R"([{"n":1},{"n":5},{"n":9}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="nums" queuetype="append">
        <FILTER id="f" filter="{data.n} &gt; {v.value}"/></GET><VAR id="v" value="2"/>)x"));
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(column(get->rows()), QStringLiteral("5,9"));

    p->scope()->setObservable(QStringLiteral("v"), Value(6));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return column(get->rows()) == QLatin1String("9"); }))
        << column(get->rows()).toStdString();
    p->scope()->setObservable(QStringLiteral("v"), Value(0));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return column(get->rows()) == QLatin1String("1,5,9"); }))
        << column(get->rows()).toStdString();

    // The second answer is appended to the first, giving six rows. From here on, a change of the
    // filter touches the last three and leaves the earlier ones as they were.
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(column(get->rows()), QStringLiteral("1,5,9,1,5,9"));
    p->scope()->setObservable(QStringLiteral("v"), Value(6));
    // The first 1,5,9 is settled and stays, while the second answer shrinks to 9 under the new
    // filter. Running the filter over all the rows would give "9,9" instead.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return column(get->rows()) == QLatin1String("1,5,9,9"); }))
        << column(get->rows()).toStdString();
    EXPECT_EQ(requestsTo(QStringLiteral("/app/nums")), 2);
}

/// A JSON answer of `rows` rows of two fields.
QByteArray largeAnswer(int rows) {
    // Each row is written with a comma behind it, and the last comma is then overwritten by the
    // closing bracket. Two rows give [{"n":0,"name":"row 0"},{"n":1,"name":"row 1"}]. At least one
    // row is needed, as otherwise the opening bracket would be the character replaced.
    QByteArray body = "[";
    for (int i = 0; i < rows; ++i)
        body += "{\"n\":" + QByteArray::number(i) + ",\"name\":\"row " + QByteArray::number(i) + "\"},";
    body.back() = ']';
    return body;
}

// Answers a hostile server could send: each fails the usual way, and the window goes on meanwhile.
class HostileAnswerTest : public HttpModelTest {
protected:
    // The limit is static and would otherwise carry over into the tests that follow. Resetting it
    // here also covers a test that an ASSERT ends early.
    void TearDown() override {
        InputLimits::setDataBytes(0);
        HttpModelTest::TearDown();
    }

    /// How the event loop turned while a source was started.
    struct WindowTurns {
        // How often a timer without delay fired during the start. It stays near zero when the work
        // blocks the event loop.
        int ticks = 0;
        /// The longest the event loop went without turning.
        qint64 longestPause = 0;
        // Milliseconds from just before the start until it had finished.
        qint64 whole = 0;
        bool started = false;
    };

    // Starts the source while a timer without delay fires on each turn of the event loop. The time
    // between two firings is how long the window would have been frozen. The ticker is declared
    // after the values its handler writes to, so it is destroyed before them.
    WindowTurns startWatchingTheWindow(HttpModel* source) {
        WindowTurns turns;
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // `restart()` returns the time since the last tick and begins the next measurement in
            // one step, so no gap is lost between the two.
            turns.longestPause = std::max(turns.longestPause, sinceTick.restart());
            ++turns.ticks;
        });
        QElapsedTimer whole;
        whole.start();
        sinceTick.start();
        ticker.start(0);
        turns.started = run(source->start());
        ticker.stop();
        // The stretch after the last tick counts too. Without this, work that blocks right up to
        // the end of the start would go unnoticed.
        turns.longestPause = std::max(turns.longestPause, sinceTick.elapsed());
        turns.whole = whole.elapsed();
        return turns;
    }
};

TEST_F(HostileAnswerTest, DeeplyNestedXmlGivesNoRowsAndAnInvalidFormatEntry) {
    // 10,000 levels in 70 KB once overflowed the stack.
    server.script(QStringLiteral("/app/deep.xml"),
                  Reply::text(QByteArray("<a>").repeated(10'000) + "x" + QByteArray("</a>").repeated(10'000),
                              200, "application/xml"));
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="deep.xml"/>)x"));
    // Nesting that is too deep is no failure of the request: the start succeeds and the code stays
    // 200. Just the rows are missing, and the log says why.
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(get->rowcount(), 0);
    EXPECT_EQ(get->statuscode(), 200);
    EXPECT_TRUE(log->entries.contains(
        QStringLiteral("error: Invalid Format, the xml data is nested deeper than 1024 levels.")));
}

TEST_F(HostileAnswerTest, AnAnswerPastTheSizeLimitFailsTheSourceAndIsNotReadFurther) {
    // 1024 * 1024 is the 1048576 named in the message below. The server means to send 512 MB in
    // pieces of 4,096 bytes, so the limit is reached early in the answer.
    InputLimits::setDataBytes(1024 * 1024);
    server.script(QStringLiteral("/app/huge.json"),
                  Reply::repeating(QByteArray("{\"n\":1},").repeated(512), qint64(512) * 1024 * 1024));
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="huge.json" onfail="failed()"/>)x"));
    EXPECT_FALSE(run(get->start()));
    EXPECT_EQ(get->status(), QStringLiteral("error"));
    EXPECT_EQ(get->statuscode(), 500);
    EXPECT_EQ(get->statusmessage(), QStringLiteral("The answer is larger than the limit of 1048576 bytes"));
    EXPECT_EQ(events, QStringList{QStringLiteral("g: failed()")});
    // The client stopped reading: the server's sending stalls far short of what it meant to send.
    HttpServer::waitUntil([] { return false; }, 300);
    // The first wait lets the buffers between client and server fill up, so more than the 1 MB
    // limit may have been sent by now. The second wait shows that the number no longer grows. The
    // bound of 16 MB leaves room for those buffers and is still far below 512 MB.
    const qint64 sent = server.repeatedBytesSent();
    HttpServer::waitUntil([] { return false; }, 300);
    EXPECT_EQ(server.repeatedBytesSent(), sent);
    EXPECT_LT(sent, qint64(16) * 1024 * 1024);
}

TEST_F(HostileAnswerTest, AnErrorPageOfMegabytesIsNotCopiedWholeIntoTheLog) {
    // Polled every second, a 4 MB error page once added 4 MB to the log's memory and table per failure.
    const QByteArray page = "Oops " + QByteArray("y").repeated(2 * 1024 * 1024);
    server.script(QStringLiteral("/app/broken"), Reply::text(page, 500));
    auto recorder = std::make_shared<LogRecorder>(&Database::instance());
    // The recorder stands in for the usual sink just for this one start. The previous sink is put
    // back before the checks, so a failing ASSERT cannot leave the recorder in place.
    const auto previous = Log::setSink(recorder);
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="broken"/>)x"));
    EXPECT_FALSE(run(get->start()));
    // Writes what the recorder still holds to the store, so that the entries in memory and those
    // in the table can be compared below.
    recorder->flush();
    Log::setSink(previous);
    EXPECT_EQ(get->statuscode(), 500);
    // The page is plain ASCII, so bytes and characters agree: 5 for "Oops " plus 2,097,152 for the
    // rest.
    EXPECT_EQ(get->statusmessage().value_or(QString()).size(), page.size())
        << "the source itself keeps the whole answer";

    const auto failure =
        std::find_if(recorder->entries().begin(), recorder->entries().end(),
                     [](const LogEntry& e) { return e.type() == QLatin1String("exception"); });
    ASSERT_NE(failure, recorder->entries().end());
    EXPECT_TRUE(failure->message().startsWith(QStringLiteral("Oops yyy")));
    EXPECT_TRUE(failure->message().endsWith(QStringLiteral("more characters)"))) << "the cut is told";
    const auto stored = LogRecorder::findAll(Database::instance());
    EXPECT_EQ(stored.size(), recorder->entries().size());
    // The same bound is checked for the entries in memory and for those read back from the store.
    // The 64 extra characters leave room for the note that tells how much was cut.
    for (const auto& entries :
         {std::vector<LogEntry>(recorder->entries().begin(), recorder->entries().end()), stored})
        for (const LogEntry& entry : entries)
            EXPECT_LT(entry.message().size(), LogRecorder::kMaxTextLength + 64)
                << entry.message().left(80).toStdString();
}

TEST_F(HostileAnswerTest, ALargeAnswerIsReadWhileTheWindowGoesOn) {
    server.script(QStringLiteral("/app/large.json"), Reply::json(largeAnswer(200'000)));
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="large.json"/>)x"));

    const WindowTurns turns = startWatchingTheWindow(get);
    EXPECT_TRUE(turns.started);
    // All of them read; the source keeps its record limit of them.
    EXPECT_EQ(get->rowcount(), DataSourceModel::kDefaultMaxRecords);
    EXPECT_EQ(get->statuscode(), 200);
    // Reading the rows is the bulk of the work; the window never waits for it as a whole.
    EXPECT_GT(turns.ticks, 10);
    // The pause is judged against the total and not against a fixed time, so the test holds on
    // slow and fast machines alike. If the start takes 900 ms, no single pause may reach 300.
    EXPECT_LT(turns.longestPause, turns.whole / 3)
        << "longest pause " << turns.longestPause << " ms of " << turns.whole << " ms";
}

TEST_F(HostileAnswerTest, ALargeCachedAnswerIsReadWhileTheWindowGoesOn) {
    server.script(QStringLiteral("/app/large.json"), Reply::json(largeAnswer(200'000)));
    auto* get = http(QStringLiteral(R"x(<GET id="g" url="large.json" ttl="1h"/>)x"));
    ASSERT_TRUE(run(get->start()));
    // "OK" confirms that this first answer came from the server, so the "Ok" further down can be
    // put down to the cache.
    ASSERT_EQ(get->statusmessage(), QStringLiteral("OK"));

    // Served from the cache this time: its text is read into rows as an answer's would be.
    get->clear(std::nullopt, std::nullopt);
    const WindowTurns turns = startWatchingTheWindow(get);
    EXPECT_TRUE(turns.started);
    EXPECT_EQ(requestsTo(QStringLiteral("/app/large.json")), 1);
    EXPECT_EQ(get->statusmessage(), QStringLiteral("Ok"));
    EXPECT_EQ(get->rowcount(), DataSourceModel::kDefaultMaxRecords);
    // The record limit keeps the beginning of the answer: the first three values of `n` are still
    // 0, 1 and 2, in the order they were sent.
    EXPECT_EQ(column(get->rows(), QStringLiteral("n")).section(QLatin1Char(','), 0, 2),
              QStringLiteral("0,1,2"));
    // The window turns while the rows are read (read on the window's thread, it never turned). The store's
    // own lookup of the text still runs on it, so how long one turn waits depends on the machine's load.
    EXPECT_GT(turns.ticks, 10) << "longest pause " << turns.longestPause << " ms of " << turns.whole << " ms";
}

} // namespace
} // namespace vyn
