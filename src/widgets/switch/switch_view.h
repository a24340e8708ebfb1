#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QRectF>

namespace vyn {

class SwitchModel;

/// Draws a switch: a rounded track with a round thumb at its right end when on and its left end when
/// off, below an optional caption, within the model's width (56 unless given). A click or the space key
/// flips it while the model is enabled and editable; otherwise it shows the tooltip "Locked" and the
/// forbidden cursor.
class SwitchView final : public WidgetView {
public:
    static constexpr double kTrackWidth = 52;
    static constexpr double kTrackHeight = 32;

    explicit SwitchView(std::shared_ptr<SwitchModel> model, QWidget* parent = nullptr);
    ~SwitchView() override;

    SwitchModel* switchModel() const { return m_switch.get(); }
    bool editable() const { return m_editable; }
    /// Where the track lies in this widget (none before a frame or while hidden).
    std::optional<QRectF> trackRect() const;
    /// Where the caption lies (none without a label).
    std::optional<QRectF> captionRect() const;
    QColor thumbColor() const;
    QColor trackColor() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void flip();
    double captionHeight() const;

    std::shared_ptr<SwitchModel> m_switch;
    bool m_editable = false;
    bool m_pressed = false;
    QColor m_thumbOn, m_trackOn, m_thumbOff, m_trackOff, m_caption;
    std::optional<QString> m_label;
    // The node of the whole switch in the last build (owned by the render tree).
    RenderBox* m_box = nullptr;
};

} // namespace vyn
