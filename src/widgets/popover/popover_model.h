#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/widget/model_listener.h"

#include <QCoroTask>

namespace vyn {

class IconObservable;
class Observable;
class PopoverItemModel;
class StringObservable;

/// A small menu button: an icon with an optional caption under it that opens a menu of text entries;
/// choosing one runs its event string. The entries are the item elements written in the template, or,
/// with a data source, one per row built from the first item element as a template.
class PopoverModel : public DecoratedWidgetModel, public IModelListener {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~PopoverModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    std::optional<QString> label() const;
    /// The icon value, or none (the view then shows "more_vert").
    Value icon() const;
    void setLabel(const Value& value);
    void setIcon(const Value& value);

    const std::vector<std::shared_ptr<PopoverItemModel>>& items() const { return m_items; }
    /// The item template of a popover fed by a data source (null otherwise).
    const XmlElement& prototype() const { return m_prototype; }

    /// Replaces the entries by one per row.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// Runs a chosen entry's event string.
    QCoro::Task<bool> onClick(std::shared_ptr<Observable> eventString);

    // IModelListener: a change that reaches the popover rebuilds its view.
    void onModelChange(const QString& property, const Value& value) override;

private:
    void disposeItems();

    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<IconObservable> m_icon;
    std::vector<std::shared_ptr<PopoverItemModel>> m_items;
    XmlElement m_prototype;
};

} // namespace vyn
