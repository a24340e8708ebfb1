#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class ColorObservable;
class StringObservable;

/// The simple tooltip: its children are drawn in its place, and the pointer resting on them or a long
/// press shows a short text in a rounded box, through the toolkit's standard tooltip.
class LabelTooltipModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~LabelTooltipModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The tooltip text, or none.
    std::optional<QString> label() const;
    /// A colour value, or none (the theme's surface variant).
    Value backgroundcolor() const;
    void setLabel(const std::optional<QString>& text);
    void setBackgroundcolor(const Value& value);

private:
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<ColorObservable> m_backgroundcolor;
};

} // namespace vyn
