/*
 * Checks the queue that sends stored posts in the background, against a real local HTTP server and
 * a real store. A test inserts Post records, runs a pass, then compares what the server received
 * with what the store says about the post. A pass sends what is pending, counts failures on the
 * record and arms a timer for the next try; open forms and a lost connection hold posts back
 * without costing an attempt. Time comes from a fake clock, so the minute between tries passes
 * when a test advances it. The last tests break the path between sending and recording.
 */
#include "postmaster/post_master.h"

#include "http/http_client.h"
#include "observable/scope.h"
#include "platform/connectivity.h"
#include "store/records.h"
#include "store/store_fixture.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/killed_child.h"
#include "support/case_names.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace vyn;
using namespace vyn::test;

namespace {

using ::vyn::test::PrintTo;

// Joins the store of StoreTest with a scripted server, a fake clock and a connection that can be
// switched off. The tests look at three places: the server's requests, the stored posts, and the
// queue's own counts.
class PostMasterTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The session belongs to the whole program, so the previous one is kept and TearDown puts
        // it back.
        m_previousSession = Http::setSession(nullptr);
        server.script(QStringLiteral("/ok"), test::HttpResponse::text("fine"));
        server.script(QStringLiteral("/broken"), test::HttpResponse::error(500));
        server.script(QStringLiteral("/created"), test::HttpResponse::text("made", 201));
        server.script(QStringLiteral("/nocontent"), test::HttpResponse::text("", 204));
        // The queue publishes its pending, alert and busy state as observables of this scope,
        // which some tests read instead of the getters.
        postMaster.setStatusScope(systemScope);
        postMaster.setToaster([this](const QString& text) { toasts << text; });
        postMaster.setConnectivity(&connectivity);
    }
    void TearDown() override {
        Http::setSession(m_previousSession);
        StoreTest::TearDown();
    }

    QString url(const QString& path) const { return server.url(path).toString(); }

    /// Queues a post as a source in background mode does.
    Post queue(const QString& path, const QString& method = QStringLiteral("POST"),
               std::optional<QString> formKey = {}, qint64 attempts = 0) {
        Post::Init init;
        init.formKey = std::move(formKey);
        init.status = Post::Pending;
        // Microseconds to milliseconds, from the fake clock: posts queued without advancing it
        // share the same date.
        init.date = clock.nowMicros() / 1000;
        init.attempts = attempts;
        init.method = method;
        // An empty path stands for a post without a URL, not for the server's root.
        init.url = path.isEmpty() ? QString() : url(path);
        init.body = QStringLiteral("{\"n\":1}");
        init.headers = std::vector<std::pair<QString, QString>>{{"X-Test", "yes"}};
        Post post(std::move(init));
        // Inserting does not start a pass; the post waits until a test runs one or something else
        // triggers it.
        EXPECT_TRUE(post.insert());
        return post;
    }

    /// Runs one pass to its end: a full one, or with `onlyNew` the one a source starts.
    bool pass(bool onlyNew = false) {
        // Shared with the coroutine, so the flag still exists if the wait below gives up before
        // the pass ends.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its values as parameters. It is a temporary that
        // is gone after this statement, while the coroutine may still be suspended; parameters are
        // kept in the coroutine's frame, captures are not.
        [](PostMaster& pm, std::shared_ptr<bool> flag, bool onlyNew) -> QCoro::Task<> {
            if (onlyNew)
                co_await pm.sendNew();
            else
                co_await pm.start();
            *flag = true;
        }(postMaster, done, onlyNew);
        return HttpServer::waitUntil([done] { return *done; });
    }

    // Reads the post from the store again, because a Post a test holds keeps the values from when
    // it was queued. An unknown key fails the test and returns a blank post, so the caller's next
    // checks still run.
    Post stored(const QString& key) {
        for (const Post& post : Post::query())
            if (post.key() == key)
                return post;
        ADD_FAILURE() << "no post " << key.toStdString();
        return Post(Post::Init{});
    }
    // Gives the raw stored value, for fields that the tests check without an accessor.
    static Value fieldOf(const Post& post, Post::Fields field) {
        return post.record().asMap().value(Post::fieldName(field));
    }

    FakeClock clock;
    HttpServer server;
    FakeConnectivity connectivity{true};
    std::shared_ptr<Scope> systemScope = Scope::create(QStringLiteral("SYSTEM"));
    // Declared after the clock, the server, the connection and the scope, so it is destroyed
    // before them; it holds a plain pointer to the connection.
    PostMaster postMaster;
    QStringList toasts;

