// The chart as a user sees it: painted bars, lines and slices at their places, the legend where it was
// asked for, the placeholder, and selecting by tapping.

#include "widgets/chart/chart_fixture.h"
#include "datasources/served_source_fixture.h"
#include "support/view_host.h"
#include "helper/s.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "views/layout_views.h"
#include "widgets/busy/busy_view.h"
#include "widgets/chart/chart_painter.h"
#include "widgets/chart/chart_view.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vyn::test {
namespace {

class ChartViewTest : public ChartTest, public ViewHost {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        registerLayoutViews();
        registerChartViews();
    }

    ChartView* show(const QString& body, QSize size = QSize(400, 300)) {
        ChartModel* model = chart(body);
        EXPECT_TRUE(model);
        if (!model)
            return nullptr;
        return showModel<ChartView>(std::static_pointer_cast<WidgetModel>(model->shared_from_this()), size);
    }

    /// Whether `region` of the chart (in its view's coordinates) holds dark ink, as texts are drawn.
    bool inked(const QImage& image, ChartView* view, const QRectF& region) {
        const QPoint mapped = view->mapTo(m_window.get(), QPoint());
        for (int y = int(region.top()); y < int(std::ceil(region.bottom())); ++y)
            for (int x = int(region.left()); x < int(std::ceil(region.right())); ++x)
                if (const QColor c = image.pixelColor(QPoint(x, y) + mapped);
                    c.red() < 160 && c.green() < 160 && c.blue() < 160)
                    return true;
        return false;
    }
    /// Whether column `x` of the chart is inked under its axis, where the domain labels hang.
    bool inkedUnderAxis(const QImage& image, ChartView* view, int x) {
        const double top = view->plotRect()->bottom() + 6;
        return inked(image, view, QRectF(x, top, 1, view->chartRect()->bottom() - top));
    }

    static bool near(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40 && a.alpha() > 200;
    }
};

const QString kBars = QStringLiteral(R"([{"x":"a","y":10},{"x":"b","y":5}])");

TEST_F(ChartViewTest, BarsArePaintedInTheirColourUpToTheirValue) {
    ChartView* view =
        show(data(QStringLiteral("d"), kBars) + QStringLiteral(R"(<CHART id="c" showlegend="false">
        <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}" color="#FF0000"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    const QImage image = shotOnWhite();
    const auto tall = view->positionOf({QStringLiteral("s"), 0});
    const auto low = view->positionOf({QStringLiteral("s"), 1});
    ASSERT_TRUE(tall && low);
    const QPoint mapped = view->mapTo(m_window.get(), QPoint());
    const auto at = [&](QPointF p) { return image.pixelColor((p + QPointF(mapped)).toPoint()); };
    EXPECT_TRUE(near(at(*tall + QPointF(0, 6)), Qt::red));
    EXPECT_TRUE(near(at(*low + QPointF(0, 6)), Qt::red));
    // The shorter bar ends at half the height of the taller one.
    EXPECT_FALSE(near(at(QPointF(low->x(), tall->y() + 6)), Qt::red));
    const QRectF plot = *view->plotRect();
    EXPECT_NEAR(plot.bottom() - low->y(), (plot.bottom() - tall->y()) / 2, 2);
}

TEST_F(ChartViewTest, ALineChartDrawsItsPointsWhereTheValuesAre) {
    ChartView* view =
        show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":1,"y":0},{"x":2,"y":10},{"x":3,"y":5}])")) +
             QStringLiteral(R"(<CHART id="c"><XAXIS type="numeric"/>
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}" color="#0000FF" radius="5"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    EXPECT_EQ(view->plan()->type, ChartType::numericComboChart);
    const QImage image = shotOnWhite();
    const QPoint mapped = view->mapTo(m_window.get(), QPoint());
    const auto peak = view->positionOf({QStringLiteral("s"), 1});
    ASSERT_TRUE(peak);
    EXPECT_TRUE(near(image.pixelColor((*peak + QPointF(mapped)).toPoint()), Qt::blue));
    // Above the peak there is nothing of the series.
    EXPECT_FALSE(near(image.pixelColor((*peak + QPointF(mapped) + QPointF(0, -20)).toPoint()), Qt::blue));
}

