#include "layout/measure_object.h"

namespace vyn {

MeasureObject::MeasureObject(IPostFrameScheduler& scheduler, OnMeasured onMeasured, std::any data,
                             std::unique_ptr<RenderBox> child, ReportedSlot reported)
    : RenderProxyBox(std::move(child))
    , m_scheduler(scheduler)
    , m_onMeasured(std::move(onMeasured))
    , m_data(std::move(data))
    , m_reported(reported ? std::move(reported) : std::make_shared<std::optional<Size>>()) {}

void MeasureObject::performLayout() {
    Size measured;
    if (child()) {
        child()->layout(constraints());
        measured = child()->size();
    }
    setSize(constraints().smallest());
    if (*m_reported && **m_reported == measured) {
        return;
    }
    *m_reported = measured;
    // The report carries copies, so it stays valid if this node is gone by the end of the frame.
    m_scheduler.addPostFrameCallback([onMeasured = m_onMeasured, measured, data = m_data] {
        if (onMeasured) {
            onMeasured(measured, data);
        }
    });
}

} // namespace vyn
