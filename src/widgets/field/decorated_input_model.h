#pragma once

#include "widgets/field/form_field_model.h"

namespace vyn {

class ColorObservable;
class DoubleObservable;
class IconObservable;

/// The base of the text-like fields (input, select, typeahead, date picker): a hint, a border with its
/// colour, width and radius, a dense layout, text colour and size, a leading icon, a label, a width of
/// 200 unless a number is given, and margins of 4 (0 when dense) unless the element sets them.
class DecoratedInputModel : public FormFieldModel {
public:
    using FormFieldModel::FormFieldModel;
    ~DecoratedInputModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> hint() const;
    void setHint(const Value& value);
    /// Lower-cased; "all" while unset.
    QString border() const;
    void setBorder(const Value& value);
    Value bordercolor() const;
    void setBordercolor(const Value& value);
    /// 1 while unset.
    double borderwidth() const;
    void setBorderwidth(const Value& value);
    /// 5 while unset.
    double radius() const;
    void setRadius(const Value& value);
    bool dense() const;
    void setDense(const Value& value);
    Value textcolor() const;
    void setTextcolor(const Value& value);
    std::optional<QString> weight() const;
    void setWeight(const Value& value);
    std::optional<QString> style() const;
    void setStyle(const Value& value);
    Value icon() const;
    void setIcon(const Value& value);
    std::optional<QString> label() const;
    void setLabel(const Value& value);
    /// 14 while unset.
    double size() const;
    void setSize(const Value& value);
    bool expand() const;
    void setExpand(const Value& value);

    /// The number given, else 200; none for an expanding field without a number, which fills the
    /// width it is given.
    std::optional<double> width() const override;
    std::optional<double> marginTop() const override;
    std::optional<double> marginRight() const override;
    std::optional<double> marginBottom() const override;
    std::optional<double> marginLeft() const override;

    /// The fill colour.
    quint32 setFieldColor(const ThemeRoles& theme);
    /// The colour of the hint and the label for `color` (none: the theme's).
    quint32 setErrorHintColor(const ThemeRoles& theme, std::optional<quint32> color = std::nullopt);

private:
    std::optional<double> margin(std::optional<double> own) const;

    std::shared_ptr<StringObservable> m_hint;
    std::shared_ptr<StringObservable> m_border;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
    std::shared_ptr<DoubleObservable> m_radius;
    std::shared_ptr<BooleanObservable> m_dense;
    std::shared_ptr<ColorObservable> m_textcolor;
    std::shared_ptr<StringObservable> m_weight;
    std::shared_ptr<StringObservable> m_style;
    std::shared_ptr<IconObservable> m_icon;
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<BooleanObservable> m_expand;
};

} // namespace vyn
