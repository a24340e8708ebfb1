#pragma once

#include "event/event_types.h"
#include "widgets/widget/event_manager_interface.h"
#include "widgets/widget/widget_model.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class EventManager;

/// One request sent between models that do not know each other: built by the sender, broadcast to
/// the nearest event manager, read by the listeners of its kind.
class Event {
public:
    /// Every value is a text or none.
    using Parameters = QMap<QString, std::optional<QString>>;

    explicit Event(EventTypes type, std::optional<Parameters> parameters = std::nullopt,
                   WidgetModel* model = nullptr);

    EventTypes type() const { return m_type; }
    const std::optional<Parameters>& parameters() const { return m_parameters; }
    /// The value under `key`; none when absent, none, or the event has no parameters.
    std::optional<QString> parameter(const QString& key) const;
    /// The model that raised the event; null when none was given or it is gone.
    WidgetModel::Ptr model() const { return m_model.lock(); }

    bool handled() const { return m_handled; }
    /// Marks the event handled whatever the value: once handled it stays so.
    void setHandled(bool = true) { m_handled = true; }

    /// The managers the event has been delivered to, in order.
    const std::vector<const EventManager*>& managers() const { return m_managers; }

private:
    friend class EventManager;

    EventTypes m_type;
    std::optional<Parameters> m_parameters;
    std::weak_ptr<WidgetModel> m_model;
    bool m_handled = false;
    std::vector<const EventManager*> m_managers;
};

} // namespace vyn
