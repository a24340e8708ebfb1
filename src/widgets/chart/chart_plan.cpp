/*
 * Turns a chart model and a set of colours into a ChartPlan: series with parsed points, axis
 * plans, legend, titles and annotations, with no drawing done here. ChartPlanner::plan drives the
 * build and its order matters, because chartType and seriesList may write an axis type or a group
 * back into the model that later steps read. Texts from the model are parsed by axis type, and
 * data that cannot be placed are mostly skipped, some with a logged warning. Settings that leave
 * no usable chart raise ChartPlanError. selectionValue goes the other way, from selected data back
 * to a value made from the planned points.
 */
#include "widgets/chart/chart_plan.h"

#include "helper/dt.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/color.h"
#include "widgets/chart/chart_model.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vyn {

namespace {

const QString kBar = QStringLiteral("bar");

// The literal text "null" counts as missing, just like absent text and white space. That
// comparison is on the untrimmed text, so callers that want " null " to be blank must trim first,
// as seriesList does for labels.
bool isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty() || *text == QLatin1String("null");
}

std::optional<QString> usable(const std::optional<QString>& text) {
    return isBlank(text) ? std::nullopt : text;
}

// Absent text and text that is no number both give nullopt, so a caller that must tell them apart
// checks for presence first, as viewportOf does.
std::optional<double> numberOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const Value n = S::toNum(Value(*text));
    return n.isNumber() ? std::optional(n.toNumber()) : std::nullopt;
}

bool isTimeType(const QString& type) {
    return type == QLatin1String("datetime") || type == QLatin1String("date") ||
           type == QLatin1String("time");
}

bool isStackedBar(const ChartSeriesModel& series) {
    return series.type() == kBar && series.stack().has_value();
}

// Also true for a chart without series, since all_of holds on an empty range. That is why the bar
// case in plan checks for an empty list before it takes the first series.
bool allBars(const ChartModel& chart) {
    return std::all_of(chart.series().begin(), chart.series().end(),
                       [](const auto& s) { return s->type() == kBar; });
}

QString seriesName(const ChartSeriesModel& series) {
    return series.name().value_or(QStringLiteral("null"));
}

/// The date bounds of a time x axis; a bound that is no date bounds nothing.
struct DateBounds {
    std::optional<DateTime> min;
    std::optional<DateTime> max;

    explicit DateBounds(const ChartAxisModel& axis) {
        if (const auto text = axis.min())
            min = S::toDate(Value(*text));
        if (const auto text = axis.max())
            max = S::toDate(Value(*text));
    }
    /// Compared to the millisecond.
    bool admits(const DateTime& date) const {
        // Dropping the microseconds on both sides makes the bounds inclusive to the whole
        // millisecond: with a maximum of 5000400 micros, a date at 5000900 is still admitted
        // because both come to 5000 ms.
        const qint64 ms = date.micros / 1000;
        if (min && ms < min->micros / 1000)
            return false;
        if (max && ms > max->micros / 1000)
            return false;
        return true;
    }
};

/// Both bounds read as numbers when both are set; a bound that is then no number fails the build.
std::optional<std::pair<double, double>> viewportOf(const ChartAxisModel& axis) {
    // One bound alone sets no viewport, though tickCount still takes a single bound into account.
    if (!axis.min() || !axis.max())
        return std::nullopt;
    const auto low = numberOf(axis.min());
    const auto high = numberOf(axis.max());
    if (!low || !high)
        throw ChartPlanError("axis bounds are not numbers: " + axis.min()->toStdString() + ", " +
                             axis.max()->toStdString());
    return std::pair(*low, *high);
}

std::optional<double> labelFontSize(const ChartAxisModel& axis) {
    // Hidden labels are expressed as size 0, which differs from nullopt, the result when the
    // labels are visible but the axis gives no size.
    if (!axis.labelvisible())
        return 0.0;
    const auto size = axis.labelsize();
    return size ? std::optional(double(*size)) : std::nullopt;
}

