#pragma once

#include "widgets/widget/widget_model.h"

#include <optional>

namespace vyn {

class StringObservable;

/// One entry of a popover's menu: its label and the event string a choice of it runs; made from an
/// item element, or from the popover's item template for one data row (its `data`).
class PopoverItemModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
    ~PopoverItemModel() override;

    /// The item of `element`, with `row` as its data; null after a failure, which leaves no trace.
    static std::shared_ptr<PopoverItemModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                     const std::optional<Value>& row = std::nullopt);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// An empty text without one.
    QString label() const;
    const std::shared_ptr<StringObservable>& onclick() const { return m_onclick; }
    void setLabel(const std::optional<QString>& text);
    void setOnclick(const std::optional<QString>& text);

private:
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<Scope> m_ownScope;
};

} // namespace vyn
