/*
 * Checks that a node reports its child's size through a callback once the frame has ended, and
 * only when that size differs from the last. The fake scheduler queues what layout schedules until
 * a test calls endFrame, and the recorder turns each report into a string for comparison.
 */
#include "layout/measure_object.h"

#include "layout_fixture.h"

namespace vyn::test {
namespace {

class FakeScheduler : public IPostFrameScheduler {
public:
    void addPostFrameCallback(std::function<void()> callback) override {
        m_pending.push_back(std::move(callback));
    }
    /// Runs what the frame scheduled.
    void endFrame() {
        // The queue is emptied before anything runs, so a callback that schedules another neither
        // disturbs this loop nor runs in the same frame.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& callback : pending) {
            callback();
        }
    }
    std::size_t pending() const { return m_pending.size(); }

private:
    std::vector<std::function<void()>> m_pending;
};

class MeasureObjectTest : public LayoutTest {
protected:
    // The cast throws for anything but a std::string, so data must be passed as one and not as a
    // literal. Empty data adds no suffix.
    MeasureObject::OnMeasured recorder() {
        return [this](const Size& size, const std::any& data) {
            reports.push_back(describe(size) +
                              (data.has_value() ? " " + std::any_cast<std::string>(data) : ""));
        };
    }
    FakeScheduler scheduler;
    std::vector<std::string> reports;
};

TEST_F(MeasureObjectTest, ReportsAfterTheFrameAndOnlyChanges) {
    auto child = leaf(40, 30);
    // Taken before the move below, which hands over ownership but leaves the leaf at its address.
    RenderLeaf& inner = *child;
    MeasureObject measure(scheduler, recorder(), std::string("col2"), std::move(child));

    measure.layout({0, 300, 0, 300});
    EXPECT_TRUE(reports.empty()) << "nothing runs before the frame ends";
    scheduler.endFrame();
    EXPECT_EQ(reports, (std::vector<std::string>{"40x30 col2"}));

    measure.layout({0, 300, 0, 300});
    scheduler.endFrame();
    EXPECT_EQ(reports.size(), 1u) << "an unchanged size is reported once only";

    inner.setPreferredSize({50, 30});
    measure.layout({0, 300, 0, 300});
    inner.setPreferredSize({60, 30});
    measure.layout({0, 300, 0, 300});
    // Both reports wait side by side, each with the size of its own layout, so 50x30 is not lost
    // to 60x30.
    EXPECT_EQ(scheduler.pending(), 2u) << "each layout ending at another size schedules a report";
    scheduler.endFrame();
    EXPECT_EQ(reports, (std::vector<std::string>{"40x30 col2", "50x30 col2", "60x30 col2"}));
}

TEST_F(MeasureObjectTest, TakesSmallestSizeWhileChildKeepsItsOwn) {
    MeasureObject loose(scheduler, recorder(), {}, leaf(40, 30));
    loose.layout({0, 300, 0, 300});
    EXPECT_EQ(describe(loose.size()), "0x0");
    EXPECT_EQ(describe(loose.child()->size()), "40x30");

    MeasureObject tight(scheduler, recorder(), {}, leaf(40, 30));
    tight.layout({120, 120, 60, 60});
    EXPECT_EQ(describe(tight.size()), "120x60");
    scheduler.endFrame();
    EXPECT_EQ(reports, (std::vector<std::string>{"40x30", "120x60"}));
}

TEST_F(MeasureObjectTest, WithoutChildReportsZeroOnce) {
    MeasureObject measure(scheduler, recorder());
    measure.layout({0, 300, 0, 300});
    // Other constraints, yet the size stays 0x0, so no second report follows.
    measure.layout({0, 200, 0, 300});
    scheduler.endFrame();
    EXPECT_EQ(reports, (std::vector<std::string>{"0x0"}));
    EXPECT_EQ(measure.reportedSize(), (Size{0, 0}));
}

TEST_F(MeasureObjectTest, ReportStillRunsWhenNodeIsGoneByEndOfFrame) {
    {
        // The inner block destroys the node before the frame ends, so the scheduled callback has
        // to carry all it needs.
        MeasureObject measure(scheduler, recorder(), {}, leaf(7, 8));
        measure.layout({0, 300, 0, 300});
    }
    scheduler.endFrame();
    EXPECT_EQ(reports, (std::vector<std::string>{"7x8"}));
}

} // namespace
} // namespace vyn::test
