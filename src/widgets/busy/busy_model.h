#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class Observable;

/// A spinning progress ring, optionally over a barrier that dims and blocks the screen. Placed with the
/// element BUSY, or made by views as the overlay that shows while their model is busy. Unlike other
/// drawn models it is hidden until told otherwise.
class BusyModel : public DecoratedWidgetModel {
public:
    struct Options {
        std::optional<QString> id;
        std::optional<bool> visible;
        std::optional<double> size;
        Value color;
        std::optional<bool> modal;
        /// Takes the clicks over its own area while shown, without a barrier over the screen (the
        /// overlay of a form that is sending its answers).
        std::optional<bool> blocking;
        /// An observable whose value the indicator's visibility follows from now on.
        std::shared_ptr<Observable> observable;
    };

    explicit BusyModel(WidgetModel* parent, const Options& options = {});
    /// The overlay that shows while `owner` is busy: it follows the owner's own busy observable, not the
    /// one its key finds in the scope, which a child of the same id holds once it registered its own.
    static Options overlayOf(WidgetModel& owner);
    ~BusyModel() override;

    /// The model of a BUSY element, or null after logging the failure under "busy.Model".
    static std::shared_ptr<BusyModel> fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// False while unset.
    bool visible() const override;
    bool modal() const;
    bool blocking() const { return m_blocking; }
    /// The ring's size: a percentage is the larger of that share of the height and of the width
    /// available; none while unset.
    std::optional<double> size() const;
    std::optional<bool> expand() const;
    bool sizedByPercentage() const { return m_percentage; }

    void setVisibleValue(const Value& value);
    /// A number, or a percentage text such as "50%".
    void setSize(const Value& value);
    void setModal(const Value& value);
    void setExpand(const Value& value);

    /// Sets `visible` to the observable's value.
    void onObservableChange(Observable& observable);

    /// The ring's square side for a size (`size` + 10, the size kept at 10 at least) and its stroke.
    static double ringSide(std::optional<double> size);
    static double ringStroke(std::optional<double> size);

private:
    std::shared_ptr<BooleanObservable> m_visible;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<BooleanObservable> m_modal;
    std::shared_ptr<BooleanObservable> m_expand;
    bool m_percentage = false;
    bool m_blocking = false;
    std::shared_ptr<Observable> m_followed;
};

/// Registers the BUSY element with the element factory.
void registerBusyElement();

} // namespace vyn
