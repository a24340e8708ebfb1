#include "widgets/chart/chart_painter.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QPolygonF>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vyn {

namespace {

constexpr double kGap = 8;
constexpr double kSwatch = 12;
// Bars of one category take this share of its band.
constexpr double kBarShare = 0.7;
// A measure axis never draws more ticks than this, whatever it is asked for.
constexpr int kMaxNumericTicks = 200;

QColor colorOf(quint32 argb) {
    return QColor::fromRgba(argb);
}

double niceStep(double raw) {
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double exponent = std::floor(std::log10(raw));
    const double scale = std::pow(10.0, exponent);
    const double f = raw / scale;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return nice * scale;
}

QString numberText(double v) {
    if (std::abs(v) < 1e-9)
        return QStringLiteral("0");
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 6);
}

double domainValue(const Value& x) {
    if (x.isDate())
        return double(x.toDate().micros);
    if (x.isNumber())
        return x.toNumber();
    return 0;
}

/// Where `v` lies on the scale from `low` to `high`, as a share of it (0 at `low`, 1 at `high`); none
/// for an empty scale, or one without finite ends. An infinite value lies at the end it points to, a
/// value that is no number at the scale's zero (or its nearest end).
std::optional<double> shareOf(double v, double low, double high) {
    if (std::isnan(v))
        v = std::clamp(0.0, low, high);
    else if (std::isinf(v))
        v = v > 0 ? high : low;
    double span = high - low;
    // A scale reaching both ends of the number range has a span past it: it is measured at half size,
    // which leaves every share as it is.
    if (!std::isfinite(span)) {
        v /= 2;
        low /= 2;
        span = high / 2 - low;
    }
    const double share = (v - low) / span;
    return span > 0 && std::isfinite(share) ? std::optional(share) : std::nullopt;
}

/// The left edge of a text `width` wide centred on `centre`, moved inside `area` where it would run out
/// of it (a label at the last tick of an axis that ends near the chart's edge).
double centredInside(double centre, double width, const QRectF& area) {
    return std::clamp(centre - width / 2, area.left(), std::max(area.left(), area.right() - width - 1));
}

QFont sized(QFont font, std::optional<double> size) {
    if (size && *size > 0)
        font.setPixelSize(std::max(1, int(std::lround(*size))));
    return font;
}

} // namespace

std::vector<double> ChartPainter::numericTicks(double low, double high, std::optional<int> count,
                                               bool wholeNumbers) {
    if (high < low)
        std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (high == low) {
        high = low + 1;
        if (low > 0 && !count)
            low = 0;
        // A value too large for a unit to tell from it spans to zero.
        if (high == low)
            (low < 0 ? high : low) = 0;
    }
    // Between values near the ends of the number range the span itself is past it: the step is taken
    // from the span's parts.
    const auto rawStep = [&](double parts) {
        const double span = high - low;
        return std::isfinite(span) ? span / parts : high / parts - low / parts;
    };
    // The round value below `low` may be past the number range: the axis then starts a step higher.
    const auto firstTick = [&](double step) {
        const double start = std::floor(low / step) * step;
        return std::isfinite(start) ? start : (std::floor(low / step) + 1) * step;
    };
    std::vector<double> ticks;
    if (count && *count >= 2 && *count <= kMaxNumericTicks) {
        double step = niceStep(rawStep(*count - 1));
        if (wholeNumbers)
            step = std::max(1.0, std::ceil(step));
        const double start = firstTick(step);
        for (int i = 0; i < *count; ++i) {
            const double v = start + i * step;
            if (std::isfinite(v) && (ticks.empty() || v > ticks.back()))
                ticks.push_back(v);
        }
        return ticks;
    }
    double step = niceStep(rawStep(4));
    if (wholeNumbers)
        step = std::max(1.0, std::ceil(step));
    const double start = firstTick(step);
    const double end = std::ceil(high / step) * step;
    for (double v = start; v <= end + step / 2 && std::isfinite(v) && int(ticks.size()) < kMaxNumericTicks;) {
        ticks.push_back(v);
        // A step below the values' precision would leave every tick on the first.
        const double next = v + step;
        if (next == v)
            break;
        v = next;
    }
    return ticks;
}

ChartPainter::ChartPainter(const ChartPlan& plan, const QRectF& area, const QFont& font)
    : m_plan(plan)
    , m_area(area)
    , m_font(font) {
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(12);
    m_horizontal = plan.type == ChartType::barChart && plan.horizontalBars;
    layout();
}

double ChartPainter::domainLength() const {
    return m_horizontal ? m_plot.height() : m_plot.width();
}

double ChartPainter::measureLength() const {
    return m_horizontal ? m_plot.width() : m_plot.height();
}

QPointF ChartPainter::toScreen(double domain, double measure) const {
    if (m_horizontal)
        return {m_plot.left() + measure, m_plot.top() + domain};
    return {m_plot.left() + domain, m_plot.bottom() - measure};
}

double ChartPainter::domainPixel(const Value& x) const {
    if (m_plan.x.family == AxisFamily::category) {
        const qsizetype index = m_categoryIndex.value(x.isText() ? x.toText() : QString(), 0);
        const double band = domainLength() / std::max<qsizetype>(1, m_categories.size());
        return (double(std::max<qsizetype>(0, index)) + 0.5) * band;
    }
    const std::optional<double> share = shareOf(domainValue(x), m_domainLow, m_domainHigh);
    return share ? *share * domainLength() : domainLength() / 2;
}

double ChartPainter::measurePixel(double y) const {
    const std::optional<double> share = shareOf(y, m_measureLow, m_measureHigh);
    return share ? *share * measureLength() : 0;
}

