/*
 * Holds the event strings of a gesture element and runs them on request. Deserializing passes
 * eight attributes of the XML element through the setters, which store each one as an observable;
 * a run method later hands the matching observable to the widget runtime. The model recognizes no
 * gestures itself: the view decides which one took place and calls the run method for it.
 */
#include "widgets/gesture/gesture_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

namespace {

// Shared by the eight setters, so that a change here reaches every event attribute at once.
const WidgetModel::AttributeSpec kEvent{.lazy = true};

} // namespace

GestureModel::~GestureModel() = default;

// The shared factory helper creates and deserializes the model; a failure is logged under the name
// given here.
WidgetModel::Ptr GestureModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<GestureModel>(QStringLiteral("gesture.Model"), parent, element);
}

// The base class reads its own attributes first, then the event strings follow. They go through
// the setters rather than straight into the fields, so that values from XML and values set from
// code take the same path.
void GestureModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setOnlongpress(read("onlongpress"));
    setOndoubletap(read("ondoubletap"));
    setOnclick(read("onclick"));
    setOnswipeleft(read("onswipeleft"));
    setOnswiperight(read("onswiperight"));
    setOnswipeup(read("onswipeup"));
    setOnswipedown(read("onswipedown"));
    setOnrightclick(read("onrightclick"));
}

void GestureModel::setOnlongpress(const std::optional<QString>& text) {
    setAttribute(m_onlongpress, QStringLiteral("onlongpress"), text, kEvent);
}

void GestureModel::setOndoubletap(const std::optional<QString>& text) {
    setAttribute(m_ondoubletap, QStringLiteral("ondoubletap"), text, kEvent);
}

void GestureModel::setOnclick(const std::optional<QString>& text) {
    setAttribute(m_onclick, QStringLiteral("onclick"), text, kEvent);
}

void GestureModel::setOnswipeleft(const std::optional<QString>& text) {
    setAttribute(m_onswipeleft, QStringLiteral("onswipeleft"), text, kEvent);
}

void GestureModel::setOnswiperight(const std::optional<QString>& text) {
    setAttribute(m_onswiperight, QStringLiteral("onswiperight"), text, kEvent);
}

void GestureModel::setOnswipeup(const std::optional<QString>& text) {
    setAttribute(m_onswipeup, QStringLiteral("onswipeup"), text, kEvent);
}

void GestureModel::setOnswipedown(const std::optional<QString>& text) {
    setAttribute(m_onswipedown, QStringLiteral("onswipedown"), text, kEvent);
}

void GestureModel::setOnrightclick(const std::optional<QString>& text) {
    setAttribute(m_onrightclick, QStringLiteral("onrightclick"), text, kEvent);
}

// The runtime's task is returned as it is, without being awaited here, so the result reaches the
// caller unchanged. The seven methods below do the same with their own strings.
QCoro::Task<bool> GestureModel::onClick() {
    return WidgetRuntime::runEvent(*this, m_onclick);
}

QCoro::Task<bool> GestureModel::onDoubleTap() {
    return WidgetRuntime::runEvent(*this, m_ondoubletap);
}

QCoro::Task<bool> GestureModel::onLongPress() {
    return WidgetRuntime::runEvent(*this, m_onlongpress);
}

QCoro::Task<bool> GestureModel::onRightClick() {
    return WidgetRuntime::runEvent(*this, m_onrightclick);
}

QCoro::Task<bool> GestureModel::onSwipeLeft() {
    return WidgetRuntime::runEvent(*this, m_onswipeleft);
}

QCoro::Task<bool> GestureModel::onSwipeRight() {
    return WidgetRuntime::runEvent(*this, m_onswiperight);
}

QCoro::Task<bool> GestureModel::onSwipeUp() {
    return WidgetRuntime::runEvent(*this, m_onswipeup);
}

QCoro::Task<bool> GestureModel::onSwipeDown() {
    return WidgetRuntime::runEvent(*this, m_onswipedown);
}

} // namespace vyn
