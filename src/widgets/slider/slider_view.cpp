/*
 * Draws the slider and turns pointer positions into values for the model. Each build copies the
 * bounds, thumbs, colours and error text out of the model; painting and hit testing work from
 * these copies and from the laid-out box, so they need a finished build. pointOf maps a value to a
 * place on the track and valueAt maps back. A press picks the thumb in m_dragging, moveTo reports
 * its value, and the rebuild it asks for brings the model's state back to the screen.
 */
#include "widgets/slider/slider_view.h"

#include "helper/s.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/slider/slider_model.h"
#include "widgets/text/text_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// More than the thumb's radius of 10, so a thumb at either end stays inside the box. A box 200
// wide leaves a track of 176.
constexpr double kSliderTrackInset = 12;

QFont sliderErrorFont() {
    QFont font(TextStyles::themeFont());
    font.setPixelSize(14);
    return font;
}

/// A real as a label shows it: "5" for a whole number, "5.5" otherwise.
QString sliderWholeOrReal(double number) {
    return number == std::floor(number) ? SliderModel::wholeText(number) : QString::number(number, 'g', 15);
}

} // namespace

SliderView::SliderView(std::shared_ptr<SliderModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_slider(std::move(model)) {}

SliderView::~SliderView() = default;

std::unique_ptr<RenderBox> SliderView::build(const BoxConstraints& constraints) {
    // The box belongs to the render tree, not to this view. Clearing the pointer first means a
    // hidden slider keeps none to an earlier tree.
    m_box = nullptr;
    if (!m_slider->visible())
        return offstage();
    onLayout(constraints);
    const double min = m_slider->minimum();
    const double max = m_slider->maximum();
    const auto [first, second] = m_slider->pair();
    m_startLabel = sliderWholeOrReal(first);
    // Crossed bounds collapse to one point at the minimum, where moveTo reports nothing. Equal
    // bounds take the other branch.
    if (max < min) {
        m_min = m_max = min;
        m_start = min;
        m_startLabel = QStringLiteral("Slider Loading");
    } else {
        m_min = min;
        m_max = max;
        // A start outside the bounds goes to the minimum, not to the nearest bound: with 0 to 10,
        // a stored 15 puts the thumb at 0. The end is kept as read, and pointOf clamps it when it
        // is drawn.
        m_start = first < min || first > max ? min : first;
    }
    m_end = second;
    m_range = m_slider->range();
    if (m_range) {
        m_startLabel = SliderModel::realText(m_start);
        m_endLabel = SliderModel::realText(m_end);
    }
    m_divisions = m_slider->divisions();

    const std::optional<quint32> own = Color::of(m_slider->color());
    const quint32 primary = ViewTheme::color(QStringLiteral("primary")).rgba();
    m_active = QColor::fromRgba(ColorHelper::lighten(own.value_or(primary), 0.05));
    m_inactive = ViewTheme::defaultColor(QStringLiteral("secondarycontainer"))
                     ? ViewTheme::color(QStringLiteral("secondarycontainer"))
                     : ViewTheme::color(QStringLiteral("secondary"));
    m_thumb = QColor::fromRgba(own.value_or(primary));
    // A missing or alarming slider says so under its track, as every other field does.
    m_errorText = m_slider->returnErrorText();
    m_error = ViewTheme::color(QStringLiteral("error"));
    // The error line adds height below the slider's own 48 pixels, so the track, measured from the
    // top, does not shift when an error appears.
    const double errorHeight = m_errorText ? QFontMetricsF(sliderErrorFont()).height() + 4 : 0;

    const Constraints sizes = m_slider->constraints();
    // A fixed width wins and is not limited here; a maximum width is cut to the space offered, so
    // 300 in a parent of 250 gives 250; otherwise the default applies.
    double width = SliderModel::kDefaultWidth;
    if (sizes.width())
        width = *sizes.width();
    else if (sizes.maxWidth())
        width = constraints.hasBoundedWidth() ? std::min(constraints.maxWidth, *sizes.maxWidth())
                                              : *sizes.maxWidth();
    auto box =
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(Size{width, kHeight + errorHeight}));
    // Taken before ownership moves into the wrappers. The track is measured from this inner box,
    // so margins stay outside it.
    m_box = box.get();
    std::unique_ptr<RenderBox> node = std::move(box);
    node = addMargins(std::move(node), m_slider->marginTop(), m_slider->marginRight(),
                      m_slider->marginBottom(), m_slider->marginLeft());
    return applyConstraints(std::move(node), m_slider->constraints());
}

std::optional<QRectF> SliderView::trackRect() const {
    const std::optional<QRectF> box = rectOf(m_box);
    if (!box)
        return std::nullopt;
    // Four pixels high and centred in the top 48, from 22 to 26. A box narrower than both insets
    // gives a width of 0, not a negative one.
    return QRectF(box->left() + kSliderTrackInset, box->top() + kHeight / 2 - 2,
                  std::max(0.0, box->width() - 2 * kSliderTrackInset), 4);
}

std::optional<QPointF> SliderView::pointOf(double value) const {
    const std::optional<QRectF> track = trackRect();
    if (!track)
        return std::nullopt;
    const double span = m_max - m_min;
    // On a track 176 wide with bounds 0 and 10, 2.5 lies 44 pixels from the left. Values outside
    // the bounds stick to the ends, and without a span everything sits on the left without a
    // division by zero.
    const double fraction = span > 0 ? std::clamp((value - m_min) / span, 0.0, 1.0) : 0;
    return QPointF(track->left() + fraction * track->width(), track->center().y());
}

