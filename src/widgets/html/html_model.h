#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class StringObservable;

/// The HTML element: a fragment of HTML from its `value`, else from its own text, shown as rich text.
class HtmlModel final : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~HtmlModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    std::optional<QString> value() const;
    void setValue(const Value& value);

private:
    std::shared_ptr<StringObservable> m_value;
};

} // namespace vyn
