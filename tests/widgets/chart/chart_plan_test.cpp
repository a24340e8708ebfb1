// Chart plans: the kind of chart, the plotted series, ticks, legend, annotations and selection, each
// made from a chart fed by DATA sources.

#include "widgets/chart/chart_fixture.h"
#include "helper/dt.h"
#include "helper/s.h"
#include "observable/color.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using ChartPlanTest = ChartTest;

// The x values are texts holding digits, so the same rows serve category and numeric axes. The
// last y is 0, which must still give a point.
const QString kRows = QStringLiteral(R"([{"x":"1","y":3},{"x":"2","y":5},{"x":"3","y":0}])");

// One row of the table of kinds: the chart's child elements, the kind expected from them, where
// nullopt means that none can be told, and the x axis type found once the kind has been asked for.
struct TypeCase {
    // This becomes part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    const char* children;
    std::optional<ChartType> expected;
    const char* xTypeAfter;
};

// TEST_P needs a fixture that offers GetParam(), so the parameter interface is added to the page
// fixture.
class ChartTypeRuleTest : public ChartTest, public ::testing::WithParamInterface<TypeCase> {};

// The series in the table name no source, so the kind rests on the series types, the stack
// attribute and the x axis type, not on rows.
TEST_P(ChartTypeRuleTest, TheSeriesTypesAndTheXAxisChooseTheKind) {
    const TypeCase& c = GetParam();
    ChartModel* model = chart(data(QStringLiteral("d"), kRows) + QStringLiteral("<CHART id=\"c\">") +
                              QString::fromUtf8(c.children) + QStringLiteral("</CHART>"));
    ASSERT_TRUE(model);
    // Keep this call before the check of the axis type: choosing the kind can change the model. An
    // x axis declared numeric under nothing but bars reads as category by the time the next line
    // looks at it.
    EXPECT_EQ(ChartPlanner::chartType(*model), c.expected);
    EXPECT_EQ(model->xaxis().type(), QString::fromUtf8(c.xTypeAfter));
}