QString ChartPainter::domainLabel(size_t index) const {
    if (m_plan.x.family == AxisFamily::category)
        return index < size_t(m_categories.size()) ? m_categories[qsizetype(index)] : QString();
    if (m_plan.x.family == AxisFamily::date) {
        const Tick& tick = m_plan.x.ticks[index];
        if (tick.label)
            return *tick.label;
        const auto timeOf = [this](size_t at) {
            return QDateTime::fromMSecsSinceEpoch(m_plan.x.ticks[at].date.micros / 1000);
        };
        const QDateTime time = timeOf(index);
        if (time.time() == QTime(0, 0))
            return time.toString(QStringLiteral("MMM d"));
        // Ticks on several days name the day where it changes, so that ticks days apart do not read as
        // hours of one day.
        const bool severalDays = timeOf(0).date() != timeOf(m_plan.x.ticks.size() - 1).date();
        if (severalDays && (index == 0 || timeOf(index - 1).date() != time.date()))
            return time.toString(QStringLiteral("MMM d HH:mm"));
        return time.toString(QStringLiteral("HH:mm"));
    }
    return numberText(m_domainTicks[index]);
}

void ChartPainter::layout() {
    QRectF inner = m_area;
    const QFontMetricsF metrics(m_font);

    if (m_plan.legend) {
        const QFontMetricsF legendMetrics(sized(m_font, m_plan.legend->fontSize));
        const std::vector<LegendEntry> entries = legendEntries();
        double widest = 0;
        for (const LegendEntry& entry : entries)
            widest = std::max(widest, legendMetrics.horizontalAdvance(entry.text));
        const double line = legendMetrics.height() + 4;
        // Across the chart the entries wrap onto as many rows as they need, up to half its height; the
        // entries past those rows are left out.
        m_legendRowStarts = {0};
        m_legendShown = entries.size();
        const bool across = m_plan.legend->position == LegendPosition::top ||
                            m_plan.legend->position == LegendPosition::bottom;
        if (across) {
            const size_t maxRows = size_t(std::max(1.0, std::floor((inner.height() / 2 - 4) / line)));
            double rowWidth = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                const double width = legendEntryWidth(legendMetrics, entries[i].text);
                if (i > 0 && rowWidth + width > inner.width()) {
                    if (m_legendRowStarts.size() == maxRows) {
                        m_legendShown = i;
                        break;
                    }
                    m_legendRowStarts.push_back(i);
                    rowWidth = 0;
                }
                rowWidth += width;
            }
        }
        const double rows = double(m_legendRowStarts.size());
        // Beside the chart the legend takes at most half its width; longer names are cut short.
        const double sideWidth = std::min(widest + kSwatch + 3 * 4, inner.width() / 2);
        switch (m_plan.legend->position) {
        case LegendPosition::top:
            m_legendRect = QRectF(inner.left(), inner.top(), inner.width(), rows * line + 4);
            inner.setTop(m_legendRect.bottom());
            break;
        case LegendPosition::bottom:
            m_legendRect =
                QRectF(inner.left(), inner.bottom() - rows * line - 4, inner.width(), rows * line + 4);
            inner.setBottom(m_legendRect.top());
            break;
        case LegendPosition::start:
            m_legendRect = QRectF(inner.left(), inner.top(), sideWidth, inner.height());
            inner.setLeft(m_legendRect.right());
            break;
        case LegendPosition::end:
            m_legendRect = QRectF(inner.right() - sideWidth, inner.top(), sideWidth, inner.height());
            inner.setRight(m_legendRect.left());
            break;
        }
    }
    const double titleLine = metrics.height() + 4;
    for (const auto* title : {&m_plan.xTitle, &m_plan.yTitle}) {
        if (!*title)
            continue;
        if ((*title)->side == TitleSide::bottom)
            inner.setBottom(inner.bottom() - titleLine);
        else
            inner.setLeft(inner.left() + titleLine);
    }

    if (m_plan.type == ChartType::pieChart) {
        m_plot = inner.adjusted(kGap, kGap, -kGap, -kGap);
        layoutPie();
        return;
    }

    // Domain scale.
    if (m_plan.x.family == AxisFamily::category) {
        for (const PlanSeries& s : m_plan.series)
            for (const PlottedPoint& point : s.points)
                if (point.x.isText() && !m_categoryIndex.contains(point.x.toText())) {
                    m_categoryIndex.insert(point.x.toText(), m_categories.size());
                    m_categories << point.x.toText();
                }
    } else {
        std::optional<double> low, high;
        const auto take = [&](double v) {
            if (!std::isfinite(v))
                return;
            low = low ? std::min(*low, v) : v;
            high = high ? std::max(*high, v) : v;
        };
        for (const PlanSeries& s : m_plan.series)
            for (const PlottedPoint& point : s.points)
                take(domainValue(point.x));
        for (const Tick& tick : m_plan.x.ticks)
            take(double(tick.date.micros));
        // An annotation's line or band shows even where no point reaches.
        for (const Annotation& a : m_plan.annotations)
            if (a.domain)
                for (const Value* v : {&a.start, &a.end})
                    if (v->isNumber() || v->isDate())
                        take(domainValue(*v));
        if (m_plan.x.family == AxisFamily::numeric) {
            if (m_plan.x.viewport) {
                low = m_plan.x.viewport->first;
                high = m_plan.x.viewport->second;
            }
            m_domainTicks = numericTicks(low.value_or(0), high.value_or(1), m_plan.x.tickCount, false);
            if (!m_plan.x.viewport && !m_domainTicks.empty()) {
                low = std::min(low.value_or(0), m_domainTicks.front());
                high = std::max(high.value_or(1), m_domainTicks.back());
            }
        }
        m_domainLow = low.value_or(0);
        m_domainHigh = high.value_or(1);
        if (m_domainHigh == m_domainLow)
            m_domainHigh = m_domainLow + 1;
    }

    // Columns of the bars in a category.
    m_columnOf.assign(m_plan.series.size(), 0);
    m_columns = 1;
    {
        QHash<QString, int> columnByKey;
        int next = 0;
        for (size_t i = 0; i < m_plan.series.size(); ++i) {
            const PlanSeries& s = m_plan.series[i];
            if (s.renderer.kind != RendererKind::bar)
                continue;
            QString key;
            if (m_plan.type == ChartType::barChart) {
                if (m_plan.grouping == BarGrouping::stacked)
                    key = QStringLiteral("stack");
                else if (m_plan.grouping == BarGrouping::groupedStacked)
                    key = s.stack.value_or(s.id);
                else
                    key = s.id;
            } else {
                key = s.id;
            }
            if (!columnByKey.contains(key))
                columnByKey.insert(key, next++);
            m_columnOf[i] = columnByKey.value(key);
        }
        m_columns = std::max(1, next);
    }
    const bool stacking = m_plan.type == ChartType::barChart && m_plan.grouping != BarGrouping::grouped;

    // Measure scale: stacked bars reach their sums. Infinite values, and sums past the number range,
    // have no place on it: they are drawn at its end.
    std::optional<double> low, high;
    const auto take = [&](double v) {
        if (!std::isfinite(v))
            return;
        low = low ? std::min(*low, v) : v;
        high = high ? std::max(*high, v) : v;
    };
    QHash<QPair<QString, int>, QPair<double, double>> sums;
    for (size_t i = 0; i < m_plan.series.size(); ++i) {
        for (const PlottedPoint& point : m_plan.series[i].points) {
            if (!point.y)
                continue;
            if (stacking) {
                auto& sum = sums[{point.x.isText() ? point.x.toText() : QString(), m_columnOf[i]}];
                (*point.y >= 0 ? sum.first : sum.second) += *point.y;
                take(*point.y >= 0 ? sum.first : sum.second);
            } else {
                take(*point.y);
            }
        }
    }
    for (const Annotation& a : m_plan.annotations)
        if (!a.domain)
            for (const Value* v : {&a.start, &a.end})
                if (v->isNumber())
                    take(v->toNumber());
    if (m_plan.y.zeroBound || (m_plan.type == ChartType::barChart))
        take(0);
    if (m_plan.y.viewport) {
        low = m_plan.y.viewport->first;
        high = m_plan.y.viewport->second;
    }
    m_measureTicks =
        numericTicks(low.value_or(0), high.value_or(1), m_plan.y.tickCount, m_plan.y.wholeNumbers);
    if (m_plan.y.viewport || m_measureTicks.empty()) {
        m_measureLow = low.value_or(0);
        m_measureHigh = high.value_or(1);
    } else {
        m_measureLow = std::min(low.value_or(0), m_measureTicks.front());
        m_measureHigh = std::max(high.value_or(1), m_measureTicks.back());
    }
    if (m_measureHigh == m_measureLow)
        m_measureHigh = m_measureLow + 1;

    // Room for the tick labels.
    const QFontMetricsF yMetrics(sized(m_font, m_plan.y.labels.fontSize));
    const QFontMetricsF xMetrics(sized(m_font, m_plan.x.labels.fontSize));
    double measureLabelWidth = 0;
    if (m_plan.y.labels.fontSize != 0.0)
        for (const double t : m_measureTicks)
            measureLabelWidth = std::max(measureLabelWidth, yMetrics.horizontalAdvance(numberText(t)));
    const double xLabelHeight = m_plan.x.labels.fontSize == 0.0 ? 0 : xMetrics.height();
    if (m_horizontal) {
        double categoryWidth = 0;
        if (m_plan.x.labels.fontSize != 0.0)
            for (const QString& c : m_categories)
                categoryWidth = std::max(categoryWidth, xMetrics.horizontalAdvance(c));
        // The names beside the bars take at most half the chart's width; longer ones are cut short.
        categoryWidth = std::min(categoryWidth, inner.width() / 2);
        m_plot = inner.adjusted(categoryWidth + kGap + 4, kGap, -kGap,
                                -(yMetrics.height() + m_plan.y.tickLength + kGap));
    } else {
        const double bottom = xLabelHeight + m_plan.x.labels.offsetFromAxis;
        m_plot = inner.adjusted(measureLabelWidth + m_plan.y.tickLength + kGap, kGap, -kGap, -bottom);
    }
    if (m_plot.width() < 1)
        m_plot.setWidth(1);
    if (m_plot.height() < 1)
        m_plot.setHeight(1);

    // Marks: where each datum is drawn.
    const double band = m_plan.x.family == AxisFamily::category
                            ? domainLength() / std::max<qsizetype>(1, m_categories.size())
                            : domainLength() / std::max<size_t>(2, [&] {
                                  size_t most = 0;
                                  for (const PlanSeries& s : m_plan.series)
                                      most = std::max(most, s.points.size());
                                  return most + 1;
                              }());
    const double barArea = band * kBarShare;
    const double columnWidth = barArea / m_columns;
    QHash<QPair<QString, int>, QPair<double, double>> stacked;
    const double zero = measurePixel(std::clamp(0.0, m_measureLow, m_measureHigh));
    size_t total = 0;
    for (const PlanSeries& s : m_plan.series)
        total += s.points.size();
    m_marks.reserve(total);
    for (size_t i = 0; i < m_plan.series.size(); ++i) {
        const PlanSeries& s = m_plan.series[i];
        for (size_t p = 0; p < s.points.size(); ++p) {
            const PlottedPoint& point = s.points[p];
            Mark mark;
            mark.datum = {s.id, p};
            mark.domain = domainPixel(point.x);
            if (s.renderer.kind == RendererKind::bar) {
                double from = 0;
                double to = point.y.value_or(0);
                if (stacking) {
                    auto& sum = stacked[{point.x.isText() ? point.x.toText() : QString(), m_columnOf[i]}];
                    double& base = to >= 0 ? sum.first : sum.second;
                    from = base;
                    base += to;
                    to = base;
                }
                const double d0 = mark.domain - barArea / 2 + m_columnOf[i] * columnWidth;
                const double a =
                    measurePixel(from == 0 ? std::clamp(0.0, m_measureLow, m_measureHigh) : from);
                const double b = measurePixel(to);
                const QPointF p1 = toScreen(d0, stacking ? a : zero);
                const QPointF p2 = toScreen(d0 + columnWidth, b);
                mark.rect = QRectF(p1, p2).normalized();
                mark.centre = toScreen(d0 + columnWidth / 2, b);
            } else {
                mark.centre = toScreen(mark.domain, point.y ? measurePixel(*point.y) : zero);
            }
            m_marks.push_back(std::move(mark));
        }
    }
}

