#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class ColorObservable;

/// The trail of open pages as a horizontal, scrollable bar of short names separated by slashes, oldest
/// first: a tap on a name goes back to that page, a tap on the last one reloads it. The element's id is
/// not read: the model always has a generated one.
class BreadcrumbModel : public DecoratedWidgetModel {
public:
    static constexpr double kDefaultHeight = 25;

    explicit BreadcrumbModel(WidgetModel* parent);
    ~BreadcrumbModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The bar's colour, or none (transparent).
    Value backgroundcolor() const;
    void setBackgroundcolor(const Value& value);

private:
    std::shared_ptr<ColorObservable> m_backgroundcolor;
};

} // namespace vyn
