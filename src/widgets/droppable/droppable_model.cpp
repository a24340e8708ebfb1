/*
 * Reads from its element which ids a drop target accepts and what runs on a drop, then answers
 * both questions for the drag code.
 */
#include "widgets/droppable/droppable_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

DroppableModel::~DroppableModel() = default;

WidgetModel::Ptr DroppableModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<DroppableModel>(QStringLiteral("droppable.Model"), parent, element);
}

void DroppableModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // Not trimmed: "a, b" accepts "a" and " b".
    if (const auto accept = Xml::attribute(node, QStringLiteral("accept")))
        m_accept = accept->split(QLatin1Char(','));
    setOndrop(Xml::get(node, QStringLiteral("ondrop")));
}

void DroppableModel::setOndrop(const std::optional<QString>& text) {
    setAttribute(m_ondrop, QStringLiteral("ondrop"), text, {.lazy = true});
}

// Without an accept list every id is refused. The match is exact and case-sensitive: "A" does not
// pass for "a".
bool DroppableModel::willAccept(const QString& id) const {
    return m_accept && m_accept->contains(id);
}

// Does not check the id itself; willAccept() is a separate call.
QCoro::Task<bool> DroppableModel::onDrop() {
    return WidgetRuntime::runEvent(*this, m_ondrop);
}

} // namespace vyn