// One circle series among lines is enough for a pie, and one stacked bar is enough to turn an
// all-bar chart on dates into a bar chart on categories. Plain bars on dates remain a time series,
// as does a time axis without any series. A stacked bar beside a line on dates fits no kind, and
// the axis then keeps its type.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartTypeRuleTest,
    ::testing::Values(
        TypeCase{"BarAndLineOnCategory", R"(<SERIES type="bar"/><SERIES type="line"/>)",
                 ChartType::ordinalComboChart, "category"},
        TypeCase{"BarAndLineOnNumeric", R"(<SERIES type="bar"/><SERIES type="line"/><XAXIS type="numeric"/>)",
                 ChartType::numericComboChart, "numeric"},
        TypeCase{"AllBarsOnNumericBecomeCategory", R"(<SERIES type="bar"/><XAXIS type="numeric"/>)",
                 ChartType::barChart, "category"},
        TypeCase{"StackedBarsOnDates",
                 R"(<SERIES type="bar" stack="s"/><SERIES type="bar"/><XAXIS type="date"/>)",
                 ChartType::barChart, "category"},
        TypeCase{"PlainBarsOnDates", R"(<SERIES type="bar"/><XAXIS type="date"/>)",
                 ChartType::timeSeriesChart, "date"},
        TypeCase{"NoSeriesOnDates", R"(<XAXIS type="time"/>)", ChartType::timeSeriesChart, "time"},
        TypeCase{"CircleAnywhere", R"(<SERIES type="line"/><SERIES type="circle"/>)", ChartType::pieChart,
                 "category"},
        TypeCase{"StackedBarAndLineOnDates",
                 R"(<SERIES type="bar" stack="s"/><SERIES type="line"/><XAXIS type="datetime"/>)",
                 std::nullopt, "datetime"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case is planned on a page that holds both sources; the series picks d or dates by its data
// attribute. A point series on the default axis counts as an ordinal combo chart, and a pie
// reports the category family for x.
TEST_F(ChartPlanTest, EveryKindIsPlannedFromItsDataSource) {
    struct Case {
        const char* children;
        ChartType type;
        AxisFamily xFamily;
    };
    const Case cases[] = {
        {R"(<SERIES id="s" type="bar" data="d" x="{data.x}" y="{data.y}"/>)", ChartType::barChart,
         AxisFamily::category},
        {R"(<SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}"/><XAXIS type="numeric"/>)",
         ChartType::numericComboChart, AxisFamily::numeric},
        {R"(<SERIES id="s" type="point" data="d" x="{data.x}" y="{data.y}"/>)", ChartType::ordinalComboChart,
         AxisFamily::category},
        {R"(<SERIES id="s" type="pie" data="d" x="{data.x}" y="{data.y}" label="{data.x}"/>)",
         ChartType::pieChart, AxisFamily::category},
        {R"(<SERIES id="s" type="line" data="dates" x="{data.x}" y="{data.y}"/><XAXIS type="datetime"/>)",
         ChartType::timeSeriesChart, AxisFamily::date},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // chart() replaces the fixture's page in every round, so a model pointer must not be
        // carried over to the next one.
        ChartModel* model = chart(
            data(QStringLiteral("d"), kRows) +
            data(
                QStringLiteral("dates"),
                QStringLiteral(
                    R"([{"x":"2024-03-01T00:00:00","y":1},{"x":"2024-03-02T00:00:00","y":2},{"x":"2024-03-03T00:00:00","y":3}])")) +
            QStringLiteral("<CHART id=\"c\">") + QString::fromUtf8(c.children) + QStringLiteral("</CHART>"));
        ASSERT_TRUE(model);
        const ChartPlan plan = ChartPlanner::plan(*model);
        EXPECT_EQ(plan.type, c.type);
        EXPECT_EQ(plan.x.family, c.xFamily);
        ASSERT_EQ(plan.series.size(), 1u);
        // Three rows give three points for every kind, so the row of kRows whose y is 0 is kept,
        // even in the pie.
        EXPECT_EQ(plan.series[0].points.size(), 3u);
    }
}

// One line series gets 22 rows: x and y run together from 0 to 20, and the last row has an x that
// is no number.
TEST_F(ChartPlanTest, PointsAreParsedForTheirAxesColouredAndLabelled) {
    QString rows = QStringLiteral("[");
    for (int i = 0; i < 21; ++i)
        rows += QStringLiteral(R"({"x":"%1","y":%2},)").arg(i).arg(i);
    // Each row made in the loop ends with a comma, so this last one closes the array without
    // leaving a trailing comma, which JSON does not allow.
    rows += QStringLiteral(R"({"x":"abc","y":1}])");
    ChartModel* model = chart(data(QStringLiteral("d"), rows) + QStringLiteral(R"(<CHART id="c">
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}"/><XAXIS type="numeric"/></CHART>)"));
    ASSERT_TRUE(model);
    const ChartPlan plan = ChartPlanner::plan(*model);
    // The reference points into the plan, which has to outlive it; at() throws if no series was
    // planned.
    const PlanSeries& s = plan.series.at(0);
    // The row with the unreadable x is counted as well: it is moved to 0, not dropped.
    ASSERT_EQ(s.points.size(), 22u);
    // A numeric x that is no number lies at 0.
    EXPECT_EQ(s.points[21].x, Value(0.0));
    // A series without a colour takes the palette's colour of its place, for every point.
    EXPECT_EQ(s.colorAt(0), ColorHelper::niceColors()[0]);
    // Index 20 is where a pie's slices turn black in the next test; a line keeps its one colour
    // however many points it has.
    EXPECT_EQ(s.colorAt(20), ColorHelper::niceColors()[0]);
    // A label falls back to a positive y, else to nothing.
    EXPECT_EQ(s.labelAt(3), QStringLiteral("3"));
    // The first row's y is 0, which is not positive, so no text is made from it.
    EXPECT_EQ(s.labelAt(0), QString());
    // With an id given, that id serves as the renderer key.
    EXPECT_EQ(s.rendererKey, QStringLiteral("s"));
}

