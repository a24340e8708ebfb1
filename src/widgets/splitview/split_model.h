#pragma once

#include "widgets/box/box_model.h"

#include <optional>

namespace vyn {

class ColorObservable;
class DoubleObservable;

/// What a split model asks of the view that draws it: the children its box draws.
class ISplitPanes {
public:
    virtual ~ISplitPanes() = default;
    /// The first pane, the divider and the second pane, with the panes' shares set.
    virtual std::vector<ViewableWidgetModel*> inflate() = 0;
};

/// The element SPLITVIEW: two panes side by side, or one above the other ("direction" "vertical"),
/// with a divider between them that the user drags. The first pane's share of the whole extent is the
/// bindable "ratio" (0.25 by default, used clamped to 0..1), written back by the drag. Its first two
/// box children are the panes; children that are not boxes are never drawn.
class SplitModel : public BoxModel {
public:
    SplitModel(WidgetModel* parent, const QString& id, bool vertical);
    ~SplitModel() override;

    /// The model of a SPLITVIEW element, or null after logging the failure under "form.Model".
    static std::shared_ptr<SplitModel> fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    bool vertical() const { return m_vertical; }
    /// "column" for stacked panes, "row" for panes side by side.
    std::optional<QString> layout() const override;

    double ratio() const;
    /// The divider's colour, or none (the theme's).
    Value dividerColor() const;
    /// The divider's thickness: its value or the user agent's default, an odd value made even.
    double dividerWidth() const;
    Value dividerHandleColor() const;
    void setRatio(const Value& value);
    void setDividerColor(const Value& value);
    void setDividerWidth(const Value& value);
    void setDividerHandleColor(const Value& value);

    /// The children the box draws: what the listening split view makes of them, none without one.
    std::vector<ViewableWidgetModel*> inflate() override;

    /// The first pane's flex units of 1000 for a ratio (clamped to 0..1, rounded up).
    static int firstPaneFlex(double ratio);
    /// The ratio after the divider moved by `movement` in an extent (an infinite extent counts as 0);
    /// none when the extent is not above 0.
    static std::optional<double> draggedRatio(double ratio, double extent, double movement);
    /// The thickness for a given value and user agent: 6 for "desktop" or no agent, else 12; a value
    /// that is not a multiple of 2 gets 1 added.
    static double dividerWidthFor(std::optional<double> given, const std::optional<QString>& useragent);

private:
    bool m_vertical;
    std::vector<WidgetModel::Ptr> m_notDrawn;
    std::shared_ptr<DoubleObservable> m_ratio;
    std::shared_ptr<ColorObservable> m_dividerColor;
    std::shared_ptr<DoubleObservable> m_dividerWidth;
    std::shared_ptr<ColorObservable> m_dividerHandleColor;
};

/// The divider between the panes: a box of its own size that takes no share of the extent.
class SplitDividerModel : public BoxModel {
public:
    explicit SplitDividerModel(SplitModel* split);
    SplitModel* split() const { return m_split; }

private:
    SplitModel* m_split;
};

/// Registers the SPLITVIEW element with the element factory.
void registerSplitElement();

} // namespace vyn
