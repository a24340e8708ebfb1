#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace vyn {

class StringObservable;

/// A zone that accepts the drag elements whose ids it lists and runs an event string when one is
/// dropped on it. The list is read once, from the attribute alone, split at every comma as written.
class DroppableModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~DroppableModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The accepted ids, or none (nothing is accepted).
    const std::optional<QStringList>& accept() const { return m_accept; }
    void setOndrop(const std::optional<QString>& text);

    /// Whether a drag element with `id` may be dropped here (ids compared exactly).
    bool willAccept(const QString& id) const;
    /// Runs "ondrop"; true without one. It is told nothing of the dropped element.
    QCoro::Task<bool> onDrop();

private:
    std::optional<QStringList> m_accept;
    std::shared_ptr<StringObservable> m_ondrop;
};

} // namespace vyn
