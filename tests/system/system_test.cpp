/*
 * Starts the program's System against a temporary root and checks its start-up order, its store,
 * its bindings and its later changes of state. The fixture replaces process-wide hooks (root
 * folder, database, connectivity factory, toaster, start-up tasks) with ones that report into its
 * own members, and TearDown takes them out again. The hooks have to be in place before the first
 * System::instance() call, because that call already runs the first start-up steps. Most tests
 * then go through started(), which pumps the event loop and moves the fake clock, and read the
 * outcome from accessors or from the bindings in the System's scope.
 */
#include "system/system.h"

#include "helper/input_limits.h"
#include "http/http_client.h"
#include "janitor/janitor.h"
#include "observable/binding.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/platform_fakes.h"
#include "postmaster/post_master.h"
#include "store/database.h"
#include "store/records.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_root.h"
#include "widgets/theme/theme_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Creates the parent folders first, because opening a QFile does not create them, and replaces
// whatever the file held. A failed open marks the test as failed but returns from this helper
// alone, so the caller carries on.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

/// A System started in a temporary root with a fake clock, fake platform services and a monitor the
/// test drives; the post queue and cleaner passes are recorded instead of run.
class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Root and database come before any System, as the steps up to "database" finish inside
        // the first System::instance() call.
        Platform::setRoot(root.path());
        Database::setInstance(&db);
        // The monitor is handed over to the caller and the fixture keeps a bare pointer to it,
        // usable while the new owner keeps it alive. The value of online is read when the factory
        // runs, so a test must set it before the System is created.
        Connectivity::setFactory([this] {
            auto monitor = std::make_unique<FakeConnectivity>(online);
            monitor_ = monitor.get();
            return monitor;
        });
        // Each toast is kept as one string, the message followed by a space and its seconds, so a
        // test can compare text and duration together.
        System::setToaster([this](const QString& message, int seconds) {
            toasts.append(message + QStringLiteral(" ") + QString::number(seconds));
        });
        writeText(assets.filePath(QStringLiteral("applications/demo/main.xml")), "<VYN/>");
        writeText(assets.filePath(QStringLiteral("applications/demo/pages/two.xml")), "<VYN><TEXT/></VYN>");
        System::Startup startup;
        startup.assetRoot = assets.path();
        // Both tasks finish at once and note which step was last when they were called. That turns
        // the start-up order into plain strings such as "postmaster after route".
        startup.postMaster = [this]() -> QCoro::Task<> {
            order.append(QStringLiteral("postmaster after ") + lastStep());
            co_return;
        };
        startup.janitor = [this]() -> QCoro::Task<> {
            order.append(QStringLiteral("janitor after ") + lastStep());
            co_return;
        };
        System::setStartup(startup);
    }

    void TearDown() override {
        // The System goes first, while the root, the database and the hooks it was started with
        // are still in place.
        System::destroy();
        // The queue's timer lives on the fake clock, which goes with this fixture.
        PostMaster::instance().stop();
        Janitor::instance().stop();
        System::setStartup({});
        System::setToaster({});
        Connectivity::setFactory({});
        Database::setInstance(nullptr);
        Platform::setRoot(QString());
    }

    // Gives an empty string while there is no System or no finished step, so a task called too
    // early would be recorded with nothing behind "after".
    QString lastStep() const {
        const System* system = System::existing();
        return system && !system->startupSteps().isEmpty() ? system->startupSteps().last() : QString();
    }

    /// Creates the System and runs its start-up to the end.
    System& started() {
        System& system = System::instance();
        // The first pump carries start-up past its pause for the connectivity report, and the
        // second delivers what the clock's advance set off. The advance shows in later results:
        // the epoch binding is expected one second past the clock's start.
        QCoreApplication::processEvents();
        clock.advance(1000);
        QCoreApplication::processEvents();
        return system;
    }

    // An unknown name gives the text "<missing>" and not a null Value, because null is a proper
    // result for some bindings, such as domain before an address is set.
    Value binding(const QString& name) {
        const auto o = System::instance().scope()->observable(Binding::toKey(name));
        return o ? o->get() : Value(QStringLiteral("<missing>"));
    }

    test::TempRoot root;
    test::TempRoot assets;
    test::FakeClock clock;
    PlatformFakes fakes;
    // Members are destroyed in reverse order, so the database goes before the clock and before the
    // temporary root that holds its files. Keep it declared below them.
    Database db;
    FakeConnectivity* monitor_ = nullptr;
    bool online = true;
    QStringList toasts;
    QStringList order;
};