// Values at the ends of the number range, or past them, still give an axis of finite round ticks, and
// every mark lies in the plot: the chart paints as it does for ordinary values.
TEST_F(ChartViewTest, ValuesAtTheEndsOfTheNumberRangeStayOnTheAxis) {
    struct Case {
        const char* name;
        const char* rows;
        const char* series;
        const char* axis;
        // The data drawn at the top and at the bottom of the plot (-1: none asked).
        int top;
        int bottom;
    };
    const Case cases[] = {
        {"both ends", R"([{"x":"a","y":1e308},{"x":"b","y":-1e308}])", R"(type="bar")", "", 0, 1},
        {"one huge value", R"([{"x":"a","y":1.7e308}])", R"(type="bar")", "", -1, -1},
        {"one huge line value", R"([{"x":"a","y":-1.7e308}])", R"(type="line")", "", -1, 0},
        {"stacked past the range", R"([{"x":"a","y":1.7e308},{"x":"a","y":1.7e308},{"x":"b","y":1}])",
         R"(type="bar" stack="k")", "", 1, -1},
        {"past the range", R"([{"x":"a","y":1e999},{"x":"b","y":-1e999},{"x":"c","y":3}])", R"(type="line")",
         "", 0, 1},
        {"only past the range", R"([{"x":"a","y":1e999},{"x":"b","y":1e999}])", R"(type="bar")", "", -1, -1},
        {"only infinite", R"([{"x":"a","y":"Infinity"},{"x":"b","y":"-Infinity"}])", R"(type="line")", "", 0,
         1},
        {"domain at both ends", R"([{"x":-1e308,"y":1},{"x":1e308,"y":2}])", R"(type="line")",
         R"(<XAXIS type="numeric"/>)", -1, -1},
        {"domain past the range", R"([{"x":-1e999,"y":1},{"x":1,"y":2},{"x":1.7e308,"y":3}])",
         R"(type="line")", R"(<XAXIS type="numeric"/>)", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartView* view = show(data(QStringLiteral("d"), QLatin1String(c.rows)) +
                               QStringLiteral(R"(<CHART id="c" showlegend="false">%2
            <SERIES id="s" %1 data="d" x="{data.x}" y="{data.y}" color="#FF0000"/></CHART>)")
                                   .arg(QLatin1String(c.series), QLatin1String(c.axis)));
        ASSERT_TRUE(view && view->plan());
        const QImage image = shotOnWhite();
        const std::optional<QRectF> plot = view->plotRect();
        ASSERT_TRUE(plot);
        const ChartPainter painter(*view->plan(), *view->chartRect(), view->font());
        const std::vector<double>& ticks = painter.measureTicks();
        QStringList shownTicks;
        bool rising = ticks.size() >= 2;
        for (size_t i = 0; i < ticks.size(); ++i) {
            shownTicks << QString::number(ticks[i]);
            rising = rising && std::isfinite(ticks[i]) && (i == 0 || ticks[i - 1] < ticks[i]);
        }
        EXPECT_TRUE(rising) << shownTicks.join(QLatin1Char(' ')).toStdString();
        for (size_t i = 0; i < view->plan()->series[0].points.size(); ++i) {
            const auto at = view->positionOf({QStringLiteral("s"), i});
            ASSERT_TRUE(at);
            EXPECT_TRUE(std::isfinite(at->x()) && std::isfinite(at->y())) << i;
            EXPECT_TRUE(plot->adjusted(-1, -1, 1, 1).contains(*at)) << i << ": " << at->y();
            if (int(i) == c.top)
                EXPECT_NEAR(at->y(), plot->top(), 1);
            if (int(i) == c.bottom)
                EXPECT_NEAR(at->y(), plot->bottom(), 1);
        }
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = near(image.pixelColor(x, y), Qt::red);
        EXPECT_TRUE(red);
    }
}

// A pie of values whose sum is past the number range shows the same slices as one of their small
// counterparts; an infinite value gets no slice.
TEST_F(ChartViewTest, APieOfHugeValuesShowsTheirShares) {
    const auto pie = [&](const char* rows) {
        ChartView* view = show(data(QStringLiteral("d"), QLatin1String(rows)) +
                               QStringLiteral(R"(<CHART id="c" type="pie" showlegend="false">
            <SERIES id="p" data="d" x="{data.x}" y="{data.y}" label="{data.x}"/></CHART>)"));
        EXPECT_TRUE(view && view->plan());
        return shotOnWhite();
    };
    const QImage small = pie(R"([{"x":"a","y":3},{"x":"b","y":1},{"x":"c","y":0}])");
    EXPECT_EQ(pie(R"([{"x":"a","y":1.5e308},{"x":"b","y":0.5e308},{"x":"c","y":0}])"), small);
    EXPECT_EQ(pie(R"([{"x":"a","y":3},{"x":"b","y":1},{"x":"c","y":"Infinity"}])"), small);
}

// A slice of nothing draws nothing, and a slice of everything is whole: each drew a white line from the
// pie's centre across the slice.
TEST_F(ChartViewTest, APieOfOneValueIsWholeWhateverSlicesOfNothingItHas) {
    ChartView* view = show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":5},{"x":"b","y":0}])")) +
                           QStringLiteral(R"(<CHART id="c" type="pie" showlegend="false">
        <SERIES id="p" data="d" x="{data.x}" y="{data.y}"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    const QImage image = shotOnWhite();
    const QColor slice = QColor::fromRgba(ColorHelper::niceColors()[0]);
    // Both slices start at twelve o'clock: between it and the pie's centre the whole one shows.
    const QPointF centre = view->plotRect()->center() + QPointF(view->mapTo(m_window.get(), QPoint()));
    for (const QPointF& at : {centre + QPointF(-1, -20), centre + QPointF(0, -20), centre + QPointF(-1, -40),
                              centre + QPointF(0, -40)})
        EXPECT_TRUE(near(image.pixelColor(at.toPoint()), slice)) << at.x() << "," << at.y();
}

TEST(ChartPainterTest, TheLegendTakesTheSideItWasAskedFor) {
    ChartPlan plan;
    plan.type = ChartType::ordinalComboChart;
    plan.x.family = AxisFamily::category;
    PlanSeries s;
    s.id = QStringLiteral("s");
    s.displayName = QStringLiteral("Sales");
    s.seriesColor = 0xFF00FF00u;
    s.renderer.kind = RendererKind::bar;
    s.points = {{Value(QStringLiteral("a")), 3.0, std::nullopt, std::nullopt}};
    plan.series = {s};
    const QRectF area(0, 0, 400, 300);
    for (const LegendPosition position :
         {LegendPosition::top, LegendPosition::bottom, LegendPosition::start, LegendPosition::end}) {
        plan.legend = LegendPlan{position, false, std::nullopt, 0xFF000000u};
        const ChartPainter painter(plan, area);
        const QRectF legend = painter.legendRect();
        const QRectF chart = painter.plotRect();
        SCOPED_TRACE(int(position));
        switch (position) {
        case LegendPosition::top:
            EXPECT_LE(legend.bottom(), chart.top());
            break;
        case LegendPosition::bottom:
            EXPECT_GE(legend.top(), chart.bottom());
            break;
        case LegendPosition::start:
            EXPECT_LE(legend.right(), chart.left());
            break;
        case LegendPosition::end:
            EXPECT_GE(legend.left(), chart.right());
            break;
        }
        // Its swatch shows the series colour inside the legend.
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p);
        p.end();
        bool swatch = false;
        for (int y = int(legend.top()); y < int(legend.bottom()) && !swatch; ++y)
            for (int x = int(legend.left()); x < int(legend.right()) && !swatch; ++x)
                swatch = image.pixelColor(x, y) == QColor(0, 255, 0);
        EXPECT_TRUE(swatch);
    }
}

