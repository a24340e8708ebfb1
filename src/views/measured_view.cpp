/*
 * Wraps one child in a MeasureObject that gets the frame scheduler, the callback and its data.
 * Every build makes a new node, so what must outlast a build, such as the last reported size, is
 * kept in the view.
 */
#include "views/measured_view.h"

#include "views/frame_scheduler.h"

#include <QPointer>

namespace vyn {

namespace {

/// The callback runs only while the view that made it is there.
MeasuredView::OnMeasured guarded(QWidget* owner, MeasuredView::OnMeasured onMeasured) {
    // The QPointer turns null once the owner widget is destroyed, which makes a late call do
    // nothing. An empty callback is checked here too, as the wrapper itself is never empty.
    return [owner = QPointer<QWidget>(owner), onMeasured = std::move(onMeasured)](const Size& size,
                                                                                  const std::any& data) {
        if (owner && onMeasured)
            onMeasured(size, data);
    };
}

} // namespace

MeasuredView::MeasuredView(OnMeasured onMeasured, std::any data, std::shared_ptr<WidgetModel> child,
                           QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_onMeasured(guarded(this, std::move(onMeasured)))
    , m_data(std::move(data))
    , m_child(std::move(child)) {}

MeasuredView::MeasuredView(OnMeasured onMeasured, std::any data, ChildBuilder builder, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_onMeasured(guarded(this, std::move(onMeasured)))
    , m_data(std::move(data))
    , m_builder(std::move(builder)) {}

std::unique_ptr<RenderBox> MeasuredView::build(const BoxConstraints& constraints) {
    std::unique_ptr<RenderBox> child;
    if (m_builder)
        child = m_builder(*this, constraints);
    else if (m_child)
        child = childNode(m_child);
    // Each node gets the same m_reported slot, so a rebuild does not forget the last reported
    // size.
    return std::make_unique<MeasureObject>(FrameScheduler::instance(), m_onMeasured, m_data, std::move(child),
                                           m_reported);
}

} // namespace vyn
