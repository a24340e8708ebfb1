#pragma once

#include "widgets/box/box_model.h"

#include <memory>

namespace vyn {

class TimerHandle;

/// The face of a button: a box that lays the button's own drawn children out (a column, a stack, or a
/// centred row) without owning them.
class ButtonContentModel final : public BoxModel {
public:
    ButtonContentModel(WidgetModel* button, LayoutType layout);
    ~ButtonContentModel() override;

    std::optional<QString> layout() const override;
    LayoutType layoutType() const override { return m_layout; }
    /// The button's drawn children.
    std::vector<ViewableWidgetModel*> inflate() override;

private:
    LayoutType m_layout;
};

/// The elements BUTTON, BTN and BUTTONSTATE: a pressable box whose face is its children or its label,
/// and whose press runs `onclick` once the focused text field has committed what the user typed.
/// Presses within 300 milliseconds of the last accepted one are ignored.
class ButtonModel final : public BoxModel {
public:
    static constexpr qint64 kGuardMs = 300;

    /// Named arguments of the constructor; each is set only when given.
    struct Options {
        std::optional<QString> buttontype;
        std::vector<WidgetModel::Ptr> children;
        Value color;
        Value enabled;
        std::optional<QString> label;
        std::optional<QString> layout;
        std::optional<QString> onclick;
    };

    ButtonModel(WidgetModel* parent, const QString& id, const Options& options = {});
    ~ButtonModel() override;

    /// The model of `element`, or null after logging the failure under "button.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// The label, with emoji short names replaced; none while unset.
    std::optional<QString> label() const;
    void setLabel(const Value& value);
    std::shared_ptr<StringObservable> onclick() const { return m_onclick; }
    void setOnclick(const std::optional<QString>& text);
    /// Whether `onclick` holds an event string.
    bool hasOnclick() const;
    std::optional<QString> buttontype() const;
    void setButtontype(const Value& value);

    /// "20" while the box has none.
    std::optional<QString> radius() const override;
    std::optional<double> marginTop() const override;
    std::optional<double> marginRight() const override;
    std::optional<double> marginBottom() const override;
    std::optional<double> marginLeft() const override;
    /// The layout word with no default: an unset layout gives none.
    LayoutType layoutType() const override;

    /// The box the view draws as the face (made on first use, then kept).
    const std::shared_ptr<ButtonContentModel>& getContentModel();

    /// The press: ignored within the guard time; otherwise the focus is taken away, the focused text
    /// field's commit is awaited, and `onclick` runs when the button is still enabled.
    QCoro::Task<> onPress();
    /// Runs `onclick`; its result.
    QCoro::Task<bool> onClick();
    /// Whether a press now would be ignored.
    bool guarded() const { return m_guard; }

private:
    std::optional<double> margin(std::optional<double> own) const;
    /// Ignores presses for the guard time from now.
    void armGuard();

    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<StringObservable> m_onenter;
    std::shared_ptr<StringObservable> m_onexit;
    std::shared_ptr<StringObservable> m_buttontype;
    std::shared_ptr<ButtonContentModel> m_content;
    bool m_guard = false;
    std::unique_ptr<TimerHandle> m_guardTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