/// The tick-label settings the x axes share.
TickLabels xTickLabels(const ChartModel& chart, const ChartColors& colors, bool numeric) {
    const ChartAxisModel& axis = chart.xaxis();
    // The sign of the rotation is dropped here and set negative below, so 45 and -45 in the model
    // both give labels turned by -45.
    const double r = std::abs(double(axis.labelrotation()));
    TickLabels labels;
    labels.fontSize = labelFontSize(axis);
    labels.color = colors.onBackground;
    labels.rotation = -r;
    labels.offsetFromTick = 10;
    // Turned labels need more room from the axis. At 45 degrees, sin is about 0.707, times 80 is
    // 56.6, rounded up to 57, so the offset is 65, or 85 for a non-numeric axis of a horizontal
    // chart. Without rotation the lift is 0 and just the 8 or 28 remains.
    const double lift = std::ceil(std::sin(r * M_PI / 180) * 80);
    labels.offsetFromAxis = lift + (!numeric && chart.horizontal() ? 28 : 8);
    return labels;
}

AxisPlan yAxisPlan(const ChartModel& chart, const ChartColors& colors) {
    const ChartAxisModel& axis = chart.yaxis();
    std::vector<double> values;
    // The values come from the model's points, not from the planned series, so a y also counts
    // towards the tick count when seriesList drops its point, for instance for a blank x.
    for (const auto& series : chart.series())
        for (const ChartDataPoint& point : series->dataPoints())
            if (const auto y = numberOf(point.y))
                values.push_back(*y);
    AxisPlan plan;
    plan.family = AxisFamily::numeric;
    plan.tickCount = ChartPlanner::tickCount(axis, values);
    plan.viewport = viewportOf(axis);
    plan.zeroBound = !axis.truncate();
    plan.wholeNumbers = true;
    plan.tickLength = 4;
    plan.labels.fontSize = labelFontSize(axis);
    plan.labels.color = colors.onBackground;
    return plan;
}

AxisPlan numericXAxisPlan(const ChartModel& chart, const ChartColors& colors) {
    const ChartAxisModel& axis = chart.xaxis();
    std::vector<double> values;
    for (const auto& series : chart.series())
        for (const ChartDataPoint& point : series->dataPoints())
            if (const auto x = numberOf(point.x))
                values.push_back(*x);
    AxisPlan plan;
    plan.family = AxisFamily::numeric;
    plan.tickCount = ChartPlanner::tickCount(axis, values);
    plan.viewport = viewportOf(axis);
    plan.zeroBound = false;
    plan.wholeNumbers = false;
    plan.labels = xTickLabels(chart, colors, true);
    return plan;
}

AxisPlan categoryXAxisPlan(const ChartModel& chart, const ChartColors& colors) {
    AxisPlan plan;
    plan.family = AxisFamily::category;
    plan.labels = xTickLabels(chart, colors, false);
    return plan;
}

// Builds the ticks from the dates found in the model's points. Keying the map by millisecond both
// removes duplicates and sorts, and dateTimeTicks relies on that order when it takes the first and
// last date as the range.
AxisPlan dateXAxisPlan(const ChartModel& chart, const ChartColors& colors) {
    const ChartAxisModel& axis = chart.xaxis();
    const DateBounds bounds(axis);
    // One date per instant (milliseconds), the last read winning, in order.
    std::map<qint64, DateTime> byInstant;
    for (const auto& series : chart.series()) {
        for (const ChartDataPoint& point : series->dataPoints()) {
            const auto date = point.x ? S::toDate(Value(*point.x)) : std::nullopt;
            if (!date) {
                // A point whose x cannot be read as a date costs just its own tick; the axis is
                // still built from the rest.
                Log::warning(point.x.value_or(QStringLiteral("null")) +
                             QStringLiteral(" is not a DateTime value in the ") + seriesName(*series) +
                             QStringLiteral(" TimeSeries"));
                continue;
            }
            // Dates outside the axis bounds must not stretch the tick range; seriesList applies
            // the same test to the points, so ticks and data agree.
            if (!bounds.admits(*date))
                continue;
            byInstant[date->micros / 1000] = *date;
        }
    }
    std::vector<DateTime> dates;
    dates.reserve(byInstant.size());
    for (const auto& [ms, date] : byInstant)
        dates.push_back(date);
    const std::optional<QString> interval = axis.interval();
    AxisPlan plan;
    plan.family = AxisFamily::date;
    // dateTimeTicks takes a plain string, so a missing interval is passed as the text "null". If
    // that reads as an amount of 0, there is one tick per date.
    plan.ticks = ChartPlanner::dateTimeTicks(dates, axis.format(),
                                             interval ? interval->trimmed() : QStringLiteral("null"));
    plan.labels = xTickLabels(chart, colors, false);
    return plan;
}

