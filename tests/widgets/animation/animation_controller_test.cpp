// The animation controller on a controlled clock: runs forward and back, interruptions, reset and the
// status changes it reports.

#include "support/animation_clock.h"

#include "widgets/animation/animation_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

using Status = AnimationController::Status;

// Drives an animation controller with a hand-advanced clock and compares its value, status and
// reported status changes at chosen moments. The fixture gives the controller 500 ms each way and
// records each status signal in a list, so a test can check the order of changes as well as the
// final state. Time moves only through the clock's advance, which makes the expected values plain
// fractions of 500. The zero-length case stands apart and uses no clock at all.
class AnimationControllerTest : public ::testing::Test {
protected:
    AnimationControllerTest() {
        QObject::connect(&controller, &AnimationController::statusChanged,
                         [this](Status status) { statuses.push_back(status); });
    }

    // Declared before the controller, so it is constructed first and destroyed after it.
    test::AnimationClock clock;
    AnimationController controller{500, 500};
    std::vector<Status> statuses;
};

TEST_F(AnimationControllerTest, RunsForwardAndBackOverItsDuration) {
    EXPECT_EQ(controller.status(), Status::dismissed);
    controller.forward();
    EXPECT_EQ(controller.status(), Status::forward);
    EXPECT_TRUE(controller.isAnimating());
    // 125 of 500 ms is a quarter of the way, and the next 125 bring it to half.
    clock.advance(125);
    EXPECT_DOUBLE_EQ(controller.value(), 0.25);
    clock.advance(125);
    EXPECT_DOUBLE_EQ(controller.value(), 0.5);
    // Only 250 ms are left, so this overshoots by 50; the value must stop at exactly 1.
    clock.advance(300);
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), Status::completed);
    EXPECT_FALSE(controller.isAnimating());

    controller.reverse();
    clock.advance(250);
    EXPECT_DOUBLE_EQ(controller.value(), 0.5);
    clock.advance(250);
    EXPECT_EQ(controller.value(), 0.0);
    // Each change is reported once and in order; the frames in between add no entries.
    EXPECT_EQ(statuses,
              (std::vector{Status::forward, Status::completed, Status::reverse, Status::dismissed}));
}

// A reversed run takes time in proportion to the distance left: from 0.4 it needs 0.4 * 500 = 200
// ms, so 100 ms later it stands at 0.2.
TEST_F(AnimationControllerTest, TurningMidwayTakesTheShareThatIsLeft) {
    controller.forward();
    clock.advance(200);
    EXPECT_DOUBLE_EQ(controller.value(), 0.4);
    controller.reverse();
    clock.advance(100);
    EXPECT_DOUBLE_EQ(controller.value(), 0.2);
    clock.advance(100);
    EXPECT_EQ(controller.value(), 0.0);
    EXPECT_EQ(controller.status(), Status::dismissed);
}

TEST_F(AnimationControllerTest, AMutedRunHoldsWhereItIsAndARunStartedMutedWaits) {
    controller.forward();
    clock.advance(100);
    controller.setMuted(true);
    clock.advance(400);
    EXPECT_DOUBLE_EQ(controller.value(), 0.2);
    EXPECT_EQ(controller.status(), Status::forward);
    controller.setMuted(false);
    // The 400 muted ms do not count: 100 before and 100 after make 200 of 500, which is 0.4.
    clock.advance(100);
    EXPECT_DOUBLE_EQ(controller.value(), 0.4);

    controller.setMuted(true);
    controller.reverse();
    clock.advance(500);
    EXPECT_DOUBLE_EQ(controller.value(), 0.4) << "a run started while muted waits too";
    EXPECT_EQ(controller.status(), Status::reverse);
    controller.setMuted(false);
    // From 0.4 the way back takes 200 ms, so 400 is more than enough once the muting ends.
    clock.advance(400);
    EXPECT_EQ(controller.value(), 0.0);
    EXPECT_EQ(controller.status(), Status::dismissed);
}

TEST_F(AnimationControllerTest, ResetAndJump) {
    controller.forward();
    clock.advance(100);
    controller.reset();
    EXPECT_EQ(controller.value(), 0.0);
    EXPECT_EQ(controller.status(), Status::dismissed);
    EXPECT_FALSE(controller.isAnimating());
    // Time passing after the reset shows that the run was dropped and not just paused.
    clock.advance(500);
    EXPECT_EQ(controller.value(), 0.0);

    // A reset at the start changes no status.
    statuses.clear();
    controller.reset();
    EXPECT_TRUE(statuses.empty());

    controller.jumpToEnd();
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), Status::completed);
    // Forward from the end has nothing left to run.
    statuses.clear();
    controller.forward();
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(controller.status(), Status::completed);
}

TEST(AnimationControllerZeroTest, ANoLengthRunArrivesAtOnce) {
    AnimationController controller(0, 0);
    // No time is advanced, so the arrival has to happen inside forward() itself.
    controller.forward();
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), Status::completed);
}

} // namespace
} // namespace vyn
