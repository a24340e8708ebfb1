#pragma once

#include "layout/geometry.h"
#include "widgets/box/widget_alignment.h"
#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class StringObservable;

/// The general layout container: lays its drawn children out as a column, a row, a wrap or a stack,
/// may grow to the space its parent allows, and decorates itself (gradient, border, radii, shadow,
/// blur). The base of every other container.
class BoxModel : public DecoratedWidgetModel {
public:
    explicit BoxModel(WidgetModel* parent, const QString& id = {}, bool expandDefault = true,
                      std::shared_ptr<Scope> scope = {});
    ~BoxModel() override;

    /// The model of `element`, or null after logging the failure under "box.Model".
    static std::shared_ptr<BoxModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                             bool expandDefault = true);

    void deserialize(const XmlElement& element) override;
    bool makeOnLookup(QStringView property) override;

    bool expandDefault() const { return m_expandDefault; }

    // Getters (defaults where unset).
    virtual bool expand() const;
    /// Trimmed and lower-cased, or none.
    virtual std::optional<QString> layout() const;
    std::optional<bool> center() const;
    bool wrap() const;
    bool blur() const;
    /// Lower-cased; "top" when unset.
    QString start() const;
    /// Lower-cased; "bottom" when unset.
    QString end() const;
    /// Lower-cased comma list, or none.
    virtual std::optional<QString> radius() const;
    /// A colour value, or none (the view then uses the theme).
    virtual Value bordercolor() const;
    /// 1 when `border` is not "none", else 0, while unset.
    double borderwidth() const;
    /// Lower-cased; "none" when unset.
    virtual QString border() const;
    /// Black at 66/255 alpha while unset.
    Value shadowcolor() const;
    /// None: no shadow.
    virtual std::optional<double> elevation() const;
    double shadowx() const;
    double shadowy() const;

    // Setters (the attribute rule: set when the observable exists, else create from a value).
    virtual void setExpand(const Value& value);
    virtual void setLayout(const Value& value);
    void setCenter(const Value& value);
    void setWrap(const Value& value);
    void setBlur(const Value& value);
    void setStart(const Value& value);
    void setEnd(const Value& value);
    void setRadius(const Value& value);
    virtual void setBordercolor(const Value& value);
    void setBorderwidth(const Value& value);
    void setBorder(const Value& value);
    void setShadowcolor(const Value& value);
    void setElevation(const Value& value);
    void setShadowx(const Value& value);
    void setShadowy(const Value& value);

    /// How the children are laid out; a plain box without a known layout word is a column.
    virtual LayoutType layoutType() const;
    /// "col"/"column", "row", "stack" (trimmed, any case), else `defaultLayout`.
    static LayoutType getLayoutType(const std::optional<QString>& text,
                                    LayoutType defaultLayout = LayoutType::none);
    /// The alignments a view of this box uses.
    WidgetAlignment widgetAlignment() const;

    bool expandHorizontally() const override;
    bool expandVertically() const override;

    double radiusTopRight() const;
    double radiusBottomRight() const;
    double radiusBottomLeft() const;
    double radiusTopLeft() const;
    BorderRadius borderRadius() const;

    /// The drawn children whose views are made, in document order, windows left out.
    std::vector<ViewableWidgetModel*> inflate() override;

protected:
    /// The height, else the maximum height, else the minimum height (percentages left out), else
    /// `fallback`: how high a bar drawn at the page's full width (header, footer) is.
    double barHeight(double fallback) const;

private:
    double radiusAt(int index) const;

    bool m_expandDefault = true;
    // Centring, wrapping, blur, start and end, the border's width and the shadow: most boxes have none
    // of them.
    struct Extra;

    std::shared_ptr<BooleanObservable> m_expand;
    std::shared_ptr<StringObservable> m_layout;
    std::shared_ptr<StringObservable> m_radius;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<StringObservable> m_border;
    ModelPart<Extra> m_extra;
};

} // namespace vyn