// seriesRenderer leaves the kind at its default for a type it does not know; this turns such a
// series into a failed build. plan calls it for the time series and combo charts, not for bar and
// pie charts.
void requireRenderers(const std::vector<PlanSeries>& series) {
    for (const PlanSeries& s : series)
        if (s.renderer.kind == RendererKind::none)
            throw ChartPlanError("no renderer for series type " + s.type.toStdString() + " of " +
                                 s.id.toStdString());
}

// Logs once per stacked bar series and changes nothing. The stack itself is kept or dropped in
// seriesList, which carries it over for a category axis alone.
void warnStackedBars(const ChartModel& chart) {
    for (const auto& series : chart.series())
        if (isStackedBar(*series))
            Log::warning(
                QStringLiteral("Stacked Bar Series are only compatible with Category type X Axis and each "
                               "series must be type=\"bar\""));
}

// Any type text that is neither category nor a time type counts as numeric, the same split that
// parsePlotPoint makes, so a parsed value and its axis family match.
AxisFamily familyOf(const QString& axisType) {
    if (axisType == QLatin1String("category"))
        return AxisFamily::category;
    if (isTimeType(axisType))
        return AxisFamily::date;
    return AxisFamily::numeric;
}

bool fitsFamily(const Value& value, AxisFamily family) {
    switch (family) {
    case AxisFamily::category:
        return value.isText();
    case AxisFamily::numeric:
        return value.isNumber();
    case AxisFamily::date:
        return value.isDate();
    }
    return false;
}

QString describe(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("null"));
}

} // namespace

// The first colour found wins: the point's own, then the series', then the palette's entry for
// this index. seriesList leaves the series colour unset for pies alone, so it is slices that reach
// the palette. An index past its end gives opaque black rather than starting over.
quint32 PlanSeries::colorAt(size_t index) const {
    if (index < points.size() && points[index].color)
        return *points[index].color;
    if (seriesColor)
        return *seriesColor;
    const std::vector<quint32>& palette = ColorHelper::niceColors();
    return index < palette.size() ? palette[index] : 0xFF000000u;
}

quint32 PlanSeries::areaColorAt(size_t index) const {
    std::optional<quint32> base;
    if (index < points.size() && points[index].color)
        base = points[index].color;
    else
        base = seriesColor;
    if (!base)
        return 0x1F000000u;
    // The area keeps the colour but a tenth of its alpha: 0xFF is 255, times 0.1 is 25.5, rounded
    // to 26, so 0xFF336699 becomes 0x1A336699. A colour that is already translucent gets fainter
    // in proportion.
    const quint32 alpha = quint32(std::lround(((*base >> 24) & 0xFF) * 0.1));
    return (alpha << 24) | (*base & 0x00FFFFFFu);
}

// A label from the data wins over the measure. Without one, just a positive y is written out; a
// missing, zero or negative y gives an empty text, as does an index out of range.
QString PlanSeries::labelAt(size_t index) const {
    if (index >= points.size())
        return {};
    const PlottedPoint& point = points[index];
    if (point.label)
        return *point.label;
    if (point.y && *point.y > 0) {
        const double y = *point.y;
        // Whole numbers lose their decimals, so 12.0 reads "12" while 12.5 goes through
        // realToText. The limit keeps the cast within qint64, and an infinite y, which equals its
        // own floor, fails it too.
        return y == std::floor(y) && y < 1e15 ? QString::number(qint64(y)) : S::realToText(y);
    }
    return {};
}

namespace {

/// A measure as the markup gave it: a whole number reads as an integer ("20", not "20.0").
Value measureValue(std::optional<double> y) {
    if (!y)
        return Value();
    // The limit lies just under 2^53, up to which a double holds each whole number exactly, and it
    // keeps the cast within qint64. Larger values, infinities and NaN stay doubles.
    if (*y == std::floor(*y) && std::abs(*y) < 9e15)
        return Value(qint64(*y));
    return Value(*y);
}

} // namespace

