#pragma once

#include "widgets/viewable/viewable_widget_model.h"

namespace vyn {

class ColorObservable;

/// A drawn model with up to four colours (a background, or the stops of a gradient) and an opacity.
class DecoratedWidgetModel : public ViewableWidgetModel {
public:
    using ViewableWidgetModel::ViewableWidgetModel;
    ~DecoratedWidgetModel() override;

    void deserialize(const XmlElement& element) override;
    bool makeOnLookup(QStringView property) override;

    /// The colours as colour values (see `Color`), or none.
    virtual Value color() const;
    Value color2() const;
    Value color3() const;
    Value color4() const;
    std::optional<double> opacity() const;

    void setColor(const Value& value);
    void setColor2(const Value& value);
    void setColor3(const Value& value);
    void setColor4(const Value& value);
    void setOpacity(const Value& value);
    /// One expression goes whole to `color`; any other text is split at commas into `color` to `color4`
    /// (pieces trimmed, further pieces ignored). Only a text is taken.
    void setColorList(const Value& value);

protected:
    /// Reads color and opacity (after the drawn model's attributes).
    void readDecoration(const XmlElement& element);

private:
    // The further colours and the opacity: most drawn models have one colour at most.
    struct Extra;

    std::shared_ptr<ColorObservable> m_color;
    ModelPart<Extra> m_extra;
};

} // namespace vyn
