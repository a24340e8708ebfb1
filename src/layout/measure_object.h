#pragma once

#include "layout/render_box.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// Runs callbacks once after the current frame; the frame driver implements it.
class IPostFrameScheduler {
public:
    virtual ~IPostFrameScheduler() = default;
    virtual void addPostFrameCallback(std::function<void()> callback) = 0;
};

/// Lays its child out with its own constraints without taking the child's size: it takes the smallest
/// size its constraints allow (zero under loose constraints) while the child, painted at its origin,
/// keeps its own and may reach beyond it. After a layout that ends at another child size than the one
/// reported last (the first layout always does), it schedules one report of that size, with `data`,
/// to run after the frame. Without a child the measured size is (0, 0).
class MeasureObject final : public RenderProxyBox {
public:
    using OnMeasured = std::function<void(const Size& size, const std::any& data)>;
    /// Where the size reported last is kept; a view that builds a new node each time shares one, so
    /// a rebuild does not count as a change.
    using ReportedSlot = std::shared_ptr<std::optional<Size>>;

    /// The callback and the value are fixed here; `scheduler` must outlive the node.
    MeasureObject(IPostFrameScheduler& scheduler, OnMeasured onMeasured, std::any data = {},
                  std::unique_ptr<RenderBox> child = nullptr, ReportedSlot reported = {});

    /// The size reported last, none before the first report is scheduled.
    std::optional<Size> reportedSize() const { return *m_reported; }

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override { return constraints.smallest(); }

private:
    IPostFrameScheduler& m_scheduler;
    OnMeasured m_onMeasured;
    std::any m_data;
    ReportedSlot m_reported;
};

} // namespace vyn