// Decides the kind by the first rule that matches, so the order of the tests is part of the
// result: pie, time series, all bars, then the combo charts by axis type. It may change the model,
// so it has to run before anything that reads the x axis type.
std::optional<ChartType> ChartPlanner::chartType(ChartModel& chart) {
    const auto isPie = [](const std::optional<QString>& word) {
        if (!word)
            return false;
        const QString lower = word->toLower();
        return lower == QLatin1String("pie") || lower == QLatin1String("circle");
    };
    // One pie series is enough to make the whole chart a pie, whatever the other series or the
    // chart's own type say.
    for (const auto& series : chart.series())
        if (isPie(series->type()))
            return ChartType::pieChart;
    if (isPie(chart.type()))
        return ChartType::pieChart;
    const bool anyStackedBar = std::any_of(chart.series().begin(), chart.series().end(),
                                           [](const auto& s) { return isStackedBar(*s); });
    // A stacked bar rules out the time series chart even on a time axis. If the series are all
    // bars, the next test then makes it a bar chart; a mix of series on a time axis ends without a
    // type.
    if (!anyStackedBar && chart.xaxis().isTime())
        return ChartType::timeSeriesChart;
    if (allBars(chart)) {
        // Bar charts place their bars by category, so the axis type is overwritten in the model.
        // seriesList then reads x as text, even where the markup said date or number, and keeps
        // the stacks.
        chart.xaxis().setType(QStringLiteral("category"));
        return ChartType::barChart;
    }
    if (chart.xaxis().type() == QLatin1String("category"))
        return ChartType::ordinalComboChart;
    if (chart.xaxis().type() == QLatin1String("numeric"))
        return ChartType::numericComboChart;
    Log::warning(QStringLiteral("Unable to determine the type of chart required from model parameters"));
    return std::nullopt;
}

// The two kinds of unreadable text end differently. A bad date gives an empty Value, which
// seriesList drops with a warning, while a bad number gives 0, so a point with x "abc" on a
// numeric axis is kept and stands at 0.
Value ChartPlanner::parsePlotPoint(const QString& text, const QString& axisType) {
    if (axisType == QLatin1String("category"))
        return Value(text);
    if (isTimeType(axisType)) {
        const auto date = S::toDate(Value(text));
        return date ? Value(*date) : Value();
    }
    // The number as read: a whole number stays one, so a selection publishes the x the row holds.
    const Value n = S::toNum(Value(text));
    return n.isNumber() ? n : Value(qint64(0));
}

SeriesRenderer ChartPlanner::seriesRenderer(const ChartSeriesModel& series) {
    SeriesRenderer renderer;
    const QString type = series.type().value_or(QString());
    if (type == kBar) {
        renderer.kind = RendererKind::bar;
        // Bars of one group share a renderer id, while a bar without a group and the lines and
        // points use their own series id. Since seriesList may assign the group, it calls this
        // afterwards.
        renderer.id = series.group().value_or(series.id());
    } else if (type == QLatin1String("line")) {
        renderer.kind = RendererKind::line;
        renderer.id = series.id();
        renderer.includeLine = series.showline();
        renderer.includePoints = series.showpoints();
        renderer.includeArea = series.showarea();
        renderer.radius = series.radius();
        renderer.stroke = series.stroke().value_or(2);
    } else if (type == QLatin1String("point")) {
        renderer.kind = RendererKind::point;
        renderer.id = series.id();
        renderer.includeLine = false;
        renderer.radius = series.radius();
        renderer.stroke = series.stroke().value_or(0);
    }
    return renderer;
}