void ChartPainter::layoutPie() {
    if (m_plan.series.empty())
        return;
    const PlanSeries& s = m_plan.series.front();
    // An infinite value has no share of a whole: it takes no slice.
    const auto sliceValue = [](const PlottedPoint& point) {
        const double v = std::max(0.0, point.y.value_or(0));
        return std::isfinite(v) ? v : 0.0;
    };
    double total = 0;
    double largest = 0;
    for (const PlottedPoint& point : s.points) {
        total += sliceValue(point);
        largest = std::max(largest, sliceValue(point));
    }
    // Values whose sum is past the number range are summed as parts of the largest.
    double scale = 1;
    if (!std::isfinite(total)) {
        scale = 1 / largest;
        total = 0;
        for (const PlottedPoint& point : s.points)
            total += sliceValue(point) * scale;
    }
    const double labelRoom = QFontMetricsF(m_font).height() + 4;
    const double radius = std::max(1.0, std::min(m_plot.width(), m_plot.height()) / 2 - labelRoom);
    const QPointF centre = m_plot.center();
    // Slices run clockwise from twelve o'clock.
    double angle = 90;
    for (size_t p = 0; p < s.points.size(); ++p) {
        const double share = total > 0 ? sliceValue(s.points[p]) * scale / total : 0;
        Mark mark;
        mark.datum = {s.id, p};
        mark.startAngle = angle;
        mark.spanAngle = -share * 360;
        const double middle = (angle + mark.spanAngle / 2) * M_PI / 180;
        mark.centre = centre + QPointF(std::cos(middle), -std::sin(middle)) * radius * 0.6;
        mark.rect = QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        angle += mark.spanAngle;
        m_marks.push_back(std::move(mark));
    }
}

