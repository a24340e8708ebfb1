#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace vyn {

class ScribbleModel;

/// One point of a stroke: where it lies on the pad and how hard it was pressed (0 to 1).
struct StrokePoint {
    QPointF at;
    double pressure = 0.5;
};
using Stroke = std::vector<StrokePoint>;

/// How strokes become filled outlines: the base size, how much pressure thins them, how they are
/// smoothed, how they taper at their ends, and whether pressure is simulated (not a stylus).
struct StrokeOptions {
    double size = 10;
    double thinning = 0.8;
    double smoothing = 0.4;
    double streamline = 0.4;
    double taperStart = 0.2;
    double taperEnd = 0.8;
    bool simulatePressure = true;
};

/// Paints strokes as filled outlines in one colour.
class Sketcher {
public:
    Sketcher(std::vector<Stroke> strokes, StrokeOptions options, QColor color);

    /// The outline of `stroke`: the points around it, in order.
    static std::vector<QPointF> outline(const Stroke& stroke, const StrokeOptions& options);
    void paint(QPainter& painter) const;
    /// The PNG bytes of the strokes on a transparent image of `size`, or none.
    std::optional<QByteArray> exportPng(QSizeF size) const;

private:
    std::vector<Stroke> m_strokes;
    StrokeOptions m_options;
    QColor m_color;
};

/// The drawing pad of a scribble: a card with the strokes drawn so far over a placeholder, corner marks,
/// and a toolbar with Clear and Save. Save turns the strokes into a PNG image whose Base64 text is the
/// answer; after it the pen rests until Reset. The pen draws only inside the drawing's size.
class ScribbleView final : public WidgetView {
public:
    explicit ScribbleView(std::shared_ptr<ScribbleModel> model, QWidget* parent = nullptr);
    ~ScribbleView() override;

    ScribbleModel* scribble() const { return m_scribble.get(); }
    const std::vector<Stroke>& strokes() const { return m_strokes; }
    bool unsaved() const { return m_unsaved; }
    /// Where the pad lies in this widget, and its buttons ("Clear" or "Reset", and "Save" while unsaved).
    std::optional<QRectF> padRect() const;
    /// The error text shown at the top of the pad, or none.
    std::optional<QString> errorShown() const;
    std::optional<QRectF> clearButton() const;
    std::optional<QRectF> saveButton() const;
    QString clearText() const;
    QString saveText() const;

    /// Saves the drawing as the answer (nothing without a stroke).
    QCoro::Task<> save();
    /// Empties the pad and the answer.
    QCoro::Task<> clear();

protected:
    void onModelChange(const QString& property, const Value& value) override;
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    void onPointerDown(QPointF at, std::optional<double> pressure);
    void onPointerMove(QPointF at, std::optional<double> pressure);
    void onPointerUp();
    std::optional<QRectF> toolbarRect() const;

    std::shared_ptr<ScribbleModel> m_scribble;
    std::vector<Stroke> m_strokes;
    std::optional<Stroke> m_current;
    StrokeOptions m_options;
    bool m_unsaved = true;
    bool m_drawing = true;
    bool m_pen = false;
    RenderBox* m_box = nullptr;
};

} // namespace vyn