// Gives one PlanSeries per model series, in the same order, even when none of its points survive.
// Points are filtered, so an index into the planned points need not match the model's row;
// SelectedDatum::index counts the planned ones.
std::vector<PlanSeries> ChartPlanner::seriesList(ChartModel& chart, std::optional<ChartType> type) {
    const ChartAxisModel& xaxis = chart.xaxis();
    const QString xType = xaxis.type();
    const QString yType = chart.yaxis().type();
    const bool bars = allBars(chart);
    const bool timeAxis = isTimeType(xType);
    const DateBounds bounds(xaxis);
    std::vector<PlanSeries> list;
    list.reserve(chart.series().size());
    for (const auto& model : chart.series()) {
        ChartSeriesModel& series = *model;
        // In a chart of bars alone, a series without a group joins a common one, so that ungrouped
        // series share a renderer id. A stacked series on a category axis is left without, which
        // plan later reads as plain stacking. The group is written to the model and is still there
        // on the next build.
        if (bars && !series.group() && !(series.stack() && xType == QLatin1String("category")))
            series.setGroup(QStringLiteral("defaultgrouping"));

        PlanSeries plan;
        plan.id = series.id();
        plan.displayName = series.name().value_or(series.id());
        plan.type = series.type().value_or(QString());
        plan.seriesColor = series.color();
        // A series without a colour takes the palette's colour of its place, so that series and their
        // legend entries tell apart; a pie colours its slices from the palette instead.
        if (!plan.seriesColor && type != ChartType::pieChart) {
            const std::vector<quint32>& palette = ColorHelper::niceColors();
            // The size of the list so far is this series' place. The remainder starts the palette
            // over when it runs out: with 8 colours, the ninth series takes the first one again.
            // The palette must hold at least one colour.
            plan.seriesColor = palette[list.size() % palette.size()];
        }
        plan.group = series.group();
        if (xType == QLatin1String("category"))
            plan.stack = series.stack();
        plan.points.reserve(series.dataPoints().size());
        for (const ChartDataPoint& point : series.dataPoints()) {
            if (isBlank(point.x))
                continue;
            const Value x = parsePlotPoint(*point.x, xType);
            std::optional<double> y;
            // A blank y does not drop the point; it stays in the series without a measure. A blank
            // x above drops it silently.
            if (!isBlank(point.y)) {
                const Value parsed = parsePlotPoint(*point.y, yType);
                if (parsed.isNumber())
                    y = parsed.toNumber();
            }
            // Testing isDate first lets an unreadable date pass on to the check below, which logs
            // it, while a date out of bounds is left out without a warning.
            if (timeAxis && x.isDate() && !bounds.admits(x.toDate()))
                continue;
            std::optional<QString> label = point.label ? usable(point.label->trimmed()) : std::nullopt;
            if (x.isNone()) {
                Log::warning(QStringLiteral("id: ") + series.id() + QStringLiteral(" name: ") +
                             seriesName(series) +
                             QStringLiteral(" Has a null X value, only Y vals can be null, every point must "
                                            "have a non-null X value"));
                continue;
            }
            // In a labelled series, a point without a usable label is left out altogether, not
            // just drawn without text.
            if (series.labelled() && !label)
                continue;
            plan.points.push_back({x, y, point.color, std::move(label)});
        }
        // The key ties a series to its renderer and must equal the id that seriesRenderer gives:
        // the group for grouped bars, else the series id. Bar and pie charts leave it unset.
        if (type != ChartType::barChart && type != ChartType::pieChart)
            plan.rendererKey = plan.type == kBar && series.group() ? *series.group() : series.id();
        plan.renderer = seriesRenderer(series);
        list.push_back(std::move(plan));
    }
    return list;
}

// Works out how many ticks it takes to cover the range at the axis's interval. nullopt, for a
// missing interval or an unknown range, leaves the count open.
std::optional<int> ChartPlanner::tickCount(const ChartAxisModel& axis, const std::vector<double>& values) {
    const std::optional<QString> interval = axis.interval();
    if (!interval)
        return std::nullopt;
    std::optional<double> lowest;
    std::optional<double> highest;
    for (const double v : values) {
        lowest = lowest ? std::min(*lowest, v) : v;
        highest = highest ? std::max(*highest, v) : v;
    }
    // A bound set on the axis replaces the extreme found in the data, each side on its own, so a
    // minimum of 0 can pair with the highest value plotted.
    const std::optional<double> high = numberOf(axis.max()) ? numberOf(axis.max()) : highest;
    const std::optional<double> low = numberOf(axis.min()) ? numberOf(axis.min()) : lowest;
    if (!high || !low || !std::isfinite(*high - *low))
        return std::nullopt;
    std::optional<double> step = numberOf(interval);
    // Written as a negated comparison so that NaN is caught along with zero and negative steps;
    // they would make the division below useless.
    if (!step || !(*step > 0))
        step = 2;
    // The 1 counts the tick at the low end. From 0 to 10 by 2.5 gives 4 + 1 = 5 ticks; by 3 it
    // gives 4.33, rounded up to 5, so the top of the range is still covered.
    const double count = std::ceil((*high - *low) / *step + 1);
    if (!std::isfinite(count))
        return std::nullopt;
    // The clamp must come before the cast, since converting a double outside the range of int is
    // undefined. A low bound above the high one can make the count negative, which ends as 0.
    return int(std::clamp(count, 0.0, double(std::numeric_limits<int>::max())));
}