std::optional<QPointF> ChartPainter::positionOf(const SelectedDatum& datum) const {
    for (const Mark& mark : m_marks)
        if (mark.datum.seriesId == datum.seriesId && mark.datum.index == datum.index)
            return mark.centre;
    return std::nullopt;
}

std::vector<SelectedDatum> ChartPainter::nearest(const QPointF& position) const {
    if (m_plan.type == ChartType::pieChart) {
        for (const Mark& mark : m_marks) {
            const QPointF d = position - mark.rect.center();
            if (std::hypot(d.x(), d.y()) > mark.rect.width() / 2)
                return {};
            double angle = std::atan2(-d.y(), d.x()) * 180 / M_PI;
            // Measured clockwise from the slice's start.
            double along = std::fmod(mark.startAngle - angle + 720, 360.0);
            if (along <= -mark.spanAngle)
                return {mark.datum};
        }
        return {};
    }
    if (!m_plot.adjusted(-kGap, -kGap, kGap, kGap).contains(position) || m_marks.empty())
        return {};
    const double at = m_horizontal ? position.y() - m_plot.top() : position.x() - m_plot.left();
    double best = std::numeric_limits<double>::infinity();
    for (const Mark& mark : m_marks)
        best = std::min(best, std::abs(mark.domain - at));
    std::vector<SelectedDatum> found;
    QSet<QString> seen;
    for (const Mark& mark : m_marks) {
        if (std::abs(std::abs(mark.domain - at) - best) > 0.5 || seen.contains(mark.datum.seriesId))
            continue;
        seen.insert(mark.datum.seriesId);
        found.push_back(mark.datum);
    }
    return found;
}

void ChartPainter::paint(QPainter& painter, const std::vector<SelectedDatum>& selection) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_font);
    paintLegend(painter);
    paintTitles(painter);
    if (m_plan.type == ChartType::pieChart) {
        paintPie(painter);
    } else {
        paintAxes(painter);
        // Bands and lines lie under the data, their texts over it.
        paintAnnotations(painter, false);
        paintSeries(painter);
        paintAnnotations(painter, true);
    }
    paintHighlight(painter, selection);
    painter.restore();
}