TEST_F(SystemTest, StartUpRunsTheTenStepsInOrderAndOnlyThenCompletes) {
    System& system = System::instance();
    EXPECT_FALSE(system.isInitialized());
    // The pause after the connectivity monitor holds the rest back until its first report.
    EXPECT_EQ(system.startupSteps(), (QStringList{"banner", "platform", "bindings", "database"}));
    // Five rounds at most, so a start-up that never completes fails the next check and does not
    // hang the run.
    for (int i = 0; i < 5 && !system.isInitialized(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(system.isInitialized());
    EXPECT_EQ(system.startupSteps(),
              (QStringList{"banner", "platform", "bindings", "database", "connectivity", "folders", "route",
                           "postmaster", "janitor", "initialized"}));
    // A task runs before its own step is listed, so the post queue still sees "route" as the last
    // one. The janitor seeing "postmaster" shows that the queue's task had ended by then.
    EXPECT_EQ(order, (QStringList{"postmaster after route", "janitor after postmaster"}));
    // Waiting after the fact has to work too: initialized() yields true at once and does not wait
    // for a moment that has passed.
    EXPECT_TRUE(QCoro::waitFor(system.initialized()));
}

TEST_F(SystemTest, StartUpOpensTheStoreInHiveAndCopiesTheShippedApplications) {
    writeText(root.filePath(QStringLiteral("applications/demo/main.xml")), "<OLD/>");
    // A copy that already holds the shipped bytes is not written again.
    const QString same = root.filePath(QStringLiteral("applications/demo/pages/two.xml"));
    writeText(same, "<VYN><TEXT/></VYN>");
    // The old date is the marker. Rewriting the file would move its modification time to the
    // present, three days away from the value compared below, even if the bytes came out the same.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        // Setting a file time needs an open file, and ReadWrite opens it without cutting its
        // content. The block closes the file before start-up looks at it.
        QFile file(same);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    started();
    EXPECT_EQ(QFileInfo(same).lastModified().toUTC().toSecsSinceEpoch(), earlier.toSecsSinceEpoch());
    EXPECT_TRUE(db.isReady());
    EXPECT_EQ(QFileInfo(db.filePath()).path(), QDir::cleanPath(root.filePath(QStringLiteral("hive"))));
    QFile main(root.filePath(QStringLiteral("applications/demo/main.xml")));
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    EXPECT_EQ(main.readAll(), "<VYN/>");
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("applications/demo/pages/two.xml"))));
}