// Steps evenly from the first date to the last when the interval allows it, and otherwise puts one
// tick on each date. The dates must come in ascending order.
std::vector<Tick> ChartPlanner::dateTimeTicks(const std::vector<DateTime>& dates,
                                              const std::optional<QString>& pattern,
                                              const QString& interval) {
    const auto labelled = [&](const DateTime& date) {
        return Tick{date, pattern ? std::optional(DT::formatDateTime(date, *pattern)) : std::nullopt};
    };
    const TimeUnitDuration step = DT::getTUDurationFromString(interval);
    std::vector<Tick> ticks;
    if (step.amount != 0 && dates.size() >= 2) {
        const DateTime& first = dates.front();
        const DateTime& last = dates.back();
        // Both ends are widened to a whole unit, not to a whole step. With a step of 2 hours and
        // dates from 10:20 to 12:40, the ticks are 10:00 and 12:00, and then 13:00 as the closing
        // one.
        const DateTime start = DT::floor(first.isBefore(last) ? first : last, step.timeUnit);
        const DateTime end = DT::ceil(last, step.timeUnit);
        bool capped = false;
        for (DateTime date = start; date.isBefore(end);) {
            // Too fine an interval for the range would yield a flood of ticks. At the cap the even
            // ticks are thrown away, and the code falls through to one tick per date.
            if (int(ticks.size()) >= kMaxDateTicks) {
                capped = true;
                break;
            }
            ticks.push_back(labelled(date));
            const DateTime next = DT::add(date, step);
            // A step that does not move forward, such as a negative amount, would never reach the
            // end; the loop stops after this tick and the end tick is still added.
            if (!date.isBefore(next))
                break;
            date = next;
        }
        if (!capped) {
            ticks.push_back(labelled(end));
            return ticks;
        }
        ticks.clear();
    }
    ticks.reserve(dates.size());
    for (const DateTime& date : dates)
        ticks.push_back(labelled(date));
    return ticks;
}

// Any other word, "true" included, puts the legend at the bottom. plan has already dealt with
// "false", which means no legend.
LegendPosition ChartPlanner::legendPosition(const QString& text) {
    if (text == QLatin1String("left") || text == QLatin1String("start"))
        return LegendPosition::start;
    if (text == QLatin1String("right") || text == QLatin1String("end"))
        return LegendPosition::end;
    if (text == QLatin1String("top"))
        return LegendPosition::top;
    return LegendPosition::bottom;
}

