#pragma once

#include "layout/geometry.h"
#include "widgets/constraints/constraint_model.h"

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class StringObservable;

/// Marks the animation models (the animation element and its transitions): a drawn model takes such
/// children out of its children and its view is wrapped by them, the first outermost.
class IAnimationModel {
public:
    virtual ~IAnimationModel() = default;
};

/// What a visibility detector reports about a view: the visible share of its area (0 to 1), its size
/// and its visible bounds in its own coordinates.
struct VisibilityReport {
    double visibleFraction = 0;
    Size size;
    Rect visibleBounds;
};

/// Everything drawn: visibility, enablement, alignment words, margins and padding, the onscreen and
/// offscreen events with the visible share, the measured geometry of the view, and the overlay tooltip
/// and animations that wrap the view.
class ViewableWidgetModel : public ConstraintModel {
public:
    using ConstraintModel::ConstraintModel;
    ~ViewableWidgetModel() override;

    void deserialize(const XmlElement& element) override;
    bool makeOnLookup(QStringView property) override;
    /// Takes the tooltip and the animations out of the children: they wrap the view.
    void childrenBuilt() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    void dispose() override;

    // Overridable getters (the views and the operations here read them through these).
    bool visible() const override;
    virtual bool enabled() const;
    virtual std::optional<QString> halign() const;
    virtual std::optional<QString> valign() const;
    virtual std::optional<double> marginTop() const;
    virtual std::optional<double> marginRight() const;
    virtual std::optional<double> marginBottom() const;
    virtual std::optional<double> marginLeft() const;
    std::optional<double> paddingTop() const;
    std::optional<double> paddingRight() const;
    std::optional<double> paddingBottom() const;
    std::optional<double> paddingLeft() const;
    /// The four margins with a side without value (or below 0) as 0.
    EdgeInsets marginInsets() const;
    EdgeInsets paddingInsets() const;

    void setVisible(const Value& value);
    void setEnabled(const Value& value);
    void setHalign(const Value& value);
    void setValign(const Value& value);
    void setMarginTop(const Value& value);
    void setMarginRight(const Value& value);
    void setMarginBottom(const Value& value);
    void setMarginLeft(const Value& value);
    void setPaddingTop(const Value& value);
    void setPaddingRight(const Value& value);
    void setPaddingBottom(const Value& value);
    void setPaddingLeft(const Value& value);
    /// A size list: one value for every side; two: top and bottom, right and left; three: top, right
    /// and left, bottom; four: top, right, bottom, left. Only a text is taken.
    void setMargins(const Value& value);
    void setPadding(const Value& value);

    std::optional<QString> onscreen() const;
    std::optional<QString> offscreen() const;
    void setOnscreen(const Value& value);
    void setOffscreen(const Value& value);
    std::optional<double> visibleArea() const;
    std::optional<double> visibleHeight() const;
    std::optional<double> visibleWidth() const;
    /// Whether the view gets a visibility detector (decided once, when the model is read).
    bool tracksVisibility() const { return m_tracksVisibility; }
    /// The detector's report: updates the visible shares and runs onscreen or offscreen.
    void onVisibilityChanged(const VisibilityReport& report);

    std::optional<double> viewWidth() const { return m_viewWidth; }
    std::optional<double> viewHeight() const { return m_viewHeight; }
    std::optional<double> viewX() const { return m_viewX; }
    std::optional<double> viewY() const { return m_viewY; }
    /// The view's size and global top-left after a frame in which it was laid out; bound geometry values
    /// follow when it changed.
    void setViewGeometry(const Rect& geometry);

    /// The overlay tooltip taken from the children, or null.
    const WidgetModel::Ptr& tooltip() const;
    /// The animation children in document order (empty when there are none).
    const std::vector<WidgetModel::Ptr>& animations() const;

    /// The children that are drawn models, in order.
    std::vector<ViewableWidgetModel*> viewableChildren() const;
    /// The drawn children whose views are made in place, in order (in-page windows are left out).
    virtual std::vector<ViewableWidgetModel*> inflate();

    // ILayoutModel.
    std::optional<int> flexWidth() const override;
    std::optional<int> flexHeight() const override;

protected:
    /// Reads the common attributes after the sizes (the second reading of the sizes included).
    void readViewableAttributes(const XmlElement& element);

private:
    void setViewValue(const std::shared_ptr<DoubleObservable>& slot, std::optional<double>& field,
                      double value);
    void setShare(std::shared_ptr<DoubleObservable>& slot, const QString& property, double value);
    void createShares();
    void runEvent(const std::shared_ptr<StringObservable>& eventString);
    void setSizeList(const Value& value, void (ViewableWidgetModel::*top)(const Value&),
                     void (ViewableWidgetModel::*right)(const Value&),
                     void (ViewableWidgetModel::*bottom)(const Value&),
                     void (ViewableWidgetModel::*left)(const Value&));

    // The tooltip, the animations, the bound view geometry, the visibility events and shares and the
    // margins: most drawn models have none of them.
    struct Extra;

    ModelPart<Extra> m_extra;
    std::optional<double> m_viewWidth;
    std::optional<double> m_viewHeight;
    std::optional<double> m_viewX;
    std::optional<double> m_viewY;
    std::shared_ptr<StringObservable> m_halign;
    std::shared_ptr<StringObservable> m_valign;
    bool m_tracksVisibility = false;
    std::shared_ptr<DoubleObservable> m_paddingTop;
    std::shared_ptr<DoubleObservable> m_paddingRight;
    std::shared_ptr<DoubleObservable> m_paddingBottom;
    std::shared_ptr<DoubleObservable> m_paddingLeft;
    std::shared_ptr<BooleanObservable> m_visible;
    std::shared_ptr<BooleanObservable> m_enabled;
};

} // namespace vyn
