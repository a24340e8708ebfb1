#pragma once

#include "widgets/viewable/viewable_widget_model.h"

#include <QCoroTask>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class IntegerObservable;
class StringObservable;

/// What opens an overlay tooltip.
enum class OpenMethods { tap, longpress, hover, manual };

/// What shows an overlay tooltip's bubble: its host's wrapper view, which listens to the model.
class ITooltipController {
public:
    virtual ~ITooltipController() = default;
    virtual bool isShown() const = 0;
    /// Shows the bubble when the host is on screen; nothing otherwise.
    virtual void showOverlay() = 0;
    virtual void hideOverlay() = 0;
};

/// A floating bubble, with an optional arrow, attached to the element it is a child of (its host); its
/// own children are the bubble's content. It opens on a tap, a long press or the pointer over the host
/// (or through its `open` method) and goes away on the same gesture, after a time-out, on a tap on its
/// barrier, on any navigation, or through `close`.
class TooltipModel : public ViewableWidgetModel {
public:
    static constexpr double kDefaultRadius = 8;
    static constexpr double kDefaultDistance = 10;
    static constexpr double kDefaultPadding = 14;

    using ViewableWidgetModel::ViewableWidgetModel;
    ~TooltipModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// A colour value, or none (the theme's surface variant).
    Value color() const;
    double radius() const;
    /// The position text as written, or none.
    std::optional<QString> position() const;
    bool modal() const;
    /// Milliseconds; 0 when unset.
    qint64 timeout() const;
    double distance() const;
    bool arrow() const;
    /// The bubble's inner padding on every side.
    double margins() const;
    /// "tap", "longpress", "hover" or "manual" exactly; none otherwise.
    std::optional<OpenMethods> openMethod() const { return m_openMethod; }

    void setColor(const Value& value);
    void setRadius(const Value& value);
    void setPosition(const Value& value);
    void setModal(const Value& value);
    void setTimeout(const Value& value);
    void setDistance(const Value& value);
    void setArrow(const Value& value);
    /// One number, kept as the bubble's padding (not as margins).
    void setBubblePadding(const Value& value);
    void setOpenMethod(const std::optional<QString>& text);

private:
    ITooltipController* controller() const;

    std::shared_ptr<ColorObservable> m_color;
    std::shared_ptr<DoubleObservable> m_radius;
    std::shared_ptr<StringObservable> m_position;
    std::shared_ptr<BooleanObservable> m_modal;
    std::shared_ptr<IntegerObservable> m_timeout;
    std::shared_ptr<DoubleObservable> m_distance;
    std::shared_ptr<BooleanObservable> m_arrow;
    std::shared_ptr<DoubleObservable> m_padding;
    std::optional<OpenMethods> m_openMethod;
};

} // namespace vyn