// The first chart has three bar series, two without a colour; the second is a pie of 21 slices.
// The palette is indexed by the series' place in the one and by the slice's place in the other.
TEST_F(ChartPlanTest, SeriesWithoutAColourTakeThePalettesColoursInTurnAndPieSlicesTheirOwn) {
    ChartModel* model = chart(data(QStringLiteral("d"), kRows) + QStringLiteral(R"(<CHART id="c">
        <SERIES id="first" type="bar" data="d" x="{data.x}" y="{data.y}"/>
        <SERIES id="second" type="bar" data="d" x="{data.x}" y="{data.y}"/>
        <SERIES id="own" type="bar" data="d" x="{data.x}" y="{data.y}" color="#102030"/></CHART>)"));
    ASSERT_TRUE(model);
    const ChartPlan plan = ChartPlanner::plan(*model);
    ASSERT_EQ(plan.series.size(), 3u);
    const std::vector<quint32>& palette = ColorHelper::niceColors();
    EXPECT_EQ(plan.series[0].colorAt(0), palette[0]);
    EXPECT_EQ(plan.series[0].colorAt(1), palette[0]);
    EXPECT_EQ(plan.series[1].colorAt(0), palette[1]);
    // Six hex digits carry no alpha, so the colour becomes opaque: FF is put before 102030.
    EXPECT_EQ(plan.series[2].colorAt(0), 0xFF102030u) << "a colour of its own stays";

    QString rows = QStringLiteral("[");
    // The separator is itself an argument: rows 0 to 19 end with a comma and row 20 with nothing,
    // so the bracket added below completes the array.
    for (int i = 0; i < 21; ++i)
        rows += QStringLiteral(R"({"x":"s%1","y":1}%2)").arg(i).arg(i < 20 ? QStringLiteral(",") : QString());
    // The pie is asked for on the CHART element and its series has no type of its own.
    ChartModel* pie =
        chart(data(QStringLiteral("d"), rows + QLatin1Char(']')) + QStringLiteral(R"(<CHART id="c" type="pie">
        <SERIES id="p" data="d" x="{data.x}" y="{data.y}"/></CHART>)"));
    ASSERT_TRUE(pie);
    const ChartPlan slices = ChartPlanner::plan(*pie);
    // The second slice takes the second palette colour, where the second point of a bar series
    // above took the same colour as its first.
    EXPECT_EQ(slices.series.at(0).colorAt(1), palette[1]);
    EXPECT_EQ(slices.series.at(0).colorAt(20), 0xFF000000u) << "the 21st slice is black";
}

// The second row's label is only blanks, which counts as no label. With labelled set to true that
// row is left out of the plan, so one of the two rows remains.
TEST_F(ChartPlanTest, ALabelledSeriesPlotsOnlyLabelledPoints) {
    ChartModel* model = chart(
        data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":1,"l":"one"},{"x":"b","y":2,"l":"  "}])")) +
        QStringLiteral(R"(<CHART id="c"><SERIES type="bar" data="d" x="{data.x}" y="{data.y}"
                                   label="{data.l}" labelled="true"/></CHART>)"));
    ASSERT_TRUE(model);
    const ChartPlan plan = ChartPlanner::plan(*model);
    // The size check guards the plain index on the next line.
    ASSERT_EQ(plan.series.at(0).points.size(), 1u);
    EXPECT_EQ(plan.series[0].points[0].label, QStringLiteral("one"));
    // All bars: the default grouping is written into the model.
    EXPECT_EQ(seriesOf(model, 0)->group(), QStringLiteral("defaultgrouping"));
}

// The value axis is given an interval and the plan turns it into a number of ticks. Without an
// interval no count is asked for, which is not the same as the fallback step for a bad one.
TEST_F(ChartPlanTest, AnIntervalAsksForATickCount) {
    struct Case {
        // A null pointer means that the chart gets no YAXIS element at all.
        const char* interval;
        std::optional<int> count;
    };
    // y values 0 to 20; an interval that is no number, or 0 or below, steps by 2.
    const Case cases[] = {{"5", 5}, {"abc", 11}, {"0", 11}, {"-4", 11}, {nullptr, std::nullopt}};
    // The counts are the range divided by the step, plus one for the tick at the start: a step of
    // 5 gives 20 / 5 + 1 = 5 ticks, at 0, 5, 10, 15 and 20, and the fallback step of 2 gives 20 /
    // 2 + 1 = 11.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval ? c.interval : "none");
        const QString axis =
            c.interval ? QStringLiteral("<YAXIS interval=\"%1\"/>").arg(QString::fromUtf8(c.interval))
                       : QString();
        ChartModel* model =
            chart(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":0},{"x":"b","y":20}])")) +
                  QStringLiteral(R"(<CHART id="c"><SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/>)") +
                  axis + QStringLiteral("</CHART>"));
        ASSERT_TRUE(model);
        EXPECT_EQ(ChartPlanner::plan(*model).y.tickCount, c.count);
    }
}