private:
    std::shared_ptr<IHttpSession> m_previousSession;
};

// --- sending ---------------------------------------------------------------------------------------

class PostMethodTest : public PostMasterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PostMethodTest, AQueuedPostIsSentWithItsStoredMethod) {
    const Post post = queue(QStringLiteral("/ok"), QString::fromLatin1(GetParam()));
    ASSERT_TRUE(pass());
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    // The stored method may be in lower case: "patch" has to arrive as PATCH.
    EXPECT_EQ(request.method, QByteArray(GetParam()).toUpper());
    EXPECT_EQ(request.header("X-Test"), "yes");
    // The body is compared just for the methods that are expected to carry one.
    if (request.method != "GET" && request.method != "DELETE")
        EXPECT_EQ(request.body, "{\"n\":1}");
    const Post sent = stored(post.key());
    EXPECT_EQ(sent.status(), Post::Complete);
    // A successful try counts as an attempt too, so a post sent at once ends with 1.
    EXPECT_EQ(sent.attempts(), 1);
    EXPECT_EQ(postMaster.pending(), 0);
    EXPECT_FALSE(postMaster.alert());
}

INSTANTIATE_TEST_SUITE_P(Methods, PostMethodTest, ::testing::Values("POST", "GET", "PUT", "DELETE", "patch"),
                         ::vyn::test::CaseNames());

TEST_F(PostMasterTest, AnUnknownMethodIsSentAsAPost) {
    queue(QStringLiteral("/ok"), QStringLiteral("BREW"));
    ASSERT_TRUE(pass());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "POST");
}

TEST_F(PostMasterTest, WithNothingPendingAPassSendsNothingAndShowsOnlyTheStartToast) {
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_TRUE(server.requests().isEmpty());
    // Two passes but one toast: the start is announced once for the queue, and an empty queue is
    // not worth a message.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Background posting service started")});
    EXPECT_EQ(postMaster.pending(), 0);
    EXPECT_EQ(postMaster.errors(), 0);
}

TEST_F(PostMasterTest, ThePendingCountIsToastedAndShownInTheSystemScope) {
    queue(QStringLiteral("/broken"));
    queue(QStringLiteral("/broken"));
    ASSERT_TRUE(pass());
    // Both posts failed and stay pending, so they are counted. The last toast is compared because
    // the start toast comes before it.
    EXPECT_EQ(toasts.last(), QStringLiteral("There are 2 pending posts"));
    const auto pending = systemScope->observable(QStringLiteral("postmaster.pending"));
    const auto alert = systemScope->observable(QStringLiteral("postmaster.alert"));
    const auto busy = systemScope->observable(QStringLiteral("postmaster.busy"));
    ASSERT_TRUE(pending && alert && busy);
    EXPECT_EQ(pending->get(), Value(qint64(2)));
    EXPECT_EQ(alert->get(), Value(true));
    EXPECT_EQ(busy->get(), Value(false));
}

// --- connectivity ----------------------------------------------------------------------------------

TEST_F(PostMasterTest, OfflinePostsWaitWithoutAnAttemptAndGoWhenTheConnectionReturns) {
    connectivity.setConnected(false);
    const Post post = queue(QStringLiteral("/ok"));
    // The pass still runs to its end while offline; it just leaves the post alone, which shows in
    // the attempts staying at 0.
    ASSERT_TRUE(pass());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(stored(post.key()).attempts(), 0);
    EXPECT_EQ(postMaster.pending(), 1);

    // No pass is started here: the change of the connection has to start it.
    connectivity.setConnected(true);
    ASSERT_TRUE(server.waitForRequests(1));
    // The request reaches the server before its answer is recorded, so the stored status needs a
    // wait of its own.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return stored(post.key()).status() == Post::Complete; }));
    EXPECT_EQ(server.requests().size(), 1);
}

// --- failures and retries --------------------------------------------------------------------------

