/*
 * Checks that timers made through Clock::instance() fire by due time, not by creation order, as
 * FakeClock is advanced, and that a cancelled one stays silent.
 */
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(FakeClockTest, FiresDueTimersInOrderAndHonoursCancel) {
    test::FakeClock clock;
    std::vector<int> fired;
    auto a = Clock::instance().singleShot(100, [&] { fired.push_back(1); });
    auto b = Clock::instance().singleShot(50, [&] { fired.push_back(2); });
    auto c = Clock::instance().singleShot(50, [&] { fired.push_back(3); });
    c->cancel();
    clock.advance(60);
    EXPECT_EQ(fired, (std::vector<int>{2}));
    EXPECT_TRUE(a->isActive());
    b.reset();
    // 60 + 40 lands exactly on 100, so a timer is due at its deadline.
    clock.advance(40);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    EXPECT_EQ(clock.pending(), 0);
}

} // namespace
} // namespace vyn