/// `plan` painted into the left `area` of a white picture wider than it.
QImage painted(const ChartPlan& plan, const QRectF& area, QSize picture) {
    QImage image(picture, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    ChartPainter(plan, area).paint(p);
    p.end();
    return image;
}

TEST_F(ChartViewTest, ALegendWiderThanTheChartWrapsOntoRowsThatAllShow) {
    // Twelve slices whose names take far more than the chart's width on one line.
    QStringList rows;
    const QStringList months = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    for (const QString& month : months)
        rows << QStringLiteral(R"({"m":"%1","v":%2})").arg(month).arg(rows.size() + 1);
    ChartView* view =
        show(data(QStringLiteral("d"), QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']')) +
             QStringLiteral(R"(<CHART id="c" type="pie">
        <SERIES id="s" data="d" x="{data.m}" y="{data.v}"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    const QImage image = shotOnWhite();
    const QRect below = QRect(view->mapTo(m_window.get(), QPoint()), view->size())
                            .adjusted(0, int(view->plotRect()->bottom()) + 1, 0, 0);
    // Every entry's swatch shows under the pie, the first and the last ones too.
    for (size_t i = 0; i < size_t(months.size()); ++i) {
        const QColor swatch = QColor::fromRgba(ColorHelper::niceColors()[i]);
        bool found = false;
        for (int y = below.top(); y <= below.bottom() && !found; ++y)
            for (int x = below.left(); x <= below.right() && !found; ++x)
                found = image.pixelColor(x, y) == swatch;
        EXPECT_TRUE(found) << months[qsizetype(i)].toStdString();
    }
}

TEST_F(ChartViewTest, LongNamesBesideTheChartLeaveTheBarsHalfItsWidth) {
    // A legend beside the chart with a long series name, and horizontal bars with a long category
    // name: either took the chart's whole width and the bars shrank to nothing.
    const QString name = QStringLiteral("The sales figures of the northern region for the whole fiscal year");
    const QString rows = QStringLiteral(R"([{"x":"a","y":10},{"x":"%1","y":5}])");
    struct Case {
        const char* what;
        QString rows;
        QString chart;
        bool namesOnTheRight;
    };
    const std::vector<Case> cases = {
        {"legend on the right", rows.arg(QLatin1String("b")), QStringLiteral(R"(showlegend="right")"), true},
        {"legend on the left", rows.arg(QLatin1String("b")), QStringLiteral(R"(showlegend="left")"), false},
        {"long category of horizontal bars", rows.arg(name),
         QStringLiteral(R"(showlegend="false" horizontal="true")"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartView* view = show(data(QStringLiteral("d"), c.rows) + QStringLiteral(R"(<CHART id="c" %1>
            <SERIES id="s" name="%2" type="bar" data="d" x="{data.x}" y="{data.y}" color="#FF0000"/></CHART>)")
                                                                       .arg(c.chart, name));
        ASSERT_TRUE(view && view->plan());
        const bool horizontal = view->plan()->horizontalBars;
        const QRectF area = *view->chartRect();
        const QRectF plot = *view->plotRect();
        EXPECT_GE(plot.width(), area.width() / 2 - 60);
        const QImage image = shotOnWhite();
        const QPoint mapped = view->mapTo(m_window.get(), QPoint());
        // Each bar shows in its colour just inside its end, the second half as long as the first.
        std::vector<QPointF> ends;
        for (size_t i = 0; i < 2; ++i) {
            const auto bar = view->positionOf({QStringLiteral("s"), i});
            ASSERT_TRUE(bar);
            ends.push_back(*bar);
            const QPointF inside = horizontal ? QPointF(-6, 0) : QPointF(0, 6);
            EXPECT_TRUE(near(image.pixelColor((*bar + inside + QPointF(mapped)).toPoint()), Qt::red))
                << "bar " << i << " shows";
        }
        if (horizontal)
            EXPECT_NEAR(ends[0].x() - plot.left(), 2 * (ends[1].x() - plot.left()), 2);
        else
            EXPECT_NEAR(plot.bottom() - ends[0].y(), 2 * (plot.bottom() - ends[1].y()), 2);
        // The names still show, cut short, on their own side of the plot.
        const double from = c.namesOnTheRight ? plot.right() + 1 : area.left();
        const double to = c.namesOnTheRight ? area.right() : plot.left() - 30;
        EXPECT_TRUE(inked(image, view, QRectF(from, area.top(), to - from, area.height())))
            << "the names show";
    }
}

// Texts longer than their room are cut short inside the chart: slice labels ran off its edges and over
// the legend beside it, and axis titles showed only their middle.
TEST_F(ChartViewTest, LongSliceLabelsAndAxisTitlesAreCutShortInsideTheChart) {
    const QString name =
        QStringLiteral("A very long name of a slice that goes on for far longer than the chart is wide");
    using Region = std::function<QRectF(const QRectF& area, const QRectF& plot)>;
    struct Case {
        const char* what;
        QString chart;
        // Where nothing but a text running out of its room would draw.
        Region blank;
        // Where the text shows.
        Region shown;
    };
    const QString pie = QStringLiteral(R"(<CHART id="c" type="pie" showlegend="%1">
        <SERIES id="s" data="d" x="{data.x}" y="{data.y}" label="{data.x} %2"/></CHART>)");
    const Region leftLabels = [](const QRectF& area, const QRectF& plot) {
        return QRectF(area.left(), area.top(), plot.left() + 20 - area.left(), area.height());
    };
    // The start of each title, apart from its end by more spaces than the plot is long: a title cut to
    // its middle shows nothing.
    const QString title =
        QStringLiteral("Sales") + QString(200, QLatin1Char(' ')) + QStringLiteral("per month");
    const auto titled = [&](const QString& axis) {
        return QStringLiteral(R"(<CHART id="c" showlegend="false"><%1 title="%2"/>
            <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}"/></CHART>)")
            .arg(axis, title);
    };
    const std::vector<Case> cases = {
        {"slice labels", pie.arg(QStringLiteral("false"), name),
         [](const QRectF& area, const QRectF&) { return QRectF(area.left(), area.top(), 2, area.height()); },
         leftLabels},
        {"slice labels by a legend", pie.arg(QStringLiteral("right"), name),
         // Between the pie's room and the legend's swatches.
         [](const QRectF& area, const QRectF& plot) {
             return QRectF(plot.right() + 9, area.top(), 2, area.height());
         },
         leftLabels},
        {"x axis title", titled(QStringLiteral("XAXIS")), nullptr,
         [](const QRectF& area, const QRectF& plot) {
             return QRectF(plot.left(), area.bottom() - 16, plot.width() / 5, 16);
         }},
        {"y axis title", titled(QStringLiteral("YAXIS")), nullptr,
         [](const QRectF& area, const QRectF& plot) {
             return QRectF(area.left(), plot.bottom() - plot.height() / 5, 16, plot.height() / 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartView* view = show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":3},{"x":"b","y":2},
            {"x":"c","y":4},{"x":"d","y":1}])")) +
                               c.chart);
        ASSERT_TRUE(view && view->plan());
        const QImage image = shotOnWhite();
        const QRectF area = *view->chartRect();
        const QRectF plot = *view->plotRect();
        if (c.blank)
            EXPECT_FALSE(inked(image, view, c.blank(area, plot))) << "a text runs out of its room";
        EXPECT_TRUE(inked(image, view, c.shown(area, plot))) << "the text shows";
    }
}

// The x of a selected point is published as the row holds it: a whole number reads as one.
// A line whose colour is a row template: each piece takes the colour of the point it starts from, as
// its points and its legend entry do, not the colour the template holds for the last row.
TEST_F(ChartViewTest, EachPieceOfALineTakesTheColourOfThePointItStartsFrom) {
    ChartView* view =
        show(data(QStringLiteral("d"),
                  QStringLiteral(R"([{"x":"a","y":2,"c":"#FF0000"},{"x":"b","y":8,"c":"#00FF00"},)"
                                 R"({"x":"c","y":4,"c":"#0000FF"}])")) +
             QStringLiteral(R"(<CHART id="c" showlegend="false">
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}" color="{data.c}" stroke="6"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    const QImage image = shotOnWhite();
    const QPoint mapped = view->mapTo(m_window.get(), QPoint());
    const auto at = [&](size_t index) { return *view->positionOf({QStringLiteral("s"), index}); };
    const auto middle = [&](size_t from) {
        return image.pixelColor(((at(from) + at(from + 1)) / 2 + QPointF(mapped)).toPoint());
    };
    for (size_t p = 0; p < 3; ++p)
        ASSERT_TRUE(view->positionOf({QStringLiteral("s"), p}));
    EXPECT_TRUE(near(middle(0), Qt::red)) << middle(0).name().toStdString();
    EXPECT_TRUE(near(middle(1), Qt::green)) << middle(1).name().toStdString();
}

// Date ticks without a format name their day where it changes: three readings days apart read as
// three days, not as hours of one day; readings of one day show their hours alone.
TEST_F(ChartViewTest, DateTicksWithoutAFormatNameTheDayWhereItChanges) {
    struct Case {
        const char* rows;
        const char* interval;
        QStringList labels;
    };
    const Case cases[] = {
        {R"([{"x":"2024-03-01T10:00:00","y":5},{"x":"2024-03-02T12:00:00","y":9},)"
         R"({"x":"2024-03-03T08:00:00","y":3}])",
         "",
         {QStringLiteral("Mar 1 10:00"), QStringLiteral("Mar 2 12:00"), QStringLiteral("Mar 3 08:00")}},
        {R"([{"x":"2024-03-01T10:00:00","y":5},{"x":"2024-03-01T12:00:00","y":9}])",
         "",
         {QStringLiteral("10:00"), QStringLiteral("12:00")}},
        {R"([{"x":"2024-03-01T18:00:00","y":5},{"x":"2024-03-02T06:00:00","y":9}])",
         R"(interval="6 hours")",
         {QStringLiteral("Mar 1 18:00"), QStringLiteral("Mar 2"), QStringLiteral("06:00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ChartView* view = show(data(QStringLiteral("d"), QString::fromUtf8(c.rows)) +
                               QStringLiteral(R"(<CHART id="c"><XAXIS type="datetime" %1/>
            <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}"/></CHART>)")
                                   .arg(QString::fromUtf8(c.interval)));
        ASSERT_TRUE(view && view->plan() && view->chartRect());
        const ChartPainter painter(*view->plan(), *view->chartRect(), view->font());
        QStringList labels;
        for (size_t i = 0; i < view->plan()->x.ticks.size(); ++i)
            labels << painter.domainLabel(i);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(ChartViewTest, ASelectedPointPublishesItsXAsTheRowHoldsIt) {
    ChartView* view = show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":3,"y":1},{"x":4.5,"y":2}])")) +
                           QStringLiteral(R"(<CHART id="c"><XAXIS type="numeric"/>
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    auto* model = static_cast<ChartModel*>(view->model());
    for (const auto& [index, shown] : {std::pair{size_t(0), "3"}, std::pair{size_t(1), "4.5"}}) {
        const auto point = view->positionOf({QStringLiteral("s"), index});
        ASSERT_TRUE(point);
        QTest::mouseClick(view, Qt::LeftButton, {}, point->toPoint());
        frame();
        const Value selected = model->selected();
        ASSERT_TRUE(selected.isList() && selected.asList().size() == 1u);
        EXPECT_EQ(S::toStr(selected.asList()[0].asMap().value(QStringLiteral("_x"))), QLatin1String(shown));
    }
}

TEST_F(ChartViewTest, AnAnnotationShowsWhereTheDataDoesNotReach) {
    // A target line above every value (at the top of the axis it makes), a band and a line on a numeric x
    // axis right of every point: each with its text inside the chart.
    const QString cases[] = {
        QStringLiteral(R"(<CHART id="c" showlegend="false">
            <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}" color="#FF0000"/>
            <LABEL y="40" color="#FF00FF00" label="TARGET" labelcolor="#0000FF"/></CHART>)"),
        QStringLiteral(R"(<CHART id="c" showlegend="false"><XAXIS type="numeric"/>
            <SERIES id="s" type="line" data="d" x="{data.y}" y="{data.y}" color="#FF0000"/>
            <LABEL x1="40" x2="50" color="#FF00FF00" label="TARGET" labelcolor="#0000FF"/></CHART>)"),
        // A line at the end of the axis: its text goes left of it, where the chart has room.
        QStringLiteral(R"(<CHART id="c" showlegend="false"><XAXIS type="numeric"/>
            <SERIES id="s" type="line" data="d" x="{data.y}" y="{data.y}" color="#FF0000"/>
            <LABEL x="60" color="#FF00FF00" label="TARGET" labelcolor="#0000FF"/></CHART>)"),
    };
    for (const QString& body : cases) {
        ChartView* view = show(data(QStringLiteral("d"), kBars) + body);
        ASSERT_TRUE(view && view->plan());
        const QImage image = shotOnWhite();
        const QRect plot = view->plotRect()->toRect().translated(view->mapTo(m_window.get(), QPoint()));
        // A line one pixel wide may be blended over two rows: any green tint counts.
        int green = 0;
        int text = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                green += c.green() > 200 && c.red() < 170 && c.blue() < 170;
                text += c.blue() > 200 && c.red() < 120 && c.green() < 120;
            }
        int textAbove = 0;
        for (int y = 0; y < plot.top(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                textAbove += c.blue() > 200 && c.red() < 120 && c.green() < 120;
            }
        EXPECT_GT(green, 0) << body.toStdString();
        EXPECT_GT(text, 20) << body.toStdString();
        EXPECT_EQ(textAbove, 0) << body.toStdString();
    }
}

TEST_F(ChartViewTest, AnAnnotationAtACategoryTheAxisDoesNotShowIsLeftOut) {
    // Marks from rows: one at a category of the axis, one at a category no series has.
    ChartView* view = show(
        data(QStringLiteral("d"), kBars) +
        data(QStringLiteral("m"), QStringLiteral(R"([{"at":"b","t":"HERE"},{"at":"zzz","t":"NOWHERE"}])")) +
        QStringLiteral(R"(<CHART id="c" showlegend="false">
            <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}" color="#000000" showpoints="false"/>
            <LABEL data="m" x="{data.at}" color="#FF00FF00" label="{data.t}"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    ASSERT_EQ(view->plan()->annotations.size(), 2u);
    const QImage image = shotOnWhite();
    const QPoint mapped = view->mapTo(m_window.get(), QPoint());
    const QRectF plot = *view->plotRect();
    const auto greenNear = [&](double x) {
        int green = 0;
        for (int y = int(plot.top()) + 2; y < int(plot.bottom()) - 2; ++y)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = image.pixelColor(QPoint(int(x) + dx, y) + mapped);
                green += c.green() > 200 && c.red() < 170 && c.blue() < 170;
            }
        return green;
    };
    const auto a = view->positionOf({QStringLiteral("s"), 0});
    const auto b = view->positionOf({QStringLiteral("s"), 1});
    ASSERT_TRUE(a && b);
    EXPECT_GT(greenNear(b->x()), 20);
    EXPECT_EQ(greenNear(a->x()), 0) << "the unknown category is not the first one";
}

TEST(ChartPainterTest, AnAnnotationsTextIsPaintedOverTheDataAndItsBandUnder) {
    ChartPlan plan;
    plan.type = ChartType::barChart;
    plan.x.family = AxisFamily::category;
    PlanSeries s;
    s.id = QStringLiteral("s");
    s.seriesColor = 0xFFFF0000u;
    s.renderer.kind = RendererKind::bar;
    s.points = {{Value(QStringLiteral("a")), 100.0, std::nullopt, std::nullopt}};
    plan.series = {s};
    plan.y.viewport = std::pair(0.0, 100.0);
    Annotation band;
    band.domain = false;
    band.start = Value(40.0);
    band.end = Value(60.0);
    band.fill = 0xFF00FF00u;
    band.middleLabel = QStringLiteral("MMMMMMMM");
    band.labelColor = 0xFF000000u;
    band.fontSize = 16;
    plan.annotations = {band};
    const QRectF area(0, 0, 400, 300);
    const QImage image = painted(plan, area, QSize(400, 300));
    const ChartPainter painter(plan, area);
    const auto bar = painter.positionOf({QStringLiteral("s"), 0});
    ASSERT_TRUE(bar);
    // Along the middle of the band, over the bar: the bar's red (not the band's green) and the label's
    // black both show.
    const QRectF plot = painter.plotRect();
    const int middle = int(plot.bottom() - plot.height() / 2);
    bool red = false, green = false, black = false;
    for (int y = middle - 20; y <= middle + 20; ++y)
        for (int x = int(bar->x()) - 30; x <= int(bar->x()) + 30; ++x) {
            const QColor c = image.pixelColor(x, y);
            red |= c.red() > 200 && c.green() < 60;
            green |= c.green() > 200 && c.red() < 60 && c.blue() < 60;
            black |= c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(red) << "the bar lies over the band";
    EXPECT_TRUE(black) << "the label lies over the bar";
    (void)green;
}

TEST(ChartPainterTest, AxisLabelsStayInsideTheChartAndDoNotOverlap) {
    ChartPlan plan;
    plan.type = ChartType::ordinalComboChart;
    plan.x.family = AxisFamily::category;
    plan.x.labels.color = 0xFF000000u;
    plan.x.labels.offsetFromAxis = 8;
    PlanSeries s;
    s.id = QStringLiteral("s");
    s.seriesColor = 0xFFFFFFFFu;
    s.renderer.kind = RendererKind::line;
    s.renderer.includePoints = false;
    for (int i = 0; i < 2000; ++i)
        s.points.push_back({Value(QStringLiteral("06/%1/2024").arg(i, 4, 10, QLatin1Char('0'))), 1.0,
                            std::nullopt, std::nullopt});
    plan.series = {s};
    // The chart takes the left 300 pixels of a wider picture: nothing of it may show right of them.
    const QImage image = painted(plan, QRectF(0, 0, 300, 200), QSize(400, 200));
    for (int y = 0; y < 200; ++y)
        for (int x = 301; x < 400; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // Two thousand labels do not fit 300 pixels: those drawn do not overlap, so the row of labels has
    // gaps between texts wider than those between letters.
    const ChartPainter painter(plan, QRectF(0, 0, 300, 200));
    const int top = int(painter.plotRect().bottom()) + 6;
    int gaps = 0;
    int white = 0;
    bool seenInk = false;
    for (int x = int(painter.plotRect().left()); x < 300; ++x) {
        bool ink = false;
        for (int y = top; y <= top + 10; ++y)
            ink |= image.pixelColor(x, y).red() < 128;
        if (ink) {
            if (seenInk && white >= 7)
                ++gaps;
            seenInk = true;
            white = 0;
        } else {
            ++white;
        }
    }
    EXPECT_GE(gaps, 2);
}

TEST_F(ChartViewTest, TurnedAxisLabelsHangFromTheirTicksAndStayAboveTheAxisTitle) {
    ChartView* view =
        show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"A rather long category name here","y":3},)"
                                                      R"({"x":"Another long category name there","y":5}])")) +
             QStringLiteral(R"(<CHART id="c" showlegend="false"><XAXIS labelrotation="90" title="T"/>
        <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}" color="#FF0000"/></CHART>)"));
    ASSERT_TRUE(view && view->plan());
    const QImage image = shotOnWhite();
    const QPoint mapped = view->mapTo(m_window.get(), QPoint());
    const QRectF plot = *view->plotRect();
    const QRectF chartArea = *view->chartRect();
    const auto inked = [&](double x, double top, double bottom) {
        for (int y = int(top); y < int(bottom); ++y)
            for (int dx = -8; dx <= 8; ++dx) {
                const QColor c = image.pixelColor(QPoint(int(x) + dx, y) + mapped);
                if (c.red() < 128 && c.green() < 128 && c.blue() < 128)
                    return true;
            }
        return false;
    };
    for (size_t i = 0; i < 2; ++i) {
        const auto bar = view->positionOf({QStringLiteral("s"), i});
        ASSERT_TRUE(bar);
        // The label starts right under its tick mark...
        EXPECT_TRUE(inked(bar->x(), plot.bottom() + 6, plot.bottom() + 30)) << i;
        // ...and ends before the line of the axis title at the foot of the chart.
        EXPECT_FALSE(inked(bar->x(), chartArea.bottom() - 12, chartArea.bottom())) << i;
    }
}

TEST_F(ChartViewTest, TheValueLabelsAtBothEndsOfAHorizontalBarChartShowWhole) {
    // The value axis of horizontal bars runs across the foot of the chart, its last tick near the edge.
    const std::vector<std::pair<QString, bool>> cases = {{QStringLiteral("1000000"), true},
                                                         {QStringLiteral("-1000000"), false}};
    for (const auto& [value, atRight] : cases) {
        SCOPED_TRACE(value.toStdString());
        ChartView* view = show(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":%1}])").arg(value)) +
                               QStringLiteral(R"(<CHART id="c" horizontal="true" showlegend="false">
            <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}"/></CHART>)"));
        ASSERT_TRUE(view && view->plan());
        const QRectF area = *view->chartRect();
        const ChartPainter painter(*view->plan(), area, view->font());
        ASSERT_FALSE(painter.measureTicks().empty());
        EXPECT_EQ(atRight ? painter.measureTicks().back() : painter.measureTicks().front(), value.toDouble());
        const QImage image = shotOnWhite();
        const auto inkedColumn = [&](int x) { return inkedUnderAxis(image, view, x); };
        // The run of inked columns at the end of the axis, letters a few pixels apart.
        const int step = atRight ? -1 : 1;
        const int edge = atRight ? int(area.right()) - 1 : int(area.left());
        int x = edge;
        while (x >= area.left() && x < area.right() && !inkedColumn(x))
            x += step;
        const int outer = x;
        for (int gap = 0; gap < 4 && x >= area.left() && x < area.right(); x += step)
            gap = inkedColumn(x) ? 0 : gap + 1;
        const double inked = std::abs(x - outer) - 4;
        QFont font = view->font();
        font.setPixelSize(12);
        EXPECT_GE(inked, QFontMetricsF(font).horizontalAdvance(value) - 3)
            << "the label is cut at the chart's edge";
        EXPECT_NE(outer, edge) << "the label runs to the chart's edge";
    }
}

TEST_F(ChartViewTest, ATurnedLabelAtTheFirstTickIsCutShortRatherThanByTheChartsEdge) {
    for (const QString rotation : {QStringLiteral("45"), QStringLiteral("-30")}) {
        SCOPED_TRACE(rotation.toStdString());
        ChartView* view = show(
            data(QStringLiteral("d"), QStringLiteral(R"([{"x":"The first category, named at length","y":3},)"
                                                     R"({"x":"B","y":5},{"x":"C","y":4}])")) +
            QStringLiteral(R"(<CHART id="c" showlegend="false"><XAXIS labelrotation="%1"/>
            <SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}"/></CHART>)")
                .arg(rotation));
        ASSERT_TRUE(view && view->plan());
        const QImage image = shotOnWhite();
        const QRectF area = *view->chartRect();
        const auto inked = [&](int x) { return inkedUnderAxis(image, view, x); };
        // The label shows under its tick and ends, shortened, before the chart's edge.
        const auto first = view->positionOf({QStringLiteral("s"), 0});
        ASSERT_TRUE(first);
        bool shows = false;
        for (int x = int(area.left()) + 2; x < int(first->x()) && !shows; ++x)
            shows = inked(x);
        EXPECT_TRUE(shows);
        EXPECT_FALSE(inked(int(area.left())) || inked(int(area.left()) + 1))
            << "the label runs off the chart";
    }
}

TEST_F(ChartViewTest, TappingSelectsTheNearestDataWithoutARebuild) {
    ChartView* view =
        show(data(QStringLiteral("d"), kBars) + QStringLiteral(R"(<VAR id="picked" value="{c.selected}"/>
        <CHART id="c"><SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}" label="{data.x}"/></CHART>)"));
    ASSERT_TRUE(view);
    auto* model = static_cast<ChartModel*>(view->model());
    const auto target = view->positionOf({QStringLiteral("s"), 1});
    ASSERT_TRUE(target);
    const int builds = view->buildCount();
    QTest::mouseClick(view, Qt::LeftButton, {}, (*target + QPointF(0, 5)).toPoint());
    frame();
    const Value selected = model->selected();
    ASSERT_TRUE(selected.isList());
    ASSERT_EQ(selected.asList().size(), 1u);
    EXPECT_EQ(selected.asList()[0].asMap().value(QStringLiteral("_x")), Value(QStringLiteral("b")));
    EXPECT_EQ(selected.asList()[0].asMap().value(QStringLiteral("_label")), Value(QStringLiteral("b")));
    EXPECT_EQ(view->buildCount(), builds);
    EXPECT_EQ(view->selection().size(), 1u);
}

