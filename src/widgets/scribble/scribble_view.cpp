/*
 * Turns pointer input into strokes, paints them on a card and hands the drawing to the model as a
 * PNG. Mouse and tablet events are moved into pad coordinates and go through onPointerDown(),
 * onPointerMove() and onPointerUp(), which build m_current and append it to m_strokes. Sketcher
 * makes filled outlines of the strokes for both the screen and the PNG. m_unsaved decides what the
 * toolbar offers and whether the model's callbacks act, while m_drawing decides whether the pen
 * draws. The pad and its buttons are placed from m_box, which build() sets anew.
 */
#include "widgets/scribble/scribble_view.h"

#include "helper/s.h"
#include "layout/render_leaf.h"
#include "observable/icon.h"
#include "phrase/phrases.h"
#include "views/view_theme.h"
#include "widgets/scribble/scribble_model.h"
#include "widgets/text/text_style.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

constexpr double kScribbleToolbarHeight = 36;
constexpr double kScribbleButtonWidth = 80;

QFont scribbleToolbarFont() {
    QFont font(TextStyles::themeFont());
    font.setPixelSize(14);
    return font;
}

// Falls back to the surface colour when the theme has no default colour for the role.
QColor scribbleRoleOrSurface(const QString& role) {
    return ViewTheme::defaultColor(role) ? ViewTheme::color(role)
                                         : ViewTheme::color(QStringLiteral("surface"));
}

} // namespace

// ---- Sketcher

Sketcher::Sketcher(std::vector<Stroke> strokes, StrokeOptions options, QColor color)
    : m_strokes(std::move(strokes))
    , m_options(options)
    , m_color(std::move(color)) {}

// Walks the smoothed points once and puts one outline point on each side of every one, so n points
// give a ring of 2n. An empty stroke gives no points and a single sample gives just itself, which
// paint() draws as a dot.
std::vector<QPointF> Sketcher::outline(const Stroke& stroke, const StrokeOptions& options) {
    if (stroke.empty())
        return {};
    // Smoothed: each point moves toward the previous one by the streamline share.
    std::vector<StrokePoint> points;
    points.reserve(stroke.size());
    for (const StrokePoint& point : stroke) {
        if (points.empty()) {
            points.push_back(point);
            continue;
        }
        const QPointF previous = points.back().at;
        // With the default streamline of 0.4 a point covers 0.6 of the way: samples at x 0, 10 and
        // 20 become 0, 6 and 14.4. The line therefore trails the pointer a little, which evens out
        // jitter.
        points.push_back({previous + (point.at - previous) * (1 - options.streamline), point.pressure});
    }
    if (points.size() == 1)
        return {points.front().at};
    // Length of the line up to each point; the tapers below depend on it.
    std::vector<double> distance(points.size(), 0);
    for (std::size_t i = 1; i < points.size(); ++i)
        distance[i] = distance[i - 1] + std::hypot(points[i].at.x() - points[i - 1].at.x(),
                                                   points[i].at.y() - points[i - 1].at.y());
    const double total = distance.back();
    // With the default options the stroke widens over the first 0.2 * 10 * 2 = 4 units and narrows
    // over the last 0.8 * 10 * 2 = 16.
    const double startTaper = options.taperStart * options.size * 2;
    const double endTaper = options.taperEnd * options.size * 2;
    std::vector<QPointF> left, right;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The direction at a point runs from its previous to its next neighbour; at either end the
        // point itself stands in for the neighbour it lacks.
        const QPointF from = points[i == 0 ? 0 : i - 1].at;
        const QPointF to = points[i + 1 < points.size() ? i + 1 : i].at;
        QPointF direction = to - from;
        const double length = std::hypot(direction.x(), direction.y());
        // When both neighbours coincide the direction stays zero, which avoids a division by zero.
        // The normal is then zero too, and both sides fall on the point itself.
        if (length > 0)
            direction /= length;
        const QPointF normal(-direction.y(), direction.x());
        const double pressure = options.simulatePressure ? 0.5 : points[i].pressure;
        // With size 10 and thinning 0.8, pressure 0.5 gives a radius of 5, full pressure 7 and no
        // pressure 3. Simulated pressure is fixed at 0.5, so only the tapers vary the width then.
        double radius = options.size / 2 * (1 - options.thinning * (0.5 - pressure));
        // The lower bound of 0.15 keeps the tip from shrinking to nothing: a radius of 5 starts at
        // 0.75. On a short stroke both tapers can apply to the same point, and their factors
        // multiply.
        if (startTaper > 0)
            radius *= std::clamp(distance[i] / startTaper, 0.15, 1.0);
        if (endTaper > 0)
            radius *= std::clamp((total - distance[i]) / endTaper, 0.15, 1.0);
        left.push_back(points[i].at + normal * radius);
        right.push_back(points[i].at - normal * radius);
    }
    // One side forward and the other side backward make a single ring around the stroke that can
    // be filled.
    std::vector<QPointF> out = left;
    out.insert(out.end(), right.rbegin(), right.rend());
    return out;
}