std::vector<Annotation> ChartPlanner::annotations(const ChartModel& chart, const ChartColors& colors) {
    const QString xType = chart.xaxis().type();
    const QString yType = chart.yaxis().type();
    std::vector<Annotation> result;
    for (const auto& label : chart.labels()) {
        // Which axis an annotation belongs to depends on the fields the label declares, not on
        // what a record holds. When a label declares both x and y fields, x wins and the y values
        // are ignored.
        const bool onX = label->hasX() || label->hasX1() || label->hasX2();
        const bool onY = label->hasY() || label->hasY1() || label->hasY2();
        for (const ChartDataLabel& record : label->dataLabels()) {
            if (isBlank(record.x) && isBlank(record.x1) && isBlank(record.x2) && isBlank(record.y) &&
                isBlank(record.y1) && isBlank(record.y2))
                continue;
            if (!onX && !onY)
                continue;
            const auto parse = [](const std::optional<QString>& text, const QString& type) {
                return isBlank(text) ? Value() : parsePlotPoint(*text, type);
            };
            Value x, x1, x2, y, y1, y2;
            if (onX) {
                x = parse(record.x, xType);
                x1 = parse(record.x1, xType);
                if (label->hasX2())
                    x2 = parse(record.x2, xType);
            }
            if (onY) {
                y = parse(record.y, yType);
                y1 = parse(record.y1, yType);
                if (label->hasY2())
                    y2 = parse(record.y2, yType);
            }
            const auto firstOf = [](const Value& a, const Value& b) { return a.isNone() ? b : a; };
            Annotation a;
            a.domain = onX;
            // A single value gives a line and two give a band: x = 5 alone runs from 5 to 5, x1 =
            // 3 with x2 = 7 runs from 3 to 7. For the end, x2 comes first, then x1, then x; the y
            // fields follow the same pattern.
            a.start = onX ? firstOf(x, x1) : firstOf(y, y1);
            a.end = onX ? firstOf(x2, firstOf(x1, x)) : firstOf(y2, firstOf(y1, y));
            // A measure annotation has to be a number whatever type the y axis declares, since
            // yAxisPlan builds a numeric axis in every case.
            const AxisFamily family = onX ? familyOf(xType) : AxisFamily::numeric;
            if (!fitsFamily(a.start, family) || !fitsFamily(a.end, family)) {
                // One record that does not fit its axis leaves the rest of the chart standing.
                Log::warning(QStringLiteral("Chart label ") + label->id() +
                             QStringLiteral(" does not fit its axis, skipped: x: ") + describe(record.x) +
                             QStringLiteral(", x1: ") + describe(record.x1) + QStringLiteral(", x2: ") +
                             describe(record.x2) + QStringLiteral(", y: ") + describe(record.y) +
                             QStringLiteral(", y1: ") + describe(record.y1) + QStringLiteral(", y2: ") +
                             describe(record.y2));
                continue;
            }
            const QString anchor = record.anchor.value_or(QString()).toLower();
            a.anchor = anchor == QLatin1String("start") ? AnnotationAnchor::start
                       : anchor == QLatin1String("end") ? AnnotationAnchor::end
                                                        : AnnotationAnchor::middle;
            const QString position = record.position.value_or(QString());
            a.position = position == QLatin1String("inside")    ? AnnotationPosition::inside
                         : position == QLatin1String("outside") ? AnnotationPosition::outside
                         : position == QLatin1String("margin")  ? AnnotationPosition::margin
                                                                : AnnotationPosition::automatic;
            const QString direction = record.direction.value_or(QString());
            a.direction = direction == QLatin1String("horizontal") ? AnnotationDirection::horizontal
                          : direction == QLatin1String("vertical") ? AnnotationDirection::vertical
                                                                   : AnnotationDirection::automatic;
            a.fill = record.color;
            a.startLabel = record.startlabel.value_or(QString());
            a.endLabel = record.endlabel.value_or(QString());
            a.middleLabel = record.label.value_or(QString());
            a.fontSize = record.labelsize ? double(*record.labelsize) : 12;
            a.labelColor = record.labelcolor.value_or(colors.onSurfaceVariant);
            result.push_back(std::move(a));
        }
    }
    return result;
}

// Has three outcomes: an empty Value when nothing is selected, a list of maps for a valid
// selection, and nullopt when a datum names an unknown series or point. One bad datum voids the
// whole result, so no partial list is returned.
std::optional<Value> ChartPlanner::selectionValue(const ChartPlan& plan,
                                                  const std::vector<SelectedDatum>& selection) {
    if (selection.empty())
        return Value();
    ValueList maps;
    maps.reserve(selection.size());
    for (const SelectedDatum& datum : selection) {
        const auto series = std::find_if(plan.series.begin(), plan.series.end(),
                                         [&](const PlanSeries& s) { return s.id == datum.seriesId; });
        if (series == plan.series.end())
            return std::nullopt;
        if (datum.index >= series->points.size()) {
            Log::warning(QStringLiteral("Unable to set Chart Series Point selection") +
                         QStringLiteral("index ") + QString::number(datum.index) +
                         QStringLiteral(" is outside series ") + datum.seriesId);
            return std::nullopt;
        }
        const PlottedPoint& point = series->points[datum.index];
        // x is passed on as parsed, whereas y is held as a double and goes through measureValue,
        // so a 20 from the markup comes back as 20 and not 20.0.
        maps.push_back(Value::map({{QStringLiteral("_id"), Value(datum.seriesId)},
                                   {QStringLiteral("_x"), point.x},
                                   {QStringLiteral("_y"), measureValue(point.y)},
                                   {QStringLiteral("_label"), Value(point.label)}}));
    }
    return Value::list(std::move(maps));
}