TEST_F(ChartViewTest, AChartThatCannotBeToldShowsThePlaceholder) {
    ChartView* view =
        show(data(QStringLiteral("d"), kBars) + QStringLiteral(R"(<CHART id="c"><XAXIS type="date"/>
        <SERIES type="bar" stack="s" data="d" x="{data.x}" y="{data.y}"/><SERIES type="line"/></CHART>)"));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->plan());
    EXPECT_TRUE(log->entries.join('\n').contains(QStringLiteral("Unable to determine the type of chart")));
    // The placeholder glyph draws something in the middle and nothing in the corners.
    IconTable::load();
    for (int i = 0; i < 50 && IconTable::state() != IconTable::State::Loaded; ++i)
        QCoreApplication::processEvents();
    const QImage image = shotOnWhite();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    bool drawn = false;
    for (int y = 130; y < 170 && !drawn; ++y)
        for (int x = 180; x < 220 && !drawn; ++x)
            drawn = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(drawn);
}

/// Charts whose rows come from a local server, which holds its answer until the test lets it go.
using ChartLoadingTest = ServedTest<ChartViewTest>;

TEST_F(ChartLoadingTest, TheBusyRingShowsWhileTheRowsLoadAndGoesWhenTheyCome) {
    // The series may carry the chart's own id: the ring still follows the chart.
    const QString rows = QStringLiteral("/app/rows.json");
    for (const char* seriesId : {"s", "c"}) {
        SCOPED_TRACE(seriesId);
        server.clearRequests();
        HttpResponse held = HttpResponse::json(kBars.toUtf8());
        held.hold = true;
        server.script(rows, held);
        m_page = page(QStringLiteral(R"(<GET id="d" url="rows.json" autoexecute="true"/>
            <CHART id="c" showlegend="false"><SERIES id="%1" type="bar" data="d" x="{data.x}" y="{data.y}"
            color="#FF0000"/></CHART>)")
                          .arg(QLatin1String(seriesId)));
        m_page->initialize();
        ASSERT_TRUE(HttpServer::waitUntil([&] { return !server.requestsTo(rows).isEmpty(); }));
        const auto& children = m_page->children();
        const auto found = std::find_if(children.begin(), children.end(), [](const WidgetModel::Ptr& m) {
            return dynamic_cast<ChartModel*>(m.get()) != nullptr;
        });
        ASSERT_NE(found, children.end());
        const auto* model = static_cast<const ChartModel*>(found->get());
        ChartView* view = showModel<ChartView>(*found, QSize(400, 300));
        ASSERT_TRUE(view);
        const std::vector<BusyView*> rings = findViews<BusyView>(view);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_TRUE(rings[0]->ringRect()) << "shown while the rows load";

        server.release();
        ASSERT_TRUE(HttpServer::waitUntil(
            [&] { return !model->busy() && !model->series()[0]->dataPoints().empty(); }));
        frame();
        EXPECT_FALSE(rings[0]->ringRect()) << "gone once they came";
        const auto bar = view->positionOf({QLatin1String(seriesId), 0});
        ASSERT_TRUE(bar);
        const QPoint at = (*bar + QPointF(0, 6)).toPoint() + view->mapTo(m_window.get(), QPoint());
        EXPECT_TRUE(near(shotOnWhite().pixelColor(at), Qt::red));
    }
}

} // namespace
} // namespace vyn::test
