#pragma once

#include "layout/box_constraints.h"
#include "layout/constraints.h"
#include "layout/layout_model.h"
#include "widgets/widget/widget_model.h"

#include <memory>
#include <optional>

namespace vyn {

class DoubleObservable;
class IntegerObservable;
class StringObservable;

/// What markup says about an element's size: a fixed or percentage width and height, fixed or
/// percentage minimum and maximum, a flex weight and fit; and the constraints its view received at its
/// last layout. Percentages are resolved against a reference length that the caller gives.
class ConstraintModel : public WidgetModel, public ILayoutModel {
public:
    explicit ConstraintModel(WidgetModel* parent, const QString& id = {}, std::shared_ptr<Scope> scope = {});
    ~ConstraintModel() override;

    /// Reads width, height, minwidth, maxwidth, minheight and maxheight after the base attributes.
    void deserialize(const XmlElement& element) override;
    bool makeOnLookup(QStringView property) override;

    // Fixed sizes (a subclass may answer its own; every operation here reads them through these).
    virtual std::optional<double> width() const;
    virtual std::optional<double> height() const;
    /// A number (clamped into the fixed minimum and maximum, never below 0) or a percentage such as
    /// "50%"; none clears both.
    void setWidth(const Value& value);
    void setHeight(const Value& value);
    std::optional<double> widthPercentage() const { return m_widthPercentage; }
    std::optional<double> heightPercentage() const { return m_heightPercentage; }

    /// The fixed values of the observables (percentages are not resolved here).
    std::optional<double> minWidth() const;
    std::optional<double> maxWidth() const;
    std::optional<double> minHeight() const;
    std::optional<double> maxHeight() const;
    /// A number or a percentage; none changes nothing.
    void setMinWidth(const Value& value);
    void setMaxWidth(const Value& value);
    void setMinHeight(const Value& value);
    void setMaxHeight(const Value& value);
    std::optional<double> minWidthPercentage() const;
    std::optional<double> maxWidthPercentage() const;
    std::optional<double> minHeightPercentage() const;
    std::optional<double> maxHeightPercentage() const;

    std::optional<qint64> flex() const;
    void setFlexValue(const Value& value);
    /// Sets the weight without notifying (the split view sets its panes' weights so).
    void setFlex(qint64 flex);
    std::optional<QString> flexfit() const;
    void setFlexfit(const Value& value);

    // ILayoutModel.
    bool visible() const override { return true; }
    bool hasBoundedWidth() const override;
    bool hasBoundedHeight() const override;
    std::optional<double> getWidth(double reference) const override;
    std::optional<double> getHeight(double reference) const override;
    std::optional<double> getMinWidth(std::optional<double> reference) const override;
    std::optional<double> getMaxWidth(std::optional<double> reference) const override;
    std::optional<double> getMinHeight(std::optional<double> reference) const override;
    std::optional<double> getMaxHeight(std::optional<double> reference) const override;
    std::optional<int> flexWidth() const override { return std::nullopt; }
    std::optional<int> flexHeight() const override { return std::nullopt; }
    /// "loose" or "tight" (trimmed, any case); anything else is none, which flex layouts read as tight.
    std::optional<FlexFit> flexFit() const override;

    /// The model's fixed sizes (percentages left out).
    Constraints constraints() const;
    /// `constraints` with the screen size as maximum where no size or maximum is given.
    Constraints tightestOrDefault() const;
    /// `tightestOrDefault`, where a screen size not yet known (0) bounds nothing.
    Constraints tightestOrKnownScreen() const;

    const Constraints& layoutConstraints() const { return m_layoutConstraints; }
    /// Records the constraints the view received at its layout (infinities kept).
    void setLayoutConstraints(const BoxConstraints& constraints);

    /// The largest width the view may take: its last layout's finite maximum, else its width, else its
    /// maximum width, else the parent's, else 0.
    double myMaxWidth() const;
    double myMaxHeight() const;
    /// `myMaxWidth` with an infinite result replaced by the screen width.
    double myMaxWidthOrDefault() const;
    double myMaxHeightOrDefault() const;
    /// The width a percentage size of the model itself is taken of. Computed only: the screen width it
    /// may fall back to is never written into the model, so a window that grows is not capped.
    double myMaxWidthForPercentage() const;
    double calculatedMaxHeightForPercentage() const;

    /// SYSTEM.screenwidth and SYSTEM.screenheight as reals (0 while unknown).
    static double screenWidth();
    static double screenHeight();

protected:
    /// Reads the six size attributes into their setters.
    void readSizes(const XmlElement& element);

private:
    enum class Dimension { width, height };
    static QString sizeProperty(Dimension dimension);
    /// The spec of a size: its setter puts every value through `sizeHook`.
    AttributeSpec sizeSpec(Dimension dimension);
    void setSize(Dimension dimension, const Value& value);
    Value sizeHook(Dimension dimension, const Value& value);
    void setLimit(std::shared_ptr<DoubleObservable>& slot, std::optional<double>& percentage,
                  const QString& property, const Value& value);
    static std::optional<double> limitOf(const std::shared_ptr<DoubleObservable>& slot,
                                         const std::optional<double>& percentage,
                                         std::optional<double> reference);
    static std::optional<double> resolve(bool bounded, std::optional<double> fixed,
                                         std::optional<double> percentage, double reference,
                                         std::optional<double> min, std::optional<double> max);
    static std::optional<double> valueOf(const std::shared_ptr<DoubleObservable>& slot);

    Constraints m_layoutConstraints;
    std::optional<double> m_widthPercentage;
    std::shared_ptr<DoubleObservable> m_width;
    std::optional<double> m_heightPercentage;
    std::shared_ptr<DoubleObservable> m_height;
    std::shared_ptr<IntegerObservable> m_flex;
    // The limits and the flex fit: most models have none of them.
    struct Extra;
    ModelPart<Extra> m_extra;
    bool m_quietHook = false;
};

} // namespace vyn
