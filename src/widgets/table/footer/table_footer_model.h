#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class ColorObservable;
class DoubleObservable;

/// The footer of a table (element TF or TABLEFOOTER): holds the colour of the paging strip's border.
class TableFooterModel final : public DecoratedWidgetModel {
public:
    TableFooterModel(WidgetModel* parent, const QString& id);
    ~TableFooterModel() override;

    /// The footer of `element`, or null after logging the failure under "tableFooter.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// Own, else the table's.
    Value bordercolor() const;
    std::optional<double> borderwidth() const;

private:
    TableFooterModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope);

    std::shared_ptr<Scope> m_ownScope;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
};

} // namespace vyn