TEST_F(ChartPlanTest, AxisBoundsThatAreNoNumbersFailTheBuild) {
    ChartModel* model = chart(data(QStringLiteral("d"), kRows) + QStringLiteral(R"(<CHART id="c">
        <SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/><YAXIS min="0" max="lots"/></CHART>)"));
    // The bad bound does no harm while the chart is built from the page; it is planning that
    // fails.
    ASSERT_TRUE(model);
    // One bad bound is enough, although min is a proper number. The caller gets an exception
    // rather than a plan with that bound left out.
    EXPECT_THROW(ChartPlanner::plan(*model), ChartPlanError);
}

// Makes a time in March 2024 from a day and an hour by way of an ISO text: day(5, 7) is read from
// 2024-03-05T07:00:00. Both numbers are padded to two digits to keep that form, and value() relies
// on the text being a real date, so pass days 1 to 31 and hours 0 to 23.
DateTime day(int d, int hour = 0) {
    return S::toDate(Value(QStringLiteral("2024-03-%1T%2:00:00")
                               .arg(d, 2, 10, QLatin1Char('0'))
                               .arg(hour, 2, 10, QLatin1Char('0'))))
        .value();
}

// The ticks come straight from dateTimeTicks(), without a page or a model, which is why this is a
// plain TEST.
TEST(DateTicksTest, AnIntervalStepsFromTheStartOfTheFirstUnitToTheEndOfTheLast) {
    struct Case {
        const char* name;
        std::vector<DateTime> dates;
        const char* interval;
        std::vector<DateTime> expected;
    };
    // In the first case the range opens at midnight of the 1st and closes at midnight after the
    // 3rd, so three dates give four ticks. A last date exactly at midnight adds no further day. A
    // single date is its own tick and keeps its hour. An interval without an amount is not used,
    // and every date becomes a tick as it stands.
    const Case cases[] = {
        {"ThreeDaysByDay", {day(1, 10), day(2, 10), day(3, 10)}, "1 day", {day(1), day(2), day(3), day(4)}},
        {"LastAtMidnight", {day(1, 10), day(2, 10), day(3)}, "1 day", {day(1), day(2), day(3)}},
        {"OneDate", {day(5, 7)}, "1 day", {day(5, 7)}},
        {"NoAmount", {day(1, 10), day(3, 10)}, "day", {day(1, 10), day(3, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the label pattern; only the dates matter here, so none is given.
        const std::vector<Tick> ticks =
            ChartPlanner::dateTimeTicks(c.dates, std::nullopt, QString::fromUtf8(c.interval));
        std::vector<DateTime> got;
        for (const Tick& t : ticks)
            got.push_back(t.date);
        // This stops the test if the counts differ, since the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].micros, c.expected[i].micros) << i;
    }
}

TEST(DateTicksTest, TwoWeeksAdvanceByFourteenDays) {
    const std::vector<Tick> ticks =
        ChartPlanner::dateTimeTicks({day(1), day(20)}, std::nullopt, QStringLiteral("2 weeks"));
    // 1 March 2024 is a Friday. Whether its week starts on Sunday or Monday, the steps reach 10 or
    // 11 March and then 24 or 25 March, which is the first tick past the 20th, so at least three
    // are needed.
    ASSERT_GE(ticks.size(), 3u);
    // Ticks start at the start of the first date's week and step by fourteen days.
    EXPECT_LE(ticks.front().date.micros, day(1).micros);
    // The difference is in microseconds. The last factor is a qint64 because the product,
    // 1,209,600,000,000, does not fit in 32 bits.
    EXPECT_EQ(ticks[1].date.micros - ticks[0].date.micros, 14 * 24 * 3600 * qint64(1000000));
    // The last tick may lie after the last date but not before it, or that date would fall outside
    // the ticks.
    EXPECT_GE(ticks.back().date.micros, day(20).micros);
}

TEST(DateTicksTest, TicksAreCappedAndLabelledWithThePattern) {
    // A millisecond over a month would be billions of ticks: one tick per date instead.
    const std::vector<Tick> many =
        ChartPlanner::dateTimeTicks({day(1), day(2), day(30)}, std::nullopt, QStringLiteral("1 ms"));
    // The 29 days between the first and last date hold about 2.5 billion milliseconds, so the
    // interval is given up and the three dates themselves are the ticks.
    EXPECT_EQ(many.size(), 3u);
    const std::vector<Tick> labelled =
        ChartPlanner::dateTimeTicks({day(1), day(2)}, QStringLiteral("d MMM"), QStringLiteral("1 d"));
    // Both dates are at midnight, so neither end is widened and there are two ticks. The short
    // unit d works like day.
    ASSERT_EQ(labelled.size(), 2u);
    EXPECT_EQ(labelled[0].label, QStringLiteral("1 Mar"));
    EXPECT_EQ(labelled[1].label, QStringLiteral("2 Mar"));
}

// Each case changes only the x axis or the chart's orientation, while the y axis keeps one label
// size throughout.
TEST_F(ChartPlanTest, XTickLabelsFollowRotationVisibilityAndOrientation) {
    struct Case {
        const char* axis;
        const char* chartAttributes;
        std::optional<double> fontSize;
        double rotation;
        double offset;
    };
    // A rotation of 90 and one of -30 both come out negative, so the sign in the page does not
    // choose the direction. The upright offsets fit 8 plus 80 times the sine of the angle: 88 at
    // 90 degrees, 48 at 30 and 8 at none. Horizontal bars get 20 more at 90. No labelsize leaves
    // the font size unset, while hidden labels are given size 0.
    const Case cases[] = {
        {R"(labelrotation="90")", "", std::nullopt, -90, 88},
        {R"(labelrotation="90")", R"(horizontal="true")", std::nullopt, -90, 108},
        {R"(labelrotation="-30" labelsize="9")", "", 9.0, -30, 48},
        {R"(labelvisible="false")", "", 0.0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        ChartModel* model =
            chart(data(QStringLiteral("d"), kRows) +
                  QStringLiteral("<CHART id=\"c\" %1><SERIES type=\"bar\" data=\"d\" x=\"{data.x}\" "
                                 "y=\"{data.y}\"/><XAXIS %2/><YAXIS labelsize=\"11\"/></CHART>")
                      .arg(QString::fromUtf8(c.chartAttributes), QString::fromUtf8(c.axis)));
        ASSERT_TRUE(model);
        const ChartPlan plan = ChartPlanner::plan(*model);
        EXPECT_EQ(plan.x.labels.fontSize, c.fontSize);
        EXPECT_EQ(plan.x.labels.rotation, c.rotation);
        EXPECT_EQ(plan.x.labels.offsetFromAxis, c.offset);
        // The y axis keeps its own size in every case, also where the bars are horizontal, so the
        // label settings are not swapped with the orientation.
        EXPECT_EQ(plan.y.labels.fontSize, 11.0);
    }
}

// Bottom is the answer for any word in the table that is not matched, so Top and False with
// capitals both end there. Whether there is a legend at all is not decided by this function; the
// next test covers that.
TEST(LegendPositionTest, WordsAreComparedExactly) {
    const std::pair<const char*, LegendPosition> cases[] = {
        {"left", LegendPosition::start},  {"start", LegendPosition::start}, {"right", LegendPosition::end},
        {"end", LegendPosition::end},     {"top", LegendPosition::top},     {"Top", LegendPosition::bottom},
        {"False", LegendPosition::bottom}};
    for (const auto& [word, position] : cases)
        EXPECT_EQ(ChartPlanner::legendPosition(QString::fromUtf8(word)), position) << word;
}

TEST_F(ChartPlanTest, LegendAndTitlesFollowTheChartsAttributes) {
    ChartModel* model =
        chart(data(QStringLiteral("d"), kRows) + QStringLiteral(R"(<CHART id="c" showlegend="false">
        <SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/><XAXIS title="Month"/><YAXIS title="Sales"/></CHART>)"));
    ASSERT_TRUE(model);
    // Not const, because the pie's plan is assigned to it further down.
    ChartPlan plan = ChartPlanner::plan(*model);
    // The exact word false leaves the plan without a legend.
    EXPECT_FALSE(plan.legend);
    // Both titles are optional and are checked here before the next lines dereference them.
    ASSERT_TRUE(plan.xTitle && plan.yTitle);
    EXPECT_EQ(plan.xTitle->side, TitleSide::bottom);
    EXPECT_EQ(plan.yTitle->side, TitleSide::start);

    // This chart's id is p, so chart() has to be told it; with the default c the lookup would not
    // find the model. The type on the CHART element, written with a capital, makes it a pie
    // although its series is a bar.
    ChartModel* pie =
        chart(data(QStringLiteral("d"), kRows) +
                  QStringLiteral(R"(<CHART id="p" type="Circle" showlegend="right" legendsize="15">
        <SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/></CHART>)"),
              QStringLiteral("p"));
    ASSERT_TRUE(pie);
    plan = ChartPlanner::plan(*pie);
    ASSERT_TRUE(plan.legend);
    EXPECT_EQ(plan.legend->position, LegendPosition::end);
    // The pie's legend is marked as one of the data: its entries stand for slices, not for series.
    EXPECT_TRUE(plan.legend->ofData);
}

// Five labels are declared and three fit. One has an end without a start and one has no place at
// all, and neither may stop the others from being planned or change their order.
TEST_F(ChartPlanTest, LabelsBecomeLinesAndBandsAndMisfitsAreSkipped) {
    ChartModel* model = chart(data(QStringLiteral("d"), kRows) + QStringLiteral(R"(<CHART id="c">
        <SERIES type="line" data="d" x="{data.x}" y="{data.y}"/><XAXIS type="numeric"/>
        <LABEL id="line" x="2" label="two" anchor="END"/>
        <LABEL id="band" x1="1" x2="3" color="red" position="inside"/>
        <LABEL id="nostart" x2="3"/>
        <LABEL id="limit" y="50" startlabel="low"/>
        <LABEL id="none"/>
        </CHART>)"));
    ASSERT_TRUE(model);
    const ChartPlan plan = ChartPlanner::plan(*model);
    ASSERT_EQ(plan.annotations.size(), 3u);
    const Annotation& line = plan.annotations[0];
    EXPECT_TRUE(line.domain);
    // A label with a single x is a line, held as a band whose start and end are equal. The text 2
    // becomes a number because the x axis is numeric.
    EXPECT_EQ(line.start, Value(2.0));
    EXPECT_EQ(line.end, Value(2.0));
    // The anchor word is read whatever its case.
    EXPECT_EQ(line.anchor, AnnotationAnchor::end);
    EXPECT_EQ(line.middleLabel, QStringLiteral("two"));
    const Annotation& band = plan.annotations[1];
    EXPECT_EQ(band.start, Value(1.0));
    EXPECT_EQ(band.end, Value(3.0));
    EXPECT_EQ(band.position, AnnotationPosition::inside);
    const Annotation& limit = plan.annotations[2];
    // A label placed by y lies on the value axis, so domain is false.
    EXPECT_FALSE(limit.domain);
    // The value is kept although the highest y in the rows is 5; a label need not lie within the
    // data.
    EXPECT_EQ(limit.start, Value(50.0));
    // Without a labelsize the text gets size 12.
    EXPECT_EQ(limit.fontSize, 12);
    EXPECT_EQ(limit.startLabel, QStringLiteral("low"));
    EXPECT_TRUE(
        log->entries.join('\n').contains(QStringLiteral("Chart label nostart does not fit its axis")));
}

// A selection is a list of pairs, each a series id and a zero-based point index. The first series
// has three rows, the second one having a fraction and no label, and the other series has a single
// row.
TEST_F(ChartPlanTest, ASelectionWritesOneMapPerDatumFromItsOwnSeries) {
    ChartModel* model = chart(
        data(QStringLiteral("d"),
             QStringLiteral(R"([{"x":"a","y":1,"l":"A"},{"x":"b","y":2.5},{"x":"c","y":3,"l":"C"}])")) +
        data(QStringLiteral("e"), QStringLiteral(R"([{"x":"c","y":30}])")) + QStringLiteral(R"(<CHART id="c">
                                   <SERIES id="one" type="line" data="d" x="{data.x}" y="{data.y}" label="{data.l}"/>
                                   <SERIES id="two" type="line" data="e" x="{data.x}" y="{data.y}"/></CHART>)"));
    ASSERT_TRUE(model);
    const ChartPlan plan = ChartPlanner::plan(*model);

    // An empty selection succeeds with an empty value, unlike the failed lookups at the end, which
    // give no value at all.
    EXPECT_EQ(ChartPlanner::selectionValue(plan, {}), Value());

    // Index 2 is the third row, so the map must carry c, 3 and C.
    const auto one = ChartPlanner::selectionValue(plan, {{QStringLiteral("one"), 2}});
    ASSERT_TRUE(one && one->isList());
    ASSERT_EQ(one->asList().size(), 1u);
    const ValueMap& first = one->asList()[0].asMap();
    EXPECT_EQ(first.value(QStringLiteral("_id")), Value(QStringLiteral("one")));
    EXPECT_EQ(first.value(QStringLiteral("_x")), Value(QStringLiteral("c")));
    // The number type matters here: 3 is published as an integer, while 2.5 below stays a
    // fraction.
    EXPECT_EQ(first.value(QStringLiteral("_y")), Value(qint64(3))) << "a whole number reads as one";
    EXPECT_EQ(S::toStr(first.value(QStringLiteral("_y"))), QStringLiteral("3"));
    const auto half = ChartPlanner::selectionValue(plan, {{QStringLiteral("one"), 1}});
    ASSERT_TRUE(half);
    EXPECT_EQ(half->asList()[0].asMap().value(QStringLiteral("_y")), Value(2.5));
    EXPECT_EQ(first.value(QStringLiteral("_label")), Value(QStringLiteral("C")));

    // Two series: each map comes from its own datum.
    const auto both =
        ChartPlanner::selectionValue(plan, {{QStringLiteral("one"), 2}, {QStringLiteral("two"), 0}});
    ASSERT_TRUE(both);
    // The maps follow the order of the picks.
    ASSERT_EQ(both->asList().size(), 2u);
    const ValueMap& second = both->asList()[1].asMap();
    EXPECT_EQ(second.value(QStringLiteral("_id")), Value(QStringLiteral("two")));
    // Index 0 is looked up in the series named beside it: the value is 30 from e, not the 1 that
    // series one has at the same index.
    EXPECT_EQ(second.value(QStringLiteral("_y")), Value(qint64(30)));
    // This series has no label attribute. The published label stays empty and is not filled in
    // from the positive y as labelAt() does.
    EXPECT_EQ(second.value(QStringLiteral("_label")), Value());

    // An unknown series id gives no result, and so does an index past the end, as 4 is in a series
    // with one point. Callers must therefore check the optional before they use it.
    EXPECT_FALSE(ChartPlanner::selectionValue(plan, {{QStringLiteral("three"), 0}}));
    EXPECT_FALSE(ChartPlanner::selectionValue(plan, {{QStringLiteral("two"), 4}}));
}

} // namespace
} // namespace vyn::test