std::vector<ChartPainter::LegendEntry> ChartPainter::legendEntries() const {
    std::vector<LegendEntry> entries;
    if (m_plan.legend && m_plan.legend->ofData) {
        if (!m_plan.series.empty()) {
            const PlanSeries& s = m_plan.series.front();
            for (size_t p = 0; p < s.points.size(); ++p)
                entries.push_back(
                    {s.points[p].x.isText() ? s.points[p].x.toText() : QString(), s.colorAt(p)});
        }
    } else {
        for (const PlanSeries& s : m_plan.series)
            entries.push_back({s.displayName, s.colorAt(0)});
    }
    return entries;
}

double ChartPainter::legendEntryWidth(const QFontMetricsF& metrics, const QString& text) {
    return kSwatch + 4 + metrics.horizontalAdvance(text) + 12;
}

void ChartPainter::paintLegend(QPainter& painter) const {
    if (!m_plan.legend || m_legendRect.isEmpty())
        return;
    const std::vector<LegendEntry> entries = legendEntries();
    const QFont font = sized(m_font, m_plan.legend->fontSize);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const bool across =
        m_plan.legend->position == LegendPosition::top || m_plan.legend->position == LegendPosition::bottom;
    const double line = metrics.height();
    QPointF at(m_legendRect.left() + 4, m_legendRect.top() + kGap);
    const size_t shown = std::min(m_legendShown, entries.size());
    for (size_t i = 0; i < shown; ++i) {
        const LegendEntry& e = entries[i];
        const auto row = std::find(m_legendRowStarts.begin(), m_legendRowStarts.end(), i);
        if (across && row != m_legendRowStarts.end()) {
            // Each row is centred on its own.
            const auto next = std::next(row);
            const size_t end = next == m_legendRowStarts.end() ? shown : std::min(*next, shown);
            double width = 0;
            for (size_t k = i; k < end; ++k)
                width += legendEntryWidth(metrics, entries[k].text);
            at = QPointF(m_legendRect.center().x() - width / 2,
                         m_legendRect.top() + 4 + double(row - m_legendRowStarts.begin()) * (line + 4));
        }
        painter.fillRect(QRectF(at.x(), at.y() + (line - kSwatch) / 2, kSwatch, kSwatch), colorOf(e.color));
        painter.setPen(colorOf(m_plan.legend->textColor));
        const QString text =
            across ? e.text
                   : metrics.elidedText(e.text, Qt::ElideRight,
                                        std::max(0.0, m_legendRect.right() - 4 - (at.x() + kSwatch + 4)));
        const double textWidth = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(at.x() + kSwatch + 4, at.y(), textWidth + 1, line),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        if (across)
            at.rx() += legendEntryWidth(metrics, e.text);
        else
            at.ry() += line + 4;
    }
    painter.setFont(m_font);
}

void ChartPainter::paintTitles(QPainter& painter) const {
    const QFontMetricsF metrics(m_font);
    const double line = metrics.height() + 4;
    for (const auto* title : {&m_plan.xTitle, &m_plan.yTitle}) {
        if (!*title)
            continue;
        painter.setPen(colorOf((*title)->color));
        if ((*title)->side == TitleSide::bottom) {
            const QRectF box(m_plot.left(), m_plot.bottom(), m_plot.width(),
                             m_area.bottom() - m_plot.bottom() -
                                 (m_plan.legend && m_plan.legend->position == LegendPosition::bottom
                                      ? m_legendRect.height()
                                      : 0));
            // A title longer than the plot is cut short rather than run off both sides of the chart.
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom,
                             metrics.elidedText((*title)->text, Qt::ElideRight, m_plot.width()));
        } else {
            painter.save();
            const double left = m_plan.legend && m_plan.legend->position == LegendPosition::start
                                    ? m_legendRect.right()
                                    : m_area.left();
            painter.translate(left, m_plot.center().y());
            painter.rotate(-90);
            painter.drawText(QRectF(-m_plot.height() / 2, 0, m_plot.height(), line), Qt::AlignCenter,
                             metrics.elidedText((*title)->text, Qt::ElideRight, m_plot.height()));
            painter.restore();
        }
    }
}