// Keep the order of the first steps: chartType may set the x axis type that seriesList parses by,
// and seriesList may set the groups that the bar grouping below reads. Both change the chart
// passed in.
ChartPlan ChartPlanner::plan(ChartModel& chart, const ChartColors& colors) {
    ChartPlan plan;
    plan.type = chartType(chart);
    if (!plan.type)
        throw ChartPlanError("the kind of chart cannot be told", true);
    plan.series = seriesList(chart, plan.type);
    plan.animate = chart.animated();
    switch (*plan.type) {
    case ChartType::timeSeriesChart:
        plan.x = dateXAxisPlan(chart, colors);
        requireRenderers(plan.series);
        break;
    case ChartType::barChart: {
        // A chart without series counts as all bars and so lands here unless it is a pie or has a
        // time axis. The check must come before front(), which needs at least one series.
        if (chart.series().empty())
            throw ChartPlanError("a bar chart without series");
        const ChartSeriesModel& first = *chart.series().front();
        // The first series decides for the whole chart. Its group may have come from seriesList: a
        // stacked series without a group stays ungrouped and gives plain stacking, and one with
        // both gives groups of stacks.
        plan.grouping = first.group() && first.stack() ? BarGrouping::groupedStacked
                        : first.stack()                ? BarGrouping::stacked
                                                       : BarGrouping::grouped;
        plan.horizontalBars = chart.horizontal();
        plan.x = categoryXAxisPlan(chart, colors);
        for (PlanSeries& s : plan.series)
            s.renderer.kind = RendererKind::bar;
        break;
    }
    case ChartType::ordinalComboChart:
        warnStackedBars(chart);
        plan.x = categoryXAxisPlan(chart, colors);
        requireRenderers(plan.series);
        break;
    case ChartType::numericComboChart:
        warnStackedBars(chart);
        plan.x = numericXAxisPlan(chart, colors);
        requireRenderers(plan.series);
        break;
    case ChartType::pieChart:
        if (chart.xaxis().type() != QLatin1String("category"))
            throw ChartPlanError("a pie chart needs a category x axis");
        plan.x = categoryXAxisPlan(chart, colors);
        break;
    }
    if (*plan.type != ChartType::pieChart)
        plan.y = yAxisPlan(chart, colors);

    // Legend and title text is forced opaque, so 0x80112233 becomes 0xFF112233. The tick labels
    // keep the alpha of onBackground.
    const quint32 opaqueText = colors.onBackground | 0xFF000000u;
    if (chart.showlegend() != QLatin1String("false")) {
        LegendPlan legend;
        legend.position = legendPosition(chart.showlegend());
        // A pie's legend lists the data, not the series, and ignores the model's legend size.
        legend.ofData = *plan.type == ChartType::pieChart;
        if (!legend.ofData && chart.legendsize())
            legend.fontSize = double(*chart.legendsize());
        legend.textColor = opaqueText;
        plan.legend = legend;
    }
    // Titles follow their axes: in a horizontal chart the x axis runs up the side, so its title
    // goes to the start and the y title to the bottom.
    if (const auto title = chart.xaxis().title())
        plan.xTitle =
            AxisTitle{*title, chart.horizontal() ? TitleSide::start : TitleSide::bottom, opaqueText};
    if (const auto title = chart.yaxis().title())
        plan.yTitle =
            AxisTitle{*title, chart.horizontal() ? TitleSide::bottom : TitleSide::start, opaqueText};
    plan.annotations = annotations(chart, colors);
    return plan;
}

} // namespace vyn
