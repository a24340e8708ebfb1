/*
 * Builds an event that holds its sender weakly, and looks up its optional parameters by key.
 */
#include "event/event.h"

namespace vyn {

Event::Event(EventTypes type, std::optional<Parameters> parameters, WidgetModel* model)
    : m_type(type)
    , m_parameters(std::move(parameters)) {
    // While no shared_ptr owns the model, as during its construction, this stays empty and model()
    // returns null.
    if (model)
        m_model = model->weak_from_this();
}

std::optional<QString> Event::parameter(const QString& key) const {
    if (!m_parameters)
        return std::nullopt;
    const auto it = m_parameters->constFind(key);
    return it == m_parameters->constEnd() ? std::nullopt : *it;
}

} // namespace vyn
