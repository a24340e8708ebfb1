#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>

#include <optional>
#include <QRectF>

namespace vyn {

class ButtonModel;
class RenderDecoratedBox;

/// Draws a button: its face (the content box with the button's children) on a rounded shape that is
/// raised and filled for "elevated", outlined for "outlined" and flat otherwise, at least 64 wide and
/// 40 high. A press runs the model's press when the button is enabled and has an `onclick`; otherwise
/// the button is drawn faded and takes no press.
class ButtonView final : public WidgetView {
public:
    /// The kinds of button.
    enum class Kind { text, outlined, elevated };

    explicit ButtonView(std::shared_ptr<ButtonModel> model, QWidget* parent = nullptr);
    ~ButtonView() override;

    ButtonModel* button() const { return m_button.get(); }
    Kind kind() const { return m_kind; }
    /// Whether a press reaches the model.
    bool pressable() const { return m_pressable; }
    /// Whether it shows the tint of the pointer resting on it.
    bool hovered() const { return m_hovered; }
    /// Where the button's shape lies in this widget (none before a frame or while hidden).
    std::optional<QRectF> shapeRect() const;
    QColor background() const { return m_background; }
    QColor outline() const { return m_outline; }
    /// The colour of the face's text and icons at the last build (none leaves the face's own).
    std::optional<QColor> foreground() const { return m_foreground; }
    /// The view of the face.
    WidgetView* faceView() const;

    /// "outlined" and "elevated" exactly; anything else is a text button.
    static Kind kindOf(const std::optional<QString>& buttontype);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setOpacity(QWidget* widget, double opacity);

    std::shared_ptr<ButtonModel> m_button;
    Kind m_kind = Kind::text;
    bool m_pressable = false;
    bool m_pressed = false;
    bool m_hovered = false;
    QColor m_background;
    QColor m_outline;
    QColor m_shadow;
    std::optional<QColor> m_foreground;
    // The colour of a flat or outlined button that has none of its own, and of its hover tint.
    QColor m_accent;
    // The node of the button's shape in the last build (owned by the render tree).
    RenderBox* m_shape = nullptr;
};

} // namespace vyn