TEST_F(SystemTest, StartUpKeepsTheStoreToItsOwnerAndReadsTheLimitsOnInput) {
    // A store left by an earlier start, open to every local user, with limits of its own.
    const QString hive = root.filePath(QStringLiteral("hive"));
    {
        // Settings are written through the current database instance, so the earlier one is
        // installed for the writes. The fixture's own is put back before the block destroys the
        // earlier one and start-up opens the same folder.
        Database earlier;
        ASSERT_TRUE(earlier.initialize(hive));
        Database::setInstance(&earlier);
        Settings::instance().set(QStringLiteral("maxDataBytes"), Value(qint64(5'000'000)));
        Settings::instance().set(QStringLiteral("maxTemplateBytes"), Value(qint64(300'000)));
        Settings::instance().set(QStringLiteral("maxTemplateElements"), Value(qint64(1'234)));
        Database::setInstance(&db);
    }
    const auto everyone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The folder gets the execute rights on top, since without them its files could not be
    // reached.
    QFile::setPermissions(hive,
                          everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    for (const QString& file : QDir(hive).entryList(QDir::Files))
        QFile::setPermissions(QDir(hive).filePath(file), everyone);

    started();
    // Qt keeps owner, current user, group and others in one hexadecimal digit each, from left to
    // right. The mask 0x7077 blanks the second digit, so read and write for the owner come out as
    // 0x6000, and with execute as 0x7000.
    ASSERT_TRUE(db.isReady());
    // The owner's, the group's and the others' rights (not those Qt reports for the current user).
    const auto rights = [](const QString& path) { return int(QFile::permissions(path)) & 0x7077; };
    const int ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(rights(hive), ownerOnly | QFileDevice::ExeOwner);
    const QStringList files = QDir(hive).entryList(QDir::Files);
    // Without this check an empty listing would let the loop below pass with nothing compared.
    EXPECT_TRUE(files.contains(QFileInfo(db.filePath()).fileName()));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(rights(QDir(hive).filePath(file)), ownerOnly);
    }
    EXPECT_EQ(InputLimits::dataBytes(), 5'000'000);
    EXPECT_EQ(InputLimits::templateBytes(), 300'000);
    EXPECT_EQ(InputLimits::templateElements(), 1'234);
    // The limits are process-wide, so zero takes back what this start-up read from the settings
    // before another test runs.
    InputLimits::setDataBytes(0);
    InputLimits::setTemplateBytes(0);
    InputLimits::setTemplateElements(0);
}

TEST_F(SystemTest, StartUpDoesNotWaitForTheAnswersOfQueuedPosts) {
    // A post queued in an earlier run, for a server that takes its time to answer.
    test::HttpServer server;
    test::HttpResponse late = test::HttpResponse::text("ok");
    // The server takes the request but keeps the answer back until release() is called.
    late.hold = true;
    server.script(QStringLiteral("/late"), late);
    // Swaps the HTTP session out for this test and keeps the previous one, which goes back in on
    // the last line.
    const std::shared_ptr<IHttpSession> previousSession = Http::setSession(nullptr);
    QString key;
    {
        Database earlier;
        ASSERT_TRUE(earlier.initialize(root.filePath(QStringLiteral("hive"))));
        Database::setInstance(&earlier);
        Post::Init init;
        init.status = Post::Pending;
        // The clock counts microseconds and the post's date is in milliseconds, hence the division
        // by 1000.
        init.date = clock.nowMicros() / 1000;
        init.attempts = 0;
        init.method = QStringLiteral("POST");
        init.url = server.url(QStringLiteral("/late")).toString();
        init.body = QStringLiteral("{}");
        Post post(std::move(init));
        ASSERT_TRUE(post.insert());
        // The key is copied out because the Post ends with this block, and the key is what finds
        // the record again in the other database object.
        key = post.key();
        Database::setInstance(&db);
    }
    // This set replaces the one from SetUp as a whole. Leaving postMaster empty lets the program's
    // own queue run and send the stored post, while the janitor remains a task that ends at once.
    System::Startup startup;
    startup.assetRoot = assets.path();
    startup.janitor = []() -> QCoro::Task<> { co_return; };
    System::setStartup(startup);

    System& system = started();
    // The pass has begun sending; the window does not wait for the server to answer.
    ASSERT_TRUE(server.waitForRequests(1));
    // The server is still holding its answer here, so reaching the end within 1000 ms shows that
    // start-up does not depend on it. On failure the message lists the steps that were reached.
    EXPECT_TRUE(test::HttpServer::waitUntil([&] { return system.isInitialized(); }, 1000))
        << system.startupSteps().join(",").toStdString();
    // Queries the store anew on each call, so waitUntil sees the change when the answer comes in.
    // A post that is gone or has no status gives -1.
    const auto status = [&key] {
        for (const Post& post : Post::query())
            if (post.key() == key)
                return post.status().value_or(-1);
        return qint64(-1);
    };
    EXPECT_EQ(status(), qint64(Post::Pending));
    // The answer still completes the post.
    server.release();
    EXPECT_TRUE(test::HttpServer::waitUntil([&] { return status() == Post::Complete; }));
    Http::setSession(previousSession);
}

TEST_F(SystemTest, BindingsHoldTheirValues) {
    started();
    // Domain, scheme and host are null because no application address has been set yet. The epoch
    // is in milliseconds and includes the second that started() adds.
    const struct {
        const char* name;
        Value expected;
    } cases[] = {
        {"rootpath", Value(QDir::cleanPath(root.path()))},
        {"connected", Value(true)},
        {"domain", Value()},
        {"scheme", Value()},
        {"host", Value()},
        {"mouse", Value(false)},
        {"platform", Value(QStringLiteral("desktop"))},
        {"useragent", Value(QStringLiteral("linux"))},
        {"version", Value(QStringLiteral("2.0.0"))},
        {"epoch", Value(qint64(1'700'000'001'000))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(binding(QLatin1String(c.name)).deepEquals(c.expected)) << c.name;

    // The expected parts are worked out in local time from the same instant, so the bindings must
    // give local time too, and the test holds in whatever time zone it runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'001'000, Qt::LocalTime);
    const struct {
        const char* name;
        int expected;
    } times[] = {{"year", now.date().year()},     {"month", now.date().month()},
                 {"day", now.date().day()},       {"hour", now.time().hour()},
                 {"minute", now.time().minute()}, {"second", now.time().second()}};
    for (const auto& t : times)
        EXPECT_TRUE(binding(QLatin1String(t.name)).deepEquals(Value(qint64(t.expected)))) << t.name;
}

TEST_F(SystemTest, TimeAndIdBindingsAreComputedOnEachRead) {
    started();
    const Value first = binding(QStringLiteral("uuid"));
    const Value second = binding(QStringLiteral("uuid"));
    const QRegularExpression id(QStringLiteral("^auto[0-9a-f]{32}$"));
    ASSERT_TRUE(first.isText() && second.isText());
    EXPECT_TRUE(id.match(first.toText()).hasMatch()) << first.toText().toStdString();
    EXPECT_NE(first.toText(), second.toText());

    // Comparing the difference keeps the clock's start out of the check: 1000 ms on the clock must
    // show as exactly 1000 in the binding.
    const qint64 before = binding(QStringLiteral("epoch")).toInt();
    clock.advance(1000);
    EXPECT_EQ(binding(QStringLiteral("epoch")).toInt() - before, 1000);
}

TEST_F(SystemTest, ScreenSizeTakesLogicalPixelsTruncated) {
    System& system = started();
    // 1200.7 tells truncation from rounding, which would give 1201; 800.2 gives 800 either way.
    system.setScreenSize(1200.7, 800.2);
    EXPECT_EQ(system.screenWidth(), 1200);
    EXPECT_EQ(system.screenHeight(), 800);
    EXPECT_TRUE(binding(QStringLiteral("screenwidth")).deepEquals(Value(qint64(1200))));
}

TEST_F(SystemTest, ConnectionChangesFollowTheMonitor) {
    online = false;
    System& system = started();
    // Starting offline shows one toast, for 3 seconds; the number at the end comes from the
    // fixture's toaster.
    EXPECT_EQ(toasts, QStringList{Phrases::instance().checkConnection() + QStringLiteral(" 3")});
    EXPECT_FALSE(system.connected());
    EXPECT_TRUE(binding(QStringLiteral("connected")).deepEquals(Value(false)));
    // The change goes straight through the monitor, and connected() must follow without another
    // turn of the event loop.
    monitor_->setConnected(true);
    EXPECT_TRUE(system.connected());
}

TEST_F(SystemTest, TheFirstPointerChangeMeansAMouseOnce) {
    System& system = started();
    EXPECT_FALSE(system.mouse());
    fakes.deviceInfo.notifyPointerChange();
    EXPECT_TRUE(system.mouse());
    // The listener is dropped after the first change, so further notifications no longer reach the
    // System this way.
    EXPECT_FALSE(fakes.deviceInfo.hasPointerListener());
}

TEST_F(SystemTest, ApplicationAddressSetsDomainSchemeAndHost) {
    System& system = started();
    system.setApplicationAddress(URI::parse(QStringLiteral("http://127.0.0.1:8080/app/main.xml")));
    // The domain is the address without its last segment and keeps the port, while the host
    // binding below leaves the port out.
    EXPECT_EQ(system.domain(), QStringLiteral("http://127.0.0.1:8080/app"));
    EXPECT_TRUE(binding(QStringLiteral("host")).deepEquals(Value(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(binding(QStringLiteral("scheme")).deepEquals(Value(QStringLiteral("http"))));
    EXPECT_EQ(URI::currentDomain(), QStringLiteral("http://127.0.0.1:8080/app"));
    // Clearing the address must also clear URI::currentDomain(), which is process-wide and would
    // otherwise go on resolving relative names against the old application.
    system.setApplicationAddress(std::nullopt);
    EXPECT_EQ(system.domain(), std::nullopt);
    EXPECT_EQ(URI::currentDomain(), QString());
}

TEST_F(SystemTest, CommitAnswersAtOnceWithoutAFieldAndTitleNeedsText) {
    System& system = started();
    // With no commit function set there is nothing to hold the caller back, so the answer is true;
    // once one is set, its own answer is passed on.
    EXPECT_TRUE(QCoro::waitFor(system.onCommit()));
    system.setCommit([]() -> QCoro::Task<bool> { co_return false; });
    EXPECT_FALSE(QCoro::waitFor(system.onCommit()));

    // An empty title and an absent one are both ignored, so no label reaches the platform until
    // there is text.
    system.setApplicationTitle(QString());
    system.setApplicationTitle(std::nullopt);
    EXPECT_TRUE(fakes.programControl.labels.isEmpty());
    system.setApplicationTitle(QStringLiteral("Orders"));
    EXPECT_EQ(fakes.programControl.labels, QStringList{QStringLiteral("Orders")});
    EXPECT_EQ(fakes.programControl.lastColor, QColor::fromRgba(0xFF2196F3));
}

TEST_F(SystemTest, TheSystemOwnsTheThemeModelInItsOwnScope) {
    System& system = started();
    ASSERT_NE(system.theme(), nullptr);
    EXPECT_EQ(system.theme()->id(), QStringLiteral("THEME"));
    EXPECT_EQ(system.scope()->id(), QStringLiteral("SYSTEM"));
}

} // namespace
} // namespace vyn