// Draws in the painter's current coordinates, so the caller places the strokes: paintEvent() moves
// the origin to the pad's corner, and exportPng() uses the image's own origin. The painter's state
// is restored at the end.
void Sketcher::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    for (const Stroke& stroke : m_strokes) {
        const std::vector<QPointF> points = outline(stroke, m_options);
        if (points.empty())
            continue;
        // A tap leaves a single point, which has no area to fill, so it becomes a dot of radius 1.
        if (points.size() == 1) {
            painter.drawEllipse(points.front(), 1, 1);
            continue;
        }
        QPainterPath path(points.front());
        // Each outline point serves as a control point and the curve ends halfway to the next one,
        // so neighbouring curves join without a corner. The last point has no successor and is
        // reached by a straight line.
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
        path.lineTo(points.back());
        path.closeSubpath();
        painter.drawPath(path);
    }
    painter.restore();
}

// Gives none when the rounded size has no pixels or when the image cannot be written as PNG.
std::optional<QByteArray> Sketcher::exportPng(QSizeF size) const {
    const QSize pixels(qRound(size.width()), qRound(size.height()));
    if (pixels.isEmpty())
        return std::nullopt;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is painted on
    // it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        // A point near the edge can have an outline that reaches past it; the clip cuts that off
        // at the drawing's size.
        painter.setClipRect(QRectF(QPointF(0, 0), size));
        paint(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// ---- View

ScribbleView::ScribbleView(std::shared_ptr<ScribbleModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_scribble(std::move(model)) {
    // With tablet tracking off, Qt sends tablet moves only while the stylus touches or one of its
    // buttons is held.
    setAttribute(Qt::WA_TabletTracking, false);
    // The icons come from the icon table, which loads on first use.
    IconTable::load();
    // The callback can run after the view is gone, so it holds a QPointer and then does nothing.
    // The repaint brings in the placeholder icons that could not be looked up before.
    IconTable::whenLoaded([self = QPointer<ScribbleView>(this)] {
        if (self)
            self->update();
    });
    // Acts only on finished strokes that are not saved yet, so a form that asks again after a save
    // does not export the drawing a second time. A stroke still under the pen does not count until
    // onPointerUp() adds it.
    m_scribble->setCommitter([self = QPointer<ScribbleView>(this)] {
        if (self && self->m_unsaved && !self->m_strokes.empty())
            self->save();
    });
    // Saving and Clear set the value too, when the pad holds no unsaved drawing.
    m_scribble->setDiscarder([self = QPointer<ScribbleView>(this)] {
        if (!self || !self->m_unsaved)
            return;
        self->m_strokes.clear();
        // Without m_current, the moves and the release of a stroke under way are ignored, so it
        // cannot come back after the value was set.
        self->m_current.reset();
        self->update();
    });
}

// The model is shared and can outlive the view, so the view takes its callbacks back.
ScribbleView::~ScribbleView() {
    m_scribble->setCommitter({});
    m_scribble->setDiscarder({});
}

void ScribbleView::onModelChange(const QString& property, const Value& value) {
    // A saved drawing whose answer was emptied from outside (the form cleared) is gone: the pad must
    // not go on showing it, as if it were still the answer.
    if (!m_unsaved && S::isNullOrEmpty(m_scribble->value())) {
        // Both flags return to the values a new pad starts with, so the pen draws again and the
        // toolbar offers Clear and Save.
        m_strokes.clear();
        m_current.reset();
        m_unsaved = true;
        m_drawing = true;
    }
    WidgetView::onModelChange(property, value);
}

std::unique_ptr<RenderBox> ScribbleView::build(const BoxConstraints& constraints) {
    // m_box points into the render tree this method returns and does not own the leaf. It is
    // cleared first, so a build that ends offstage keeps no pointer to the former leaf.
    m_box = nullptr;
    if (!m_scribble->visible())
        return offstage();
    onLayout(constraints);
    const QSizeF drawing = m_scribble->drawingSize();
    const Constraints sizes = m_scribble->constraints();
    // A set width comes first, then the width on offer, then the drawing's own. With no sizes set
    // and 500 on offer the pad is 500 wide, while drawingSize() stays 300 and still limits the pen
    // and the PNG.
    const double width = sizes.width()                   ? *sizes.width()
                         : constraints.hasBoundedWidth() ? constraints.maxWidth
                                                         : drawing.width();
    const double height = sizes.height()                   ? *sizes.height()
                          : constraints.hasBoundedHeight() ? constraints.maxHeight
                                                           : drawing.height();
    auto leaf = std::make_unique<RenderLeaf>(Size{width, height});
    m_box = leaf.get();
    return applyConstraints(std::move(leaf), sizes);
}

std::optional<QRectF> ScribbleView::padRect() const {
    return rectOf(m_box);
}

// Centred on the pad's bottom edge. For a 300 by 200 pad at the origin, the bar spans x 70 to 230
// and y 164 to 200 while unsaved, and x 110 to 190 once saved.
std::optional<QRectF> ScribbleView::toolbarRect() const {
    const std::optional<QRectF> pad = padRect();
    if (!pad)
        return std::nullopt;
    const double width = m_unsaved ? 2 * kScribbleButtonWidth : kScribbleButtonWidth;
    return QRectF(pad->center().x() - width / 2, pad->bottom() - kScribbleToolbarHeight, width,
                  kScribbleToolbarHeight);
}

std::optional<QRectF> ScribbleView::clearButton() const {
    const std::optional<QRectF> bar = toolbarRect();
    if (!bar)
        return std::nullopt;
    return QRectF(bar->topLeft(), QSizeF(kScribbleButtonWidth, kScribbleToolbarHeight));
}

// There is no Save button once the drawing is saved, so neither paintEvent() nor mousePressEvent()
// has one to handle.
std::optional<QRectF> ScribbleView::saveButton() const {
    const std::optional<QRectF> bar = toolbarRect();
    if (!bar || !m_unsaved)
        return std::nullopt;
    return QRectF(bar->left() + kScribbleButtonWidth, bar->top(), kScribbleButtonWidth,
                  kScribbleToolbarHeight);
}

std::optional<QString> ScribbleView::errorShown() const {
    return m_scribble->returnErrorText();
}

// The same button carries both texts, and a press runs clear() in either state.
QString ScribbleView::clearText() const {
    return m_unsaved ? Phrases::instance().clear() : Phrases::instance().reset();
}

QString ScribbleView::saveText() const {
    return m_unsaved ? Phrases::instance().save() : QString();
}

// Paints from back to front: card, placeholder icons, strokes, corner marks and error text, then
// the toolbar, which covers strokes that reach under it.
void ScribbleView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> found = padRect();
    if (found) {
        const QRectF pad = *found;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(pad, 8, 8);
        painter.fillPath(card, ViewTheme::color(QStringLiteral("surface")));

        QColor faint = ViewTheme::color(QStringLiteral("surfacevariant"));
        QColor placeholder = faint;
        placeholder.setAlphaF(placeholder.alphaF() * 0.5f);
        QFont glyphs(Icon::fontFamily());
        glyphs.setPixelSize(64);
        painter.setFont(glyphs);
        painter.setPen(placeholder);
        QString icons;
        for (const char* name : {"gesture", "edit"})
            if (const auto icon = Icon::of(IconTable::lookup(QString::fromLatin1(name)))) {
                // Converted from UTF-32 because a code point above U+FFFF does not fit in one
                // QChar.
                const char32_t code = icon->codePoint();
                icons += QString::fromUcs4(&code, 1);
            }
        painter.drawText(pad, Qt::AlignCenter, icons);

        // The screen uses the theme's colour, while save() exports in black whatever the theme is.
        const QColor ink = ViewTheme::color(QStringLiteral("onsurface"));
        painter.save();
        // Strokes are stored relative to the pad's corner. The restore below brings back widget
        // coordinates for the marks and the toolbar.
        painter.translate(pad.topLeft());
        Sketcher(m_strokes, m_options, ink).paint(painter);
        if (m_current)
            Sketcher({*m_current}, m_options, ink).paint(painter);
        painter.restore();

        // The corner marks: two sides of a 30 by 30 square, 1 in from each corner. A missing or
        // alarming drawing turns them to the error colour and says why in the top left corner.
        const std::optional<QString> error = errorShown();
        const QColor errorColor = ViewTheme::color(QStringLiteral("error"));
        if (error) {
            painter.setFont(scribbleToolbarFont());
            painter.setPen(errorColor);
            painter.drawText(pad.adjusted(12, 8, -12, 0), Qt::AlignLeft | Qt::AlignTop, *error);
        }
        painter.setPen(QPen(error ? errorColor : faint, 2));
        const QRectF inner = pad.adjusted(1, 1, -1, -1);
        const double mark = 30;
        painter.drawPolyline(QPolygonF{inner.topLeft() + QPointF(0, mark), inner.topLeft(),
                                       inner.topLeft() + QPointF(mark, 0)});
        painter.drawPolyline(QPolygonF{inner.topRight() + QPointF(-mark, 0), inner.topRight(),
                                       inner.topRight() + QPointF(0, mark)});
        painter.drawPolyline(QPolygonF{inner.bottomLeft() + QPointF(0, -mark), inner.bottomLeft(),
                                       inner.bottomLeft() + QPointF(mark, 0)});
        painter.drawPolyline(QPolygonF{inner.bottomRight() + QPointF(-mark, 0), inner.bottomRight(),
                                       inner.bottomRight() + QPointF(0, -mark)});

        if (const std::optional<QRectF> bar = toolbarRect()) {
            QPainterPath shape;
            // The shape reaches 10 below the bar and the clip cuts that part off, so only the
            // upper corners look rounded.
            shape.addRoundedRect(bar->adjusted(0, 0, 0, 10), 10, 10);
            painter.save();
            painter.setClipRect(*bar);
            painter.fillPath(shape, scribbleRoleOrSurface(QStringLiteral("oninversesurface")));
            painter.restore();
            painter.setFont(scribbleToolbarFont());
            painter.setPen(ViewTheme::color(QStringLiteral("primary")));
            // clearButton() has a value whenever toolbarRect() has one, so it is read here without
            // a check.
            painter.drawText(*clearButton(), Qt::AlignCenter, clearText());
            if (const std::optional<QRectF> save = saveButton())
                painter.drawText(*save, Qt::AlignCenter, saveText());
        }
    }
    WidgetView::paintEvent(event);
}

// Starts a stroke with fresh options. A press without a pressure, as the mouse gives, turns on
// simulated pressure.
void ScribbleView::onPointerDown(QPointF at, std::optional<double> pressure) {
    if (!m_drawing)
        return;
    m_options = StrokeOptions{};
    m_options.simulatePressure = !pressure.has_value();
    m_current = Stroke{{at, pressure.value_or(0.5)}};
    update();
}

void ScribbleView::onPointerMove(QPointF at, std::optional<double> pressure) {
    if (!m_drawing || !m_current)
        return;
    const QSizeF drawing = m_scribble->drawingSize();
    // A point on or beyond the drawing's edge is skipped but the stroke goes on, so a pen that
    // leaves and returns joins the two places with a straight line.
    if (!(at.x() > 0 && at.x() < drawing.width() && at.y() > 0 && at.y() < drawing.height()))
        return;
    Stroke next = *m_current;
    next.push_back({at, pressure.value_or(0.5)});
    m_current = std::move(next);
    update();
}

// Only here does a stroke enter m_strokes, which is what save() exports and the committer checks.
void ScribbleView::onPointerUp() {
    if (!m_drawing || !m_current)
        return;
    std::vector<Stroke> next = m_strokes;
    next.push_back(*m_current);
    m_strokes = std::move(next);
    update();
}

void ScribbleView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> pad = padRect();
    // An ignored event goes on to the parent widget, so presses beside the pad remain available to
    // it.
    if (event->button() != Qt::LeftButton || !pad || !pad->contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    // The buttons lie inside the pad, so they are tested before the press can start a stroke.
    if (const std::optional<QRectF> button = clearButton(); button && button->contains(event->position())) {
        clear();
        return;
    }
    if (const std::optional<QRectF> button = saveButton(); button && button->contains(event->position())) {
        save();
        return;
    }
    // m_pen marks a press that began on the drawing surface; after a press on a button it stays
    // false, and the moves that follow draw nothing.
    m_pen = true;
    onPointerDown(event->position() - pad->topLeft(), std::nullopt);
}

void ScribbleView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<QRectF> pad = padRect();
    if (!m_pen || !pad) {
        event->ignore();
        return;
    }
    onPointerMove(event->position() - pad->topLeft(), std::nullopt);
    event->accept();
}

void ScribbleView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pen) {
        event->ignore();
        return;
    }
    m_pen = false;
    onPointerUp();
    event->accept();
}

