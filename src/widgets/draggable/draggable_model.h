#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <QCoroTask>

namespace vyn {

class StringObservable;

/// Makes its children draggable onto drop elements. What travels is this model; a drop marks it busy
/// while the drop element's event string runs.
class DraggableModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~DraggableModel() override;

    /// The model of `element`, or null after a failure, which leaves no trace.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    const std::shared_ptr<StringObservable>& ondrop() const { return m_ondrop; }
    void setOndrag(const std::optional<QString>& text);
    void setOndrop(const std::optional<QString>& text);

    /// Runs "ondrag" when a drag of the element starts; true without one.
    QCoro::Task<bool> onDrag();

private:
    std::shared_ptr<StringObservable> m_ondrag;
    std::shared_ptr<StringObservable> m_ondrop;
};

} // namespace vyn
