#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/text/text_style.h"

#include <QString>

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class StringObservable;

/// The typography attributes that the text and the span elements share: shadow, font, weight, bold and
/// italic, decoration, spacing, line height, overflow, theme style, raw and selectable. Each attribute
/// has its observable, made in the model's scope on its first value and listened to by
/// `onPropertyChange`.
class StyledTextModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~StyledTextModel() override;

    // Shadow.
    /// The "shadowcolor" as ARGB, or none (the view then takes the theme's colour).
    std::optional<quint32> shadowColor() const;
    /// The blur radius of the shadow; 0 when unset.
    double elevation() const;
    double shadowX() const;
    double shadowY() const;

    /// The "font" attribute as written, or none.
    std::optional<QString> fontAttribute() const;
    /// The "weight" number, or none.
    std::optional<double> weight() const;
    bool bold() const;
    bool italic() const;
    std::optional<QString> theme() const;
    std::optional<QString> decoration() const;
    std::optional<quint32> decorationColor() const;
    std::optional<QString> decorationStyle() const;
    std::optional<double> decorationWeight() const;
    std::optional<double> wordSpace() const;
    /// 0 when unset.
    double letterSpace() const;
    std::optional<double> lineHeight() const;
    std::optional<QString> overflow() const;
    std::optional<QString> style() const;
    bool raw() const;
    bool selectable() const;

    void setShadowColor(const Value& value);
    void setElevation(const Value& value);
    void setShadowX(const Value& value);
    void setShadowY(const Value& value);
    void setFont(const Value& value);
    void setWeight(const Value& value);
    void setBold(const Value& value);
    void setItalic(const Value& value);
    void setTheme(const Value& value);
    void setDecoration(const Value& value);
    void setDecorationColor(const Value& value);
    void setDecorationStyle(const Value& value);
    void setDecorationWeight(const Value& value);
    void setWordSpace(const Value& value);
    void setLetterSpace(const Value& value);
    void setLineHeight(const Value& value);
    void setOverflow(const Value& value);
    void setStyle(const Value& value);
    void setRaw(const Value& value);
    void setSelectable(const Value& value);

    /// The shadow these attributes describe (see `TextStyles::shadow`), `fallback` being the theme
    /// colour for a missing "shadowcolor".
    std::optional<TextShadow> shadow(quint32 fallback, bool anyNonZero = false) const;

protected:
    /// Reads the attributes above, in their table order, from `element`.
    void readTextStyle(const XmlElement& element);

private:
    std::shared_ptr<ColorObservable> m_shadowColor;
    std::shared_ptr<DoubleObservable> m_elevation;
    std::shared_ptr<DoubleObservable> m_shadowX;
    std::shared_ptr<DoubleObservable> m_shadowY;
    std::shared_ptr<StringObservable> m_font;
    std::shared_ptr<DoubleObservable> m_weight;
    std::shared_ptr<BooleanObservable> m_bold;
    std::shared_ptr<BooleanObservable> m_italic;
    std::shared_ptr<StringObservable> m_theme;
    std::shared_ptr<StringObservable> m_decoration;
    std::shared_ptr<ColorObservable> m_decorationColor;
    std::shared_ptr<StringObservable> m_decorationStyle;
    std::shared_ptr<DoubleObservable> m_decorationWeight;
    std::shared_ptr<DoubleObservable> m_wordSpace;
    std::shared_ptr<DoubleObservable> m_letterSpace;
    std::shared_ptr<DoubleObservable> m_lineHeight;
    std::shared_ptr<StringObservable> m_overflow;
    std::shared_ptr<StringObservable> m_style;
    std::shared_ptr<BooleanObservable> m_raw;
    std::shared_ptr<BooleanObservable> m_selectable;
};

/// Typed reads of attribute observables: the value when it is of the kind, else none.
namespace text_attr {
std::optional<double> real(const std::shared_ptr<DoubleObservable>& slot);
std::optional<bool> boolean(const std::shared_ptr<BooleanObservable>& slot);
std::optional<QString> text(const std::shared_ptr<StringObservable>& slot);
std::optional<quint32> color(const std::shared_ptr<ColorObservable>& slot);
} // namespace text_attr

} // namespace vyn
