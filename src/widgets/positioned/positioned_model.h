#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

/// Where a positioned element sits in the stack that holds it.
struct StackPlacement {
    std::optional<double> left;
    std::optional<double> top;
    std::optional<double> right;
    std::optional<double> bottom;

    /// With no distance the stack places the child by its alignment.
    bool isPositioned() const { return left || top || right || bottom; }
};

/// Places its children at distances from the edges of an enclosing stack, or at an offset from the
/// stack's centre; its depth (1 when unset) orders it among the stack's children.
class PositionedModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~PositionedModel() override;
    static std::shared_ptr<PositionedModel> fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;

    std::optional<double> left() const;
    std::optional<double> right() const;
    std::optional<double> top() const;
    std::optional<double> bottom() const;
    std::optional<double> xoffset() const;
    std::optional<double> yoffset() const;
    /// 1 when unset.
    std::optional<double> depth() const override;

    /// A distance in logical pixels; "50%" is read as 50 (not a share of the stack).
    void setLeft(const Value& value);
    void setRight(const Value& value);
    void setTop(const Value& value);
    void setBottom(const Value& value);
    void setXoffset(const Value& value);
    void setYoffset(const Value& value);
    void setDepth(const std::optional<QString>& text) override;

    /// Whether the parent lays its children out as a stack (a stack, or a box whose layout word is
    /// "stack").
    bool isInStack() const;
    /// Where the view goes in its stack: from the centre by the offsets when both are given, else by the
    /// four distances; none outside a stack.
    std::optional<StackPlacement> stackPlacement() const;

private:
    void setDistance(std::shared_ptr<DoubleObservable>& slot, const QString& property, const Value& value);

    std::shared_ptr<DoubleObservable> m_left;
    std::shared_ptr<DoubleObservable> m_right;
    std::shared_ptr<DoubleObservable> m_top;
    std::shared_ptr<DoubleObservable> m_bottom;
    std::shared_ptr<DoubleObservable> m_xoffset;
    std::shared_ptr<DoubleObservable> m_yoffset;
    std::shared_ptr<DoubleObservable> m_depth;
};

} // namespace vyn
