/*
 * Checks when the font service becomes ready and how it answers family names before and after
 * that. The fixture puts a recording sink in place of the log's own, so that warnings can be
 * counted, and resets the service around each test. Both tests register through whenReady and then
 * pump the event loop, because readiness arrives there and not inside the call.
 */
#include "helper/log.h"
#include "widgets/text/font_service.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace vyn {
namespace {

class RecordingSink final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.append({type, message, caller});
    }
    struct Entry {
        QString type, message, caller;
    };
    QList<Entry> entries;
};

class FontServiceTest : public ::testing::Test {
protected:
    // The service is reached through static calls, so readiness left over from an earlier test
    // would break the "not ready yet" checks. The replaced sink is kept because TearDown has to
    // put it back.
    void SetUp() override {
        FontService::resetForTesting();
        m_previous = Log::setSink(m_sink);
    }
    void TearDown() override {
        Log::setSink(m_previous);
        FontService::resetForTesting();
    }
    static void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
    std::shared_ptr<ILogSink> m_previous;
};

TEST_F(FontServiceTest, GetsReadyOnceThroughTheEventLoopAndTellsEveryWaiter) {
    EXPECT_FALSE(FontService::isReady());
    QStringList calls;
    FontService::whenReady([&] { calls << QStringLiteral("first"); });
    FontService::whenReady([&] { calls << QStringLiteral("second"); });
    EXPECT_FALSE(FontService::isReady()) << "ready only after the event loop ran";
    EXPECT_TRUE(calls.isEmpty());
    // Before it is ready a family is answered as asked.
    EXPECT_EQ(FontService::family(QStringLiteral("No Such Family"), QStringLiteral("Roboto")),
              QStringLiteral("No Such Family"));
    pump();
    ASSERT_TRUE(FontService::isReady());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    FontService::whenReady([&] { calls << QStringLiteral("late"); });
    EXPECT_EQ(calls.size(), 3) << "a caller after readiness is told at once";
}

TEST_F(FontServiceTest, KnownFamiliesInAnyCaseAndUnknownOnesFallBackWithOneWarning) {
    // No callback is needed here, just the readiness that the pump brings.
    FontService::whenReady({});
    pump();
    ASSERT_TRUE(FontService::isReady());
    // The theme font and the code font are installed by the install script.
    EXPECT_TRUE(FontService::knows(QStringLiteral("Roboto")));
    EXPECT_TRUE(FontService::knows(QStringLiteral("inconsolata")));
    EXPECT_EQ(FontService::family(QStringLiteral("ROBOTO"), QStringLiteral("Roboto")),
              QStringLiteral("Roboto"));

    EXPECT_EQ(FontService::family(QStringLiteral("No Such Family"), QStringLiteral("Roboto")),
              QStringLiteral("Roboto"));
    // The same unknown name in other letter case falls back again but must not warn again, so the
    // sink still holds one entry, with the spelling that was asked first.
    EXPECT_EQ(FontService::family(QStringLiteral("no such family"), QStringLiteral("Roboto")),
              QStringLiteral("Roboto"));
    ASSERT_EQ(m_sink->entries.size(), 1) << "one warning per unknown family";
    EXPECT_EQ(m_sink->entries[0].type, QStringLiteral("warning"));
    EXPECT_TRUE(m_sink->entries[0].message.contains(QStringLiteral("No Such Family")));
}

} // namespace
} // namespace vyn