double SliderView::valueAt(double x) const {
    const std::optional<QRectF> track = trackRect();
    if (!track || track->width() <= 0 || m_max <= m_min)
        return m_min;
    double fraction = std::clamp((x - track->left()) / track->width(), 0.0, 1.0);
    // With bounds 0 to 10 and 4 divisions, a pointer at 0.6 of the track gives round(2.4) / 4 =
    // 0.5, so 5. Steps need not be whole: the first one is 2.5, which the model stores as "3".
    if (m_divisions)
        fraction = std::round(fraction * double(*m_divisions)) / double(*m_divisions);
    return m_min + fraction * (m_max - m_min);
}

void SliderView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> track = trackRect();
    if (track) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_inactive);
        painter.drawRoundedRect(*track, 2, 2);
        // pointOf is empty only when trackRect is, which was checked above, so the results can be
        // dereferenced.
        const QPointF start = *pointOf(m_start);
        const QPointF end = m_range ? *pointOf(m_end) : start;
        const QPointF from = m_range ? start : QPointF(track->left(), track->center().y());
        painter.setBrush(m_active);
        // A pair stored the wrong way round, such as "8,2", would give a rectangle of negative
        // width; normalized() turns it over.
        painter.drawRect(
            QRectF(QPointF(from.x(), track->top()), QPointF(end.x(), track->bottom())).normalized());
        // Marks closer than 4 pixels are left out: a track of 176 shows them for up to 44
        // divisions.
        if (m_divisions && *m_divisions <= track->width() / 4) {
            painter.setBrush(m_thumb.lighter(160));
            // The end is included, since n divisions have n + 1 marks.
            for (qint64 i = 0; i <= *m_divisions; ++i) {
                const double x = track->left() + track->width() * double(i) / double(*m_divisions);
                painter.drawEllipse(QPointF(x, track->center().y()), 1, 1);
            }
        }
        painter.setBrush(m_thumb);
        painter.drawEllipse(start, kThumbRadius, kThumbRadius);
        if (m_range)
            painter.drawEllipse(end, kThumbRadius, kThumbRadius);
        if (m_dragging >= 0) {
            QFont font(TextStyles::themeFont());
            font.setPixelSize(12);
            painter.setFont(font);
            painter.setPen(m_thumb);
            const QPointF at = m_dragging == 1 ? end : start;
            const QString label = m_dragging == 1 ? m_endLabel : m_startLabel;
            // The label's box ends 2 pixels above the thumb and is centred on it.
            painter.drawText(QRectF(at.x() - 40, at.y() - kThumbRadius - 18, 80, 16), Qt::AlignCenter, label);
        }
        if (m_errorText) {
            const QRectF box = *rectOf(m_box);
            painter.setFont(sliderErrorFont());
            painter.setPen(m_error);
            painter.drawText(QRectF(box.left(), box.top() + kHeight, box.width(), box.height() - kHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, *errorShown());
        }
    }
    // The painter above has ended with its block; Qt allows only one active painter on a widget at
    // a time.
    WidgetView::paintEvent(event);
}

void SliderView::moveTo(double x) {
    // A track without span (no bounds, or bounds the wrong way round) is fixed at its minimum: the
    // pointer moves nothing there, so the stored value stays.
    if (m_max <= m_min)
        return;
    const double value = valueAt(x);
    if (!m_range) {
        // The task is not awaited, so the answer may still be pending when the rebuild is
        // requested below.
        m_slider->onSliderChange(value);
    } else {
        // The thumb under the pointer that passes the other one takes its side, so the pair stays in
        // order while the thumb the user is not holding stays where it is.
        const double other = m_dragging == 1 ? m_start : m_end;
        if (m_dragging == 0 && value > other)
            m_dragging = 1;
        else if (m_dragging == 1 && value < other)
            m_dragging = 0;
        // With thumbs at 2 and 6, pulling the start to 7 makes it the end thumb and reports (6,
        // 7).
        if (m_dragging == 1)
            m_slider->onRangeChange(other, value);
        else
            m_slider->onRangeChange(value, other);
    }
    markNeedsBuild();
    update();
}

void SliderView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> track = trackRect();
    // The target reaches a thumb's radius past both ends, so a thumb resting on a bound can be
    // gripped on its outer half. Ignored events go on to the parent widget.
    if (event->button() != Qt::LeftButton || !track ||
        !track->adjusted(-kThumbRadius, -kHeight / 2, kThumbRadius, kHeight / 2)
             .contains(event->position())) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    // On a tie the start is held. With both thumbs at 4, a press at 7 begins with the start, and
    // moveTo hands over to the end, giving (4, 7).
    m_dragging = 0;
    if (m_range && std::abs(x - pointOf(m_end)->x()) < std::abs(x - pointOf(m_start)->x()))
        m_dragging = 1;
    moveTo(x);
    event->accept();
}

void SliderView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging < 0) {
        event->ignore();
        return;
    }
    moveTo(event->position().x());
    event->accept();
}

void SliderView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging < 0) {
        event->ignore();
        return;
    }
    // No value is reported here, as the last press or move already did so; the repaint takes the
    // label away.
    m_dragging = -1;
    update();
    event->accept();
}

} // namespace vyn
