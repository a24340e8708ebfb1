#pragma once

#include "widgets/widget/widget_model.h"

namespace vyn {

/// One guarded call of a trigger: its `call` event string runs when its `when` reads true. A condition
/// has a generated id and is never deserialised.
class TriggerConditionModel final : public WidgetModel {
public:
    TriggerConditionModel(WidgetModel* parent, const std::optional<QString>& call,
                          const std::optional<QString>& when);

    /// Reads `when` and `call` and builds the condition. Not guarded.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void setWhen(const std::optional<QString>& text);
    void setCall(const std::optional<QString>& text);
    const std::shared_ptr<StringObservable>& when() const { return m_when; }
    const std::shared_ptr<StringObservable>& call() const { return m_call; }

private:
    std::shared_ptr<StringObservable> m_when;
    std::shared_ptr<StringObservable> m_call;
};

} // namespace vyn
