/*
 * Builds the model of a draggable element and holds its two event strings. The ondrag string is
 * run from here, while ondrop is only stored and handed out through its getter.
 */
#include "widgets/draggable/draggable_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

DraggableModel::~DraggableModel() = default;

WidgetModel::Ptr DraggableModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(
        QStringLiteral("draggable.Model"),
        [&]() -> Ptr {
            // The shared pointer owns the model before deserialize runs, so an exception there
            // drops this reference during unwinding.
            auto model = std::make_shared<DraggableModel>(parent, ElementFactory::elementId(element));
            model->deserialize(element);
            return model;
        },
        true);
}

void DraggableModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // A missing attribute gives an empty optional, which is passed on to the setter as it is.
    setOndrag(Xml::get(node, QStringLiteral("ondrag")));
    setOndrop(Xml::get(node, QStringLiteral("ondrop")));
}

void DraggableModel::setOndrag(const std::optional<QString>& text) {
    setAttribute(m_ondrag, QStringLiteral("ondrag"), text, {.lazy = true});
}

void DraggableModel::setOndrop(const std::optional<QString>& text) {
    setAttribute(m_ondrop, QStringLiteral("ondrop"), text, {.lazy = true});
}

QCoro::Task<bool> DraggableModel::onDrag() {
    return WidgetRuntime::runEvent(*this, m_ondrag);
}

} // namespace vyn
