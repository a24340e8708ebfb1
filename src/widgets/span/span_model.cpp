/*
 * Gathers the child texts of a span while it is read and hands out those still in use, in child
 * order. It holds them weakly, so the list keeps no text alive.
 */
#include "widgets/span/span_model.h"

#include "widgets/text/text_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

SpanModel::SpanModel(WidgetModel* parent, const QString& id)
    : StyledTextModel(parent, id) {}

SpanModel::~SpanModel() = default;

WidgetModel::Ptr SpanModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SpanModel>(QStringLiteral("text.Model"), parent, element);
}

void SpanModel::deserialize(const XmlElement& element) {
    StyledTextModel::deserialize(element);
    readTextStyle(element);
    // Emptied first, so reading the element again does not list a text twice.
    m_texts.clear();
    for (WidgetModel* child : findChildrenOfExactType(typeid(TextModel)))
        m_texts.push_back(std::static_pointer_cast<TextModel>(child->shared_from_this()));
}

std::vector<std::shared_ptr<TextModel>> SpanModel::texts() const {
    std::vector<std::shared_ptr<TextModel>> alive;
    for (const std::weak_ptr<TextModel>& text : m_texts) {
        // The lock fails for a destroyed text; the second check drops one that is disposed but
        // still held elsewhere.
        if (auto model = text.lock(); model && !model->isDisposed())
            alive.push_back(std::move(model));
    }
    return alive;
}

std::optional<QString> SpanModel::halign() const {
    return StyledTextModel::halign().value_or(QStringLiteral("start"));
}

} // namespace vyn
