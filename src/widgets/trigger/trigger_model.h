#pragma once

#include "widgets/widget/widget_model.h"

namespace vyn {

class TriggerConditionModel;

/// A named list of guarded event strings: running the trigger runs the call of each condition whose
/// `when` is true, in order, or only the first such call when its type is "single".
class TriggerModel final : public WidgetModel {
public:
    TriggerModel(WidgetModel* parent, const QString& id, const std::optional<QString>& type = std::nullopt);

    /// Builds and deserialises a trigger; a missing id is warned about and generated. Not guarded.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;

    const std::optional<QString>& type() const { return m_type; }
    const std::vector<std::shared_ptr<TriggerConditionModel>>& conditions() const { return m_conditions; }

    /// Runs the calls whose conditions hold, each after the previous one has finished; answers true.
    QCoro::Task<bool> trigger();
    /// "trigger" runs the trigger; other names go to the base.
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

private:
    std::optional<QString> m_type;
    std::vector<std::shared_ptr<TriggerConditionModel>> m_conditions;
};

} // namespace vyn
