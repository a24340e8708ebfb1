#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QRectF>

namespace vyn {

class SliderModel;

/// Draws a slider: a track between the minimum and the maximum, filled in the active colour up to the
/// thumb (between the two thumbs of a range), stepped by `divisions`, with the value label over the
/// thumb while it is dragged. A press moves the nearest thumb to the pointer and a drag follows it;
/// every position reported goes to the model.
class SliderView final : public WidgetView {
public:
    static constexpr double kHeight = 48;
    static constexpr double kThumbRadius = 10;

    explicit SliderView(std::shared_ptr<SliderModel> model, QWidget* parent = nullptr);
    ~SliderView() override;

    SliderModel* slider() const { return m_slider.get(); }
    /// Where the track runs (none before a frame or while hidden); thumbs sit on its centre line.
    std::optional<QRectF> trackRect() const;
    /// The point of the track that stands for `value`.
    std::optional<QPointF> pointOf(double value) const;
    /// What the last build shows: the bounds, the thumbs and their labels.
    double shownMin() const { return m_min; }
    double shownMax() const { return m_max; }
    double shownStart() const { return m_start; }
    double shownEnd() const { return m_end; }
    const QString& startLabel() const { return m_startLabel; }
    const QString& endLabel() const { return m_endLabel; }
    QColor activeColor() const { return m_active; }
    QColor inactiveColor() const { return m_inactive; }
    QColor thumbColor() const { return m_thumb; }
    /// The error text shown under the track, blanks in front, or none.
    std::optional<QString> errorShown() const {
        return m_errorText ? std::optional(QStringLiteral("     ") + *m_errorText) : std::nullopt;
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The value under the x position, stepped by the divisions.
    double valueAt(double x) const;
    void moveTo(double x);

    std::shared_ptr<SliderModel> m_slider;
    double m_min = 0, m_max = 0, m_start = 0, m_end = 0;
    std::optional<qint64> m_divisions;
    bool m_range = false;
    QString m_startLabel, m_endLabel;
    QColor m_active, m_inactive, m_thumb, m_error;
    std::optional<QString> m_errorText;
    // While dragging: which thumb (0 start, 1 end), or -1.
    int m_dragging = -1;
    RenderBox* m_box = nullptr;
};

} // namespace vyn