void ChartPainter::paintAxes(QPainter& painter) const {
    // Measure axis: grid-free ticks with labels.
    const QFont yFont = sized(m_font, m_plan.y.labels.fontSize);
    const QFontMetricsF yMetrics(yFont);
    painter.setFont(yFont);
    painter.setPen(QPen(colorOf(m_plan.y.labels.color), 1));
    for (const double t : m_measureTicks) {
        if (t < m_measureLow - 1e-9 || t > m_measureHigh + 1e-9)
            continue;
        const double m = measurePixel(t);
        const QPointF at = toScreen(0, m);
        if (m_horizontal) {
            painter.drawLine(QPointF(at.x(), m_plot.bottom()),
                             QPointF(at.x(), m_plot.bottom() + m_plan.y.tickLength));
            if (m_plan.y.labels.fontSize != 0.0) {
                const QString text = numberText(t);
                const double w = yMetrics.horizontalAdvance(text) + 1;
                painter.drawText(QRectF(centredInside(at.x(), w, m_area),
                                        m_plot.bottom() + m_plan.y.tickLength + 2, w, yMetrics.height()),
                                 Qt::AlignHCenter | Qt::AlignTop, text);
            }
        } else {
            painter.drawLine(QPointF(m_plot.left() - m_plan.y.tickLength, at.y()),
                             QPointF(m_plot.left(), at.y()));
            if (m_plan.y.labels.fontSize != 0.0)
                painter.drawText(QRectF(m_area.left(), at.y() - yMetrics.height() / 2,
                                        m_plot.left() - m_plan.y.tickLength - 2 - m_area.left(),
                                        yMetrics.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, numberText(t));
        }
    }

    // Domain axis line and labels.
    const TickLabels& labels = m_plan.x.labels;
    painter.setPen(QPen(colorOf(labels.color), 1));
    if (m_horizontal)
        painter.drawLine(m_plot.topLeft(), m_plot.bottomLeft());
    else
        painter.drawLine(m_plot.bottomLeft(), m_plot.bottomRight());
    if (labels.fontSize == 0.0)
        return;
    const QFont xFont = sized(m_font, labels.fontSize);
    const QFontMetricsF xMetrics(xFont);
    painter.setFont(xFont);
    std::vector<std::pair<double, QString>> ticks;
    if (m_plan.x.family == AxisFamily::category) {
        for (qsizetype i = 0; i < m_categories.size(); ++i)
            ticks.emplace_back(domainPixel(Value(m_categories[i])), m_categories[i]);
    } else if (m_plan.x.family == AxisFamily::date) {
        for (size_t i = 0; i < m_plan.x.ticks.size(); ++i)
            ticks.emplace_back(domainPixel(Value(m_plan.x.ticks[i].date)), domainLabel(i));
    } else {
        for (size_t i = 0; i < m_domainTicks.size(); ++i)
            if (m_domainTicks[i] >= m_domainLow - 1e-9 && m_domainTicks[i] <= m_domainHigh + 1e-9)
                ticks.emplace_back(domainPixel(Value(m_domainTicks[i])), domainLabel(i));
    }
    // A label that would overlap the one drawn before it is left out (many categories make more
    // labels than the axis has room for); every label stays inside the chart.
    constexpr double kLabelGap = 8;
    std::optional<double> lastEnd;
    double lastWidth = 0;
    const double rotation = labels.rotation * M_PI / 180;
    // The tick marks go in one call; a label is measured only when it may be drawn (a text's measure
    // is the costly part of an axis of thousands of categories).
    if (!m_horizontal) {
        QVarLengthArray<QLineF, 64> marks;
        for (const auto& tick : ticks) {
            const QPointF at = toScreen(tick.first, 0);
            marks.append(QLineF(at, at + QPointF(0, 4)));
        }
        painter.drawLines(marks.constData(), int(marks.size()));
    }
    for (const auto& [d, text] : ticks) {
        if (m_horizontal) {
            const double top = m_plot.top() + d - xMetrics.height() / 2;
            if (lastEnd && top < *lastEnd)
                continue;
            lastEnd = top + xMetrics.height();
            const double room = std::max(0.0, m_plot.left() - 4 - m_area.left());
            painter.drawText(QRectF(m_area.left(), top, room, xMetrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             xMetrics.elidedText(text, Qt::ElideRight, room));
            continue;
        }
        const QPointF at = toScreen(d, 0);
        if (labels.rotation == 0) {
            // A label as wide as the one measured last that would start too close to the one drawn
            // before is left out unmeasured (a narrower one may be left out where it would just have
            // fitted); else its own width decides.
            if (lastEnd && std::max(at.x() - lastWidth / 2, m_area.left()) < *lastEnd + kLabelGap)
                continue;
            const double w = xMetrics.horizontalAdvance(text);
            lastWidth = w;
            const double left = centredInside(at.x(), w, m_area);
            if (lastEnd && left < *lastEnd + kLabelGap)
                continue;
            lastEnd = left + w;
            painter.drawText(QRectF(left, at.y() + labels.offsetFromAxis - 4, w + 1, xMetrics.height()),
                             Qt::AlignCenter, text);
            continue;
        }
        // A turned label ends at its tick; along the axis it takes the width of its turned height.
        const double across = std::abs(xMetrics.height() / std::sin(rotation));
        if (lastEnd && at.x() - across / 2 < *lastEnd)
            continue;
        lastEnd = at.x() + across / 2;
        // It hangs from just under its tick into the room the layout keeps under the axis, cut short
        // where it would run out of it (over the axis title and legend, or off the chart).
        const double turn = std::abs(rotation);
        const double h = xMetrics.height();
        const double room = h + labels.offsetFromAxis;
        double longest = std::max(0.0, (room - 4 - h * std::cos(turn)) / std::sin(turn));
        // Nor does it run out of the chart on the left (a label at the first tick).
        if (std::cos(turn) > 1e-9)
            longest = std::min(
                longest, std::max(0.0, (at.x() - m_area.left() - h / 2 * std::sin(turn)) / std::cos(turn)));
        const QString shown = xMetrics.elidedText(text, Qt::ElideRight, longest);
        const double w = xMetrics.horizontalAdvance(shown);
        painter.save();
        painter.translate(at.x(), at.y() + 4 + h / 2 * std::cos(turn));
        painter.rotate(labels.rotation);
        painter.drawText(QRectF(-w - 1, -h / 2, w + 1, h), Qt::AlignRight | Qt::AlignVCenter, shown);
        painter.restore();
    }
    painter.setFont(m_font);
}

void ChartPainter::paintAnnotations(QPainter& painter, bool texts) const {
    const auto onAxis = [this](const Value& category) {
        return category.isText() && m_categoryIndex.contains(category.toText());
    };
    for (const Annotation& a : m_plan.annotations) {
        // A category the axis does not show has no place on it: such a line or band is left out rather
        // than drawn at the first category.
        if (a.domain && m_plan.x.family == AxisFamily::category && (!onAxis(a.start) || !onAxis(a.end)))
            continue;
        double from, to;
        if (a.domain) {
            from = domainPixel(a.start);
            to = domainPixel(a.end);
        } else {
            from = measurePixel(a.start.isNumber() ? a.start.toNumber() : 0);
            to = measurePixel(a.end.isNumber() ? a.end.toNumber() : 0);
        }
        if (from > to)
            std::swap(from, to);
        const bool onDomain = a.domain != m_horizontal;
        // On screen: a vertical strip for the domain of a vertical chart, a horizontal one otherwise.
        QRectF strip = onDomain ? QRectF(m_plot.left() + (m_horizontal ? from : from), m_plot.top(),
                                         to - from, m_plot.height())
                                : QRectF(m_plot.left(), m_plot.bottom() - to, m_plot.width(), to - from);
        if (m_horizontal && a.domain)
            strip = QRectF(m_plot.left(), m_plot.top() + from, m_plot.width(), to - from);
        else if (m_horizontal && !a.domain)
            strip = QRectF(m_plot.left() + from, m_plot.top(), to - from, m_plot.height());
        if (!texts) {
            const QColor fill = colorOf(a.fill);
            if (strip.width() < 0.5 || strip.height() < 0.5) {
                painter.setPen(QPen(fill, 1));
                painter.drawLine(strip.topLeft(), strip.bottomRight());
            } else {
                painter.fillRect(strip, fill);
            }
            continue;
        }
        QFont font = sized(m_font, a.fontSize);
        painter.setFont(font);
        painter.setPen(colorOf(a.labelColor));
        const QFontMetricsF metrics(font);
        const bool vertical = strip.height() > strip.width();
        const auto place = [&](const QString& text, double along) {
            if (text.isEmpty())
                return;
            const double w = metrics.horizontalAdvance(text) + 1;
            // Right of a line, or left of it where the chart ends first (a line at the last value).
            double beside = strip.center().x() + 2;
            if (beside + w > m_area.right())
                beside = strip.center().x() - 2 - w;
            const QPointF at = vertical ? QPointF(beside, strip.top() + along * strip.height())
                                        : QPointF(strip.left() + along * strip.width(), strip.center().y());
            // Above a line at the top of the chart there is no room: the text goes under it.
            const double above = at.y() - metrics.height() - 1;
            const QRectF box = vertical
                                   ? QRectF(at.x(),
                                            std::clamp(at.y() - metrics.height() / 2, strip.top(),
                                                       strip.bottom() - metrics.height()),
                                            w, metrics.height())
                                   : QRectF(std::clamp(at.x() - w / 2, strip.left(), strip.right() - w),
                                            above < m_area.top() ? at.y() + 1 : above, w, metrics.height());
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        // Along a vertical strip the start is at the bottom.
        place(a.startLabel, vertical ? 1.0 : 0.0);
        place(a.endLabel, vertical ? 0.0 : 1.0);
        const double middle = a.anchor == AnnotationAnchor::start ? (vertical ? 1.0 : 0.0)
                              : a.anchor == AnnotationAnchor::end ? (vertical ? 0.0 : 1.0)
                                                                  : 0.5;
        place(a.middleLabel, middle);
    }
    painter.setFont(m_font);
}

namespace {

/// The points of a polyline with those that share a pixel column cut to the ones that show there: the
/// first, the highest, the lowest and the last, in their order. Drawn with any pen it looks as the whole.
QPolygonF thinnedToPixelColumns(const QPolygonF& line) {
    if (line.size() < 8)
        return line;
    QPolygonF out;
    out.reserve(line.size());
    qsizetype start = 0;
    while (start < line.size()) {
        const int column = int(std::floor(line[start].x()));
        qsizetype end = start + 1;
        qsizetype low = start;
        qsizetype high = start;
        while (end < line.size() && int(std::floor(line[end].x())) == column) {
            if (line[end].y() < line[low].y())
                low = end;
            if (line[end].y() > line[high].y())
                high = end;
            ++end;
        }
        qsizetype keep[] = {start, std::min(low, high), std::max(low, high), end - 1};
        qsizetype last = -1;
        for (const qsizetype k : keep) {
            if (k != last)
                out << line[k];
            last = k;
        }
        start = end;
    }
    return out;
}

/// One point mark, painted at the device's pixel ratio with its centre in the middle of the picture.
QImage pointSprite(double radius, const QPen& pen, const QColor& fill, const QPaintDevice* device) {
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const int side = int(std::ceil(2 * (radius + pen.widthF() + 1)));
    QImage sprite(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    return sprite;
}

} // namespace

void ChartPainter::paintSeries(QPainter& painter) const {
    painter.save();
    painter.setClipRect(m_plot.adjusted(-6, -6, 6, 6));
    size_t first = 0;
    for (const PlanSeries& s : m_plan.series) {
        const size_t count = s.points.size();
        const Mark* marks = m_marks.data() + first;
        first += count;
        switch (s.renderer.kind) {
        case RendererKind::bar:
            painter.setPen(Qt::NoPen);
            for (size_t p = 0; p < count; ++p)
                painter.fillRect(marks[p].rect, colorOf(s.colorAt(p)));
            break;
        case RendererKind::line: {
            if (s.renderer.includeArea) {
                const double zero = measurePixel(std::clamp(0.0, m_measureLow, m_measureHigh));
                QPolygonF area;
                area.reserve(qsizetype(count) + 2);
                for (size_t p = 0; p < count; ++p)
                    if (s.points[p].y)
                        area << marks[p].centre;
                if (!area.isEmpty()) {
                    area << toScreen(area.last().x() - m_plot.left(), zero);
                    area << toScreen(area.first().x() - m_plot.left(), zero);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(colorOf(s.areaColorAt(0)));
                    painter.drawPolygon(area);
                }
            }
            if (s.renderer.includeLine && s.renderer.stroke > 0) {
                painter.setBrush(Qt::NoBrush);
                // Each piece of the line takes the colour of the point it starts from, as the points
                // and the legend do; a run of one colour is drawn at once.
                QPolygonF run;
                run.reserve(qsizetype(count));
                quint32 runColor = 0;
                const auto drawRun = [&] {
                    if (run.size() > 1) {
                        painter.setPen(QPen(colorOf(runColor), s.renderer.stroke));
                        painter.drawPolyline(thinnedToPixelColumns(run));
                    }
                };
                for (size_t p = 0; p <= count; ++p) {
                    if (p < count && s.points[p].y) {
                        const quint32 color = s.colorAt(p);
                        if (!run.isEmpty() && color != runColor) {
                            run << marks[p].centre;
                            drawRun();
                            run.clear();
                        }
                        if (run.isEmpty())
                            runColor = color;
                        run << marks[p].centre;
                        continue;
                    }
                    drawRun();
                    run.clear();
                }
            }
            if (!s.renderer.includePoints)
                break;
            [[fallthrough]];
        }
        case RendererKind::point: {
            const double r = s.renderer.radius;
            const QPen pen = s.renderer.stroke > 0 && s.renderer.kind == RendererKind::point
                                 ? QPen(colorOf(s.colorAt(0)), s.renderer.stroke)
                                 : QPen(Qt::NoPen);
            // Every point of a colour looks the same: it is drawn once and copied to each point's pixel,
            // and a point on the pixel of one already drawn in its colour adds nothing.
            std::unordered_map<QRgb, QImage> sprites;
            std::unordered_map<QRgb, std::unordered_set<quint64>> drawn;
            for (size_t p = 0; p < count; ++p) {
                if (!s.points[p].y)
                    continue;
                const QColor fill = colorOf(s.colorAt(p));
                const QPoint pixel = marks[p].centre.toPoint();
                const quint64 at = (quint64(quint32(pixel.x())) << 32) | quint32(pixel.y());
                if (!drawn[fill.rgba()].insert(at).second)
                    continue;
                auto sprite = sprites.find(fill.rgba());
                if (sprite == sprites.end())
                    sprite = sprites.emplace(fill.rgba(), pointSprite(r, pen, fill, painter.device())).first;
                const QSizeF size = QSizeF(sprite->second.size()) / sprite->second.devicePixelRatio();
                painter.drawImage(marks[p].centre - QPointF(size.width() / 2, size.height() / 2),
                                  sprite->second);
            }
            break;
        }
        case RendererKind::none:
            break;
        }
    }
    painter.restore();
}

void ChartPainter::paintPie(QPainter& painter) const {
    if (m_plan.series.empty())
        return;
    const PlanSeries& s = m_plan.series.front();
    const QFontMetricsF metrics(m_font);
    for (size_t p = 0; p < m_marks.size() && p < s.points.size(); ++p) {
        const Mark& mark = m_marks[p];
        const int span = int(std::lround(mark.spanAngle * 16));
        // A slice of nothing has no area, and one of everything no edges: drawn as slices, their white
        // edges cut a line across the pie from its centre.
        if (span == 0)
            continue;
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colorOf(s.colorAt(p)));
        if (std::abs(span) >= 360 * 16)
            painter.drawEllipse(mark.rect);
        else
            painter.drawPie(mark.rect, int(std::lround(mark.startAngle * 16)), span);
    }
    for (size_t p = 0; p < m_marks.size() && p < s.points.size(); ++p) {
        const Mark& mark = m_marks[p];
        const QString text = s.labelAt(p);
        if (text.isEmpty() || mark.spanAngle == 0)
            continue;
        // Labels sit just outside their slice.
        const double middle = (mark.startAngle + mark.spanAngle / 2) * M_PI / 180;
        const double radius = mark.rect.width() / 2 + 4;
        const QPointF at = mark.rect.center() + QPointF(std::cos(middle), -std::sin(middle)) * radius;
        // A label keeps to its side of the pie within the chart: a long one is cut short rather than
        // run off the chart or over a legend beside it.
        const bool right = std::cos(middle) >= 0;
        const QRectF room = m_plot.adjusted(2 - kGap, 0, kGap - 2, 0);
        const QString shown =
            metrics.elidedText(text, Qt::ElideRight,
                               std::max(0.0, right ? room.right() - at.x() - 1 : at.x() - room.left() - 1));
        const double w = metrics.horizontalAdvance(shown) + 1;
        const double left = right ? at.x() : at.x() - w;
        const double top = std::sin(middle) >= 0 ? at.y() - metrics.height() : at.y();
        painter.setPen(colorOf(m_plan.legend ? m_plan.legend->textColor : 0xFF000000u));
        painter.drawText(QRectF(left, top, w, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

void ChartPainter::paintHighlight(QPainter& painter, const std::vector<SelectedDatum>& selection) const {
    if (selection.empty() || m_plan.type == ChartType::pieChart)
        return;
    for (const SelectedDatum& datum : selection) {
        const auto at = positionOf(datum);
        if (!at)
            continue;
        const auto series = std::find_if(m_plan.series.begin(), m_plan.series.end(),
                                         [&](const PlanSeries& s) { return s.id == datum.seriesId; });
        const QColor color =
            series != m_plan.series.end() ? colorOf(series->colorAt(datum.index)) : QColor(Qt::black);
        QPen follow(color, 1);
        follow.setDashPattern({3, 2});
        painter.setPen(follow);
        painter.drawLine(QPointF(m_plot.left(), at->y()), QPointF(m_plot.right(), at->y()));
        painter.drawLine(QPointF(at->x(), m_plot.top()), QPointF(at->x(), m_plot.bottom()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(*at, 5, 5);
    }
}

} // namespace vyn