TEST_F(PostMasterTest, FailedAttemptsAreCountedAndRetriedEveryMinute) {
    const Post post = queue(QStringLiteral("/broken"));
    ASSERT_TRUE(pass());
    Post failed = stored(post.key());
    EXPECT_EQ(failed.status(), Post::Pending);
    EXPECT_EQ(failed.attempts(), 1);
    // The record keeps some information about the failure besides the count.
    EXPECT_FALSE(fieldOf(failed, Post::Fields::info).isNone());
    EXPECT_TRUE(postMaster.alert());
    EXPECT_TRUE(postMaster.timerArmed());

    // One millisecond short of the interval nothing may be sent; the next advance by 1 reaches it
    // and fires the timer.
    clock.advance(PostMaster::kIntervalMs - 1);
    EXPECT_EQ(server.requests().size(), 1);
    clock.advance(1);
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return stored(post.key()).attempts() == 2; }));
}

TEST_F(PostMasterTest, AnyStatus2xxCompletesAPostThatIsNotSentAgain) {
    const Post created = queue(QStringLiteral("/created"));
    const Post empty = queue(QStringLiteral("/nocontent"));
    ASSERT_TRUE(pass());
    for (const Post& post : {created, empty}) {
        EXPECT_EQ(stored(post.key()).status(), Post::Complete);
        EXPECT_EQ(stored(post.key()).attempts(), 1);
    }
    EXPECT_FALSE(postMaster.alert());
    // Reaching the interval and running a full pass are both chances to send again; the count
    // stays at the two first requests.
    clock.advance(PostMaster::kIntervalMs);
    ASSERT_TRUE(pass());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(PostMasterTest, AQueuedPostGoesAloneAndFailedOnesWaitForTheMinute) {
    // Nine posts to a failing address, each queued while no pass runs: the first goes at once, and
    // the newer ones wait behind it, which failed, so that the server gets them in turn.
    for (int i = 0; i < 9; ++i) {
        queue(QStringLiteral("/broken"));
        ASSERT_TRUE(pass(true));
        // Still 1 after the ninth round: sendNew() passes over the failed post and over those
        // queued behind it for the same server.
        EXPECT_EQ(server.requests().size(), 1);
    }
    EXPECT_TRUE(postMaster.timerArmed());
    // The minute's pass tries every one of them, once.
    clock.advance(PostMaster::kIntervalMs);
    // One request came from the loop and nine from this pass. Counting again once the queue is
    // idle shows that no post was tried twice.
    ASSERT_TRUE(server.waitForRequests(10));
    ASSERT_TRUE(HttpServer::waitUntil([this] { return !postMaster.busy(); }));
    EXPECT_EQ(server.requests().size(), 10);
}

// A post queued after a pass in which another failed is sent by a pass that leaves the failed one for the
// minute: the failure still stands, and a page showing the alert keeps it until a pass tries that post.
TEST_F(PostMasterTest, TheAlertHoldsThroughAPassOfNewPostsUntilTheFailedOneIsSent) {
    // A second server has an address of its own, so the failed post on the first one does not hold
    // back what goes here.
    HttpServer other;
    other.script(QStringLiteral("/ok"), test::HttpResponse::text("fine"));
    queue(QStringLiteral("/broken"));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(postMaster.alert());
    const auto alert = systemScope->observable(QStringLiteral("postmaster.alert"));
    ASSERT_TRUE(alert);
    QList<Value> shown;
    // Collects each value the alert changes to from now on. An empty list is stricter than reading
    // the alert after the pass: it also rules out a short flicker to false and back.
    alert->registerListener(Listener(&shown, [&shown](Observable& changed) { shown << changed.get(); }));

    struct Case {
        const char* name;
        QString url;
        int requests;
    };
    for (const Case& c : {Case{"behind the failed one", url(QStringLiteral("/ok")), 0},
                          Case{"to another server", other.url(QStringLiteral("/ok")).toString(), 1}}) {
        SCOPED_TRACE(c.name);
        // Requests are counted over both servers and compared as a difference, because the failed
        // post has already made one.
        const int before = int(server.requests().size() + other.requests().size());
        Post::Init init;
        init.status = Post::Pending;
        init.attempts = 0;
        init.method = QStringLiteral("POST");
        init.url = c.url;
        ASSERT_TRUE(Post(std::move(init)).insert());
        // The pass for new posts: the first case sends nothing, as its post waits behind the
        // failed one, and the second sends one request. The alert stands in both.
        ASSERT_TRUE(pass(true));
        EXPECT_EQ(int(server.requests().size() + other.requests().size()) - before, c.requests);
        EXPECT_TRUE(postMaster.alert());
        EXPECT_TRUE(shown.isEmpty()) << "the alert went off while the failed post waits";
    }

    // The minute's pass sends the failed post: nothing fails any more.
    server.script(QStringLiteral("/broken"), test::HttpResponse::text("fine"));
    clock.advance(PostMaster::kIntervalMs);
    // Pending falls to 0 when two posts are done: the one that failed and the one that waited
    // behind it.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return !postMaster.busy() && postMaster.pending() == 0; }));
    EXPECT_FALSE(postMaster.alert());
    EXPECT_EQ(alert->get(), Value(false));
}

TEST_F(PostMasterTest, The101stFailureMakesAnErrorThatIsNotSentAgain) {
    // Starts with 99 attempts on record. The first pass makes it 100 and the post stays pending;
    // the second makes it 101, which is over the limit and turns it into an error.
    const Post hundred = queue(QStringLiteral("/broken"), QStringLiteral("POST"), {}, 99);
    ASSERT_TRUE(pass());
    EXPECT_EQ(stored(hundred.key()).status(), Post::Pending);
    EXPECT_EQ(stored(hundred.key()).attempts(), 100);

    ASSERT_TRUE(pass());
    EXPECT_EQ(stored(hundred.key()).status(), Post::Error);
    EXPECT_EQ(stored(hundred.key()).attempts(), 101);

    ASSERT_TRUE(pass());
    // Two requests after three passes: the third pass left the error alone. It is now counted
    // under errors and no longer under pending.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(postMaster.errors(), 1);
    EXPECT_EQ(postMaster.pending(), 0);
}

TEST_F(PostMasterTest, APostWithoutAUrlBecomesAnErrorAndTheQueueGoesOn) {
    // Queued first, so the good post behind it shows that the pass carries on after the error. The
    // single request is the good post's.
    const Post empty = queue(QString());
    const Post good = queue(QStringLiteral("/ok"));
    ASSERT_TRUE(pass());
    EXPECT_EQ(stored(empty.key()).status(), Post::Error);
    EXPECT_EQ(stored(good.key()).status(), Post::Complete);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PostMasterTest, AStartDuringAPassStartsNoSecondPass) {
    // A held response keeps the request open until release(), so the pass stays in the middle of a
    // send for as long as the test needs.
    server.script(QStringLiteral("/slow"), [] {
        test::HttpResponse r = test::HttpResponse::text("ok");
        r.hold = true;
        return r;
    }());
    queue(QStringLiteral("/slow"));
    auto first = std::make_shared<bool>(false);
    // Started like in pass(), but without waiting for its end, so that a second start can come in
    // between.
    [](PostMaster& pm, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await pm.start();
        *flag = true;
    }(postMaster, first);
    // From here on the request is at the server and the first pass is suspended on its answer.
    ASSERT_TRUE(HttpServer::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(postMaster.busy());
    ASSERT_TRUE(pass()); // answers at once
    // The second start returned while the first pass was still waiting, so it did not join it; the
    // one request at the end shows that it sent nothing either.
    EXPECT_FALSE(*first);
    server.release();
    ASSERT_TRUE(HttpServer::waitUntil([first] { return *first; }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(postMaster.busy());
}

// --- forms -----------------------------------------------------------------------------------------

TEST_F(PostMasterTest, APostWaitsForItsFormAndEveryEnclosingFormThenGoesOnce) {
    Form parent(false, Value(), QStringLiteral("parent"), std::nullopt, std::nullopt);
    // The first argument says whether the form is complete, the third is its key and the fourth
    // its parent's key.
    Form child(false, Value(), QStringLiteral("child"), QStringLiteral("parent"), std::nullopt);
    ASSERT_TRUE(parent.insert());
    ASSERT_TRUE(child.insert());
    const Post post = queue(QStringLiteral("/ok"), QStringLiteral("POST"), QStringLiteral("child"));

    ASSERT_TRUE(pass());
    EXPECT_TRUE(server.requests().isEmpty());
    child.setComplete(true);
    // setComplete() changes the object in memory; the queue looks at the stored form, so it has to
    // be inserted again under its key.
    ASSERT_TRUE(child.insert());
    ASSERT_TRUE(pass());
    // The post's own form is complete now, but the parent is still open, which is enough to hold
    // the post.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(stored(post.key()).attempts(), 0);

    parent.setComplete(true);
    ASSERT_TRUE(parent.insert());
    // The waiting post goes with the timer's pass, not because a form was stored. The extra pass
    // afterwards shows that it is not sent a second time.
    clock.advance(PostMaster::kIntervalMs);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(HttpServer::waitUntil([&] { return !postMaster.busy(); }));
    ASSERT_TRUE(pass());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(stored(post.key()).status(), Post::Complete);
}

TEST_F(PostMasterTest, FormChains) {
    // A post without a form, or with a form the store does not know, has nothing to wait for.
    EXPECT_TRUE(PostMaster::formPostable(QString()));
    EXPECT_TRUE(PostMaster::formPostable(QStringLiteral("gone")));
    Form a(false, Value(), QStringLiteral("a"), QStringLiteral("b"), std::nullopt);
    Form b(true, Value(), QStringLiteral("b"), QStringLiteral("a"), std::nullopt);
    ASSERT_TRUE(a.insert());
    ASSERT_TRUE(b.insert());
    // The form a is incomplete, so the answer is no before its parent matters.
    EXPECT_FALSE(PostMaster::formPostable(QStringLiteral("a")));
    a.setComplete(true);
    ASSERT_TRUE(a.insert());
    // Complete forms that name each other as parents never end the chain: never postable, no hang.
    EXPECT_FALSE(PostMaster::formPostable(QStringLiteral("a")));
}

TEST_F(PostMasterTest, AParentNamedByThePageKeyWaitsForEveryFormOfThatPage) {
    // A page with two forms keeps a record per form; a page opened from it names the page as parent.
    Form child(true, Value(), QStringLiteral("child"), QStringLiteral("pair"), std::nullopt);
    // The records of this page have keys made of page and form, so the child's parent "pair"
    // matches no record by itself; it has to be resolved to both of them.
    Form first(true, Value(), Form::keyOf(QStringLiteral("pair"), QStringLiteral("first")),
               QStringLiteral("top"), std::nullopt);
    Form second(false, Value(), Form::keyOf(QStringLiteral("pair"), QStringLiteral("second")),
                QStringLiteral("top"), std::nullopt);
    Form top(false, Value(), QStringLiteral("top"), std::nullopt, std::nullopt);
    // Belongs to another page whose name merely begins with the same letters. It stays incomplete
    // to the end, so the last check would fail if it were taken for a form of "pair".
    Form lookalike(false, Value(), QStringLiteral("pairs.first"), std::nullopt, std::nullopt);
    for (const Form* form : {&child, &first, &second, &top, &lookalike})
        ASSERT_TRUE(form->insert());
    // Of the page's two forms one is still open, and one is enough to hold the child's post.
    EXPECT_FALSE(PostMaster::formPostable(QStringLiteral("child")));
    second.setComplete(true);
    ASSERT_TRUE(second.insert());
    EXPECT_FALSE(PostMaster::formPostable(QStringLiteral("child")))
        << "the page's own parent is not complete";
    top.setComplete(true);
    ASSERT_TRUE(top.insert());
    // The parent "top" is reached twice, once through each form. A check that took any key seen
    // before for a circle would wrongly refuse here.
    EXPECT_TRUE(PostMaster::formPostable(QStringLiteral("child")))
        << "both forms share one parent, which is no chain round in circles";
}

// --- durability ------------------------------------------------------------------------------------

TEST_F(PostMasterTest, ASentPostWhoseStatusCannotBeWrittenIsNotSentTwice) {
    const Post post = queue(QStringLiteral("/ok"));
    sqlite3* raw = nullptr;
    // A second connection to the same store file, used to interfere with the queue's writes from
    // outside.
    ASSERT_EQ(sqlite3_open(m_db->filePath().toUtf8().constData(), &raw), SQLITE_OK);
    const auto exec = [raw](const char* sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
    // The trigger makes each update of the POST table fail, so the post can be read and sent but
    // its new status cannot be stored.
    ASSERT_EQ(exec("CREATE TRIGGER refuse BEFORE UPDATE ON \"POST\" BEGIN SELECT RAISE(ABORT, 'full'); END"),
              SQLITE_OK);

    ASSERT_TRUE(pass());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(stored(post.key()).status(), Post::Pending);
    // The store still says pending while the queue counts none: it remembers in memory that this
    // post went out. The next pass relies on that memory to avoid a second send.
    EXPECT_EQ(postMaster.pending(), 0);

    ASSERT_TRUE(pass());
    EXPECT_EQ(server.requests().size(), 1);

    ASSERT_EQ(exec("DROP TRIGGER refuse"), SQLITE_OK);
    sqlite3_close(raw);
    // With updates possible again, this pass makes up for the missing status without contacting
    // the server.
    ASSERT_TRUE(pass());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(stored(post.key()).status(), Post::Complete);
}

// A post whose answer the queue never learnt of is sent again: each attempt carries the post's own key,
// so the server can tell the copy and drop it.
enum class LostAnswer { AfterTheTimeOut, BeforeTheStatusWasWritten };

// Runs the same check for both ways of losing the answer: the queue stops waiting for it, or it
// arrives and cannot be recorded.
class LostAnswerTest : public PostMasterTest, public ::testing::WithParamInterface<LostAnswer> {};

TEST_P(LostAnswerTest, TheCopySentAgainCarriesTheSameIdempotencyKey) {
    const Post post = queue(QStringLiteral("/slow"));
    sqlite3* raw = nullptr;
    // Captures raw by reference because it is still null here; the second branch opens the
    // connection later.
    const auto exec = [&raw](const char* sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
    if (GetParam() == LostAnswer::AfterTheTimeOut) {
        // The server answers, but only once the queue stopped waiting.
        test::HttpResponse late = test::HttpResponse::text("ok");
        late.hold = true;
        // The queued answer serves the first request and is held; the scripted one set next
        // answers the request after it.
        server.enqueue(QStringLiteral("/slow"), late);
        server.script(QStringLiteral("/slow"), test::HttpResponse::text("ok"));
        auto done = std::make_shared<bool>(false);
        [](PostMaster& pm, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await pm.start();
            *flag = true;
        }(postMaster, done);
        ASSERT_TRUE(HttpServer::waitUntil([&] { return server.heldCount() == 1; }));
        // Advances the fake clock by the whole default time limit, in milliseconds, so that the
        // request times out without real waiting.
        clock.advance(qint64(Http::kDefaultTimeoutSeconds) * 1000);
        ASSERT_TRUE(HttpServer::waitUntil([done] { return *done; }));
        // Released after the pass has ended, so the late answer can no longer complete the post.
        server.release();
        EXPECT_EQ(stored(post.key()).status(), Post::Pending);
    } else {
        // The answer arrives, and the program ends before the post's status is written.
        server.script(QStringLiteral("/slow"), test::HttpResponse::text("ok"));
        ASSERT_EQ(sqlite3_open(m_db->filePath().toUtf8().constData(), &raw), SQLITE_OK);
        // Refusing updates leaves the store as it would be if the program had stopped between the
        // answer and the write: sent, but still pending.
        ASSERT_EQ(exec("CREATE TRIGGER refuse BEFORE UPDATE ON \"POST\" BEGIN SELECT RAISE(ABORT, 'x'); END"),
                  SQLITE_OK);
        ASSERT_TRUE(pass());
        ASSERT_EQ(exec("DROP TRIGGER refuse"), SQLITE_OK);
        sqlite3_close(raw);
        EXPECT_EQ(stored(post.key()).status(), Post::Pending);
    }
    // The next start of the program: a queue that knows nothing of the first attempt.
    PostMaster restarted;
    // It shares the store and the connection with the first queue but not its memory of sent
    // posts. The first queue would not send again in the case of the refused update, so a new one
    // is needed.
    restarted.setConnectivity(&connectivity);
    auto done = std::make_shared<bool>(false);
    [](PostMaster& pm, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await pm.start();
        *flag = true;
    }(restarted, done);
    ASSERT_TRUE(HttpServer::waitUntil([done] { return *done; }));
    restarted.stop();

    const QList<HttpRequest> sent = server.requestsTo(QStringLiteral("/slow"));
    // The first attempt and its copy: both reached the server, and the key is what marks them as
    // the same post.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), post.key().toUtf8());
    EXPECT_EQ(sent[1].header("Idempotency-Key"), post.key().toUtf8());
    EXPECT_EQ(sent[1].header("X-Test"), "yes") << "the stored headers go as well";
    EXPECT_EQ(stored(post.key()).status(), Post::Complete);
}

// The function at the end gives each case a readable name in place of GoogleTest's default index.
INSTANTIATE_TEST_SUITE_P(Interruptions, LostAnswerTest,
                         ::testing::Values(LostAnswer::AfterTheTimeOut, LostAnswer::BeforeTheStatusWasWritten),
                         [](const ::testing::TestParamInfo<LostAnswer>& info) {
                             return info.param == LostAnswer::AfterTheTimeOut ? "AfterTheTimeOut"
                                                                              : "BeforeTheStatusWasWritten";
                         });

TEST_F(PostMasterTest, ASourcesOwnIdempotencyKeyIsKept) {
    Post::Init init;
    init.status = Post::Pending;
    init.date = 1;
    init.attempts = 0;
    init.method = QStringLiteral("POST");
    init.url = url(QStringLiteral("/ok"));
    // In lower case, so the queue has to compare header names without regard to case to see that a
    // key is there already.
    init.headers = std::vector<std::pair<QString, QString>>{{"idempotency-key", "mine"}};
    ASSERT_TRUE(Post(std::move(init)).insert());
    // A post stored without headers goes with the default ones and its key.
    init = {};
    // The key is set by hand because it is the expected value of the header the queue adds.
    init.key = QStringLiteral("bare");
    init.status = Post::Pending;
    init.date = 2;
    init.attempts = 0;
    init.method = QStringLiteral("POST");
    init.url = url(QStringLiteral("/ok"));
    ASSERT_TRUE(Post(std::move(init)).insert());
    ASSERT_TRUE(pass());
    ASSERT_EQ(server.requests().size(), 2);
    QByteArrayList keys;
    for (const HttpRequest& request : server.requests()) {
        // Counts the headers instead of just reading one, as a second key added next to the
        // source's own would go unnoticed.
        int count = 0;
        for (const auto& [name, value] : request.headers)
            count += name.compare("idempotency-key", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(count, 1);
        keys << request.header("Idempotency-Key");
    }
    // Sorted because the check is about which keys arrive, not about the order of the two
    // requests.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QByteArrayList{"bare", "mine"}));
    for (const HttpRequest& request : server.requests())
        if (request.header("Idempotency-Key") == "bare")
            EXPECT_TRUE(request.header("content-type").startsWith("application/xml"));
}

TEST_F(PostMasterTest, APostStoredByAProcessKilledBeforeSendingIsSentAfterRestart) {
    // The program's instance is cleared before the database it points to is destroyed, and the
    // store is closed so that the child is the one to open it.
    Database::setInstance(nullptr);
    m_db.reset();
    // Both values are worked out before the child starts, which then uses the copies.
    const QString hive = hivePath();
    const QString target = url(QStringLiteral("/ok"));
    // Killed before any pass could send the post, with the store still open (never closed: the
    // child ends by being killed).
    ASSERT_TRUE(test::runInKilledChild([&] {
        // Allocated without an owner on purpose: a local object would close the store on leaving
        // the lambda, and the test needs it open when the child is killed.
        auto* db = new Database;
        const bool ok = db->initialize(hive);
        Database::setInstance(db);
        Post::Init init;
        init.key = QStringLiteral("survivor");
        init.status = Post::Pending;
        init.date = 1;
        init.attempts = 0;
        init.method = QStringLiteral("POST");
        init.url = target;
        init.body = QStringLiteral("kept");
        init.headers = std::vector<std::pair<QString, QString>>{{"Authorization", "Bearer abc"}};
        // Reports whether the store opened and the post was inserted, so that the test does not go
        // on with an empty store.
        return ok && Post(std::move(init)).insert();
    }));

    // Opens the store the killed child left behind. Body, headers and status then have to come
    // from what was on disk, since this process did not hold the post before.
    reopen();
    ASSERT_TRUE(pass());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body, "kept");
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer abc");
    EXPECT_EQ(stored(QStringLiteral("survivor")).status(), Post::Complete);
}

} // namespace