void ScribbleView::tabletEvent(QTabletEvent* event) {
    const std::optional<QRectF> pad = padRect();
    if (!pad) {
        event->ignore();
        return;
    }
    const QPointF at = event->position() - pad->topLeft();
    // The range is 0 to 1, as StrokePoint expects; the radius in outline() grows with it.
    const double pressure = std::clamp(double(event->pressure()), 0.0, 1.0);
    switch (event->type()) {
    case QEvent::TabletPress:
        m_pen = true;
        onPointerDown(at, pressure);
        break;
    case QEvent::TabletMove:
        if (m_pen)
            onPointerMove(at, pressure);
        break;
    case QEvent::TabletRelease:
        if (m_pen)
            onPointerUp();
        m_pen = false;
        break;
    default:
        break;
    }
    // Qt turns a tablet event that nobody accepts into a mouse event, which would feed the same
    // contact to the mouse handlers as well.
    event->accept();
}

QCoro::Task<> ScribbleView::save() {
    if (m_strokes.empty())
        co_return;
    // Changed before the answer is set: the discarder runs on setValue() and would drop the
    // strokes of a pad that still counts as unsaved. They stay on show after the save.
    m_unsaved = false;
    m_drawing = false;
    update();
    const std::optional<QByteArray> png =
        Sketcher(m_strokes, m_options, Qt::black).exportPng(m_scribble->drawingSize());
    if (!png)
        co_return;
    // The coroutine can be suspended at co_await while the view goes away. This local copy keeps
    // the model alive, and nothing after that point touches the view.
    const std::shared_ptr<ScribbleModel> model = m_scribble;
    const Value text(QString::fromLatin1(png->toBase64()));
    co_await model->answer(text);
    // The drawing answers the form's question: its mandatory error goes, as any field's does.
    model->clearMandatoryError();
}

QCoro::Task<> ScribbleView::clear() {
    // The pad is emptied and its flags are reset before co_await, so the user sees a fresh pad
    // without waiting for the answer to be stored.
    m_strokes.clear();
    m_current.reset();
    m_unsaved = true;
    m_drawing = true;
    markNeedsBuild();
    update();
    const std::shared_ptr<ScribbleModel> model = m_scribble;
    const Value empty(QStringLiteral(""));
    co_await model->answer(empty);
}

} // namespace vyn
