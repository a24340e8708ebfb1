// The chart element: its children, how it listens to their sources and how rows become points and
// annotation records.

#include "widgets/chart/chart_fixture.h"
#include "observable/color.h"

namespace vyn::test {
namespace {

using ChartModelTest = ChartTest;

// Both series name the source d, and chart() lets the page settle before it returns, so the points
// can be read at once. Each row gives one point to every series: the second row becomes Feb:2 in
// the first and Feb:5 in the second.
TEST_F(ChartModelTest, TwoSeriesOnOneSourceAreFilledByOneDeliveryToTheChartAlone) {
    ChartModel* c = chart(
        data(QStringLiteral("d"), QStringLiteral(R"([{"m":"Jan","a":1,"b":4},{"m":"Feb","a":2,"b":5}])")) +
        QStringLiteral(R"(<CHART id="c">
                               <SERIES id="s1" data="d" type="bar" x="{data.m}" y="{data.a}"/>
                               <SERIES id="s2" data="d" type="bar" x="{data.m}" y="{data.b}"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    EXPECT_EQ(points(seriesOf(c, 0)), (QStringList{"Jan:1", "Feb:2"}));
    EXPECT_EQ(points(seriesOf(c, 1)), (QStringList{"Jan:4", "Feb:5"}));
    // The series withdrew in favour of the chart, which listens once.
    EXPECT_EQ(sourceOf(m_page, QStringLiteral("d"))->dataListenerCount(), 1);
    // After a delivery a templated attribute holds its value for the last row.
    EXPECT_EQ(seriesOf(c, 0)->x(), QStringLiteral("Feb"));
    // Although x() now reads only the last row's value, data() still holds the whole delivery,
    // both rows of it.
    EXPECT_EQ(Data(seriesOf(c, 0)->data()).size(), 2);
}

// The backslashes belong to the JSON, so the row's text is a<b & "c" with plain quotes. The angle
// bracket, ampersand and quotes must reach the point unchanged, both where the template is the
// whole attribute and where text follows it, as in the label.
TEST_F(ChartModelTest, RowTextsAreTakenAsTheyAreNotEscaped) {
    ChartModel* c =
        chart(data(QStringLiteral("d"), QStringLiteral(R"([{"k":"a<b & \"c\"","v":3}])")) +
              QStringLiteral(R"(<CHART id="c"><SERIES data="d" type="bar" x="{data.k}" y="{data.v}"
                               label="{data.k}!"/></CHART>)"));
    ASSERT_TRUE(c);
    // The size is asserted first because the next lines index the list, which would be undefined
    // on an empty one.
    ASSERT_EQ(seriesOf(c, 0)->dataPoints().size(), 1u);
    EXPECT_EQ(seriesOf(c, 0)->dataPoints()[0].x, QStringLiteral("a<b & \"c\""));
    EXPECT_EQ(seriesOf(c, 0)->dataPoints()[0].label, QStringLiteral("a<b & \"c\"!"));
}

// The first series lacks x, the second lacks y, and the third has both but names a source that the
// page does not hold.
TEST_F(ChartModelTest, SeriesWithoutAnAxisTemplateOrSourceStayEmptyQuietly) {
    ChartModel* c = chart(data(QStringLiteral("d"), QStringLiteral(R"([{"x":1,"y":2}])")) +
                          QStringLiteral(R"(<CHART id="c">
                               <SERIES type="line" data="d" y="{data.y}"/>
                               <SERIES type="line" data="d" x="{data.x}"/>
                               <SERIES type="line" data="nowhere" x="{data.x}" y="{data.y}"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(seriesOf(c, i)->dataPoints().empty()) << i;
    // A source that cannot be found must leave no trace of its id in the log either.
    EXPECT_FALSE(log->entries.join('\n').contains(QStringLiteral("nowhere")));
}

TEST_F(ChartModelTest, APlainColourPaintsEveryPointAndATemplateEachItsOwn) {
    ChartModel* c =
        chart(data(QStringLiteral("d"),
                   QStringLiteral(R"([{"x":"a","y":1,"c":"blue"},{"x":"b","y":2,"c":"green"}])")) +
              QStringLiteral(R"(<CHART id="c">
                               <SERIES type="bar" data="d" x="{data.x}" y="{data.y}" color="red"/>
                               <SERIES type="bar" data="d" x="{data.x}" y="{data.y}" color="{data.c}"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    // toColor() gives an optional, which is compared as it is with the colour a point holds.
    const auto red = ColorHelper::toColor(QStringLiteral("red"));
    EXPECT_EQ(seriesOf(c, 0)->dataPoints()[0].color, red);
    EXPECT_EQ(seriesOf(c, 0)->dataPoints()[1].color, red);
    // The two points must differ. After the delivery the attribute itself holds the last row's
    // green, so colours have to be taken while each row is worked through; read afterwards, both
    // would be green.
    EXPECT_EQ(seriesOf(c, 1)->dataPoints()[0].color, ColorHelper::toColor(QStringLiteral("blue")));
    EXPECT_EQ(seriesOf(c, 1)->dataPoints()[1].color, ColorHelper::toColor(QStringLiteral("green")));
}

TEST_F(ChartModelTest, AnEmptyDeliveryEmptiesItsSeriesButLeavesLabelsWithoutSourceAlone) {
    ChartModel* c = chart(data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":1}])")) +
                          QStringLiteral(R"(<CHART id="c">
                               <SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/>
                               <LABEL y="5" label="limit"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->labels().size(), 1u);
    // A LABEL without a data attribute gets its single record from its own attributes, without
    // waiting for any rows.
    ASSERT_EQ(c->labels()[0]->dataLabels().size(), 1u);
    EXPECT_EQ(c->labels()[0]->dataLabels()[0].y, QStringLiteral("5"));
    // Without a color attribute the record holds 0.
    EXPECT_EQ(c->labels()[0]->dataLabels()[0].color, 0u);

    // The rows are handed to the chart directly, bypassing the source; nullopt stands for a
    // delivery that brought nothing.
    c->takeRows(QStringLiteral("d"), std::nullopt);
    EXPECT_TRUE(seriesOf(c, 0)->dataPoints().empty());
    // The series drops its former rows as well as its points, so data() cannot show rows that the
    // points no longer match.
    EXPECT_TRUE(seriesOf(c, 0)->data().isNone());
    EXPECT_EQ(c->labels()[0]->dataLabels().size(), 1u);
}

// The chart listens to two sources here. The label's records come from marks alone, in row order,
// whatever the series gets from d.
TEST_F(ChartModelTest, LabelsBoundToASourceMakeOneRecordPerRow) {
    ChartModel* c = chart(
        data(QStringLiteral("d"), QStringLiteral(R"([{"x":"a","y":1}])")) +
        data(QStringLiteral("marks"), QStringLiteral(R"([{"at":"a","t":"first"},{"at":"b","t":"x<y"}])")) +
        QStringLiteral(R"(<CHART id="c">
                               <SERIES type="bar" data="d" x="{data.x}" y="{data.y}"/>
                               <LABEL data="marks" x="{data.at}" label="{data.t}" labelsize="9" color="red"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    const auto& records = c->labels()[0]->dataLabels();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].x, QStringLiteral("a"));
    EXPECT_EQ(records[1].label, QStringLiteral("x<y"));
    // Plain attributes such as labelsize and color are repeated on every record, so the second row
    // has them too; the text 9 reads as a number.
    EXPECT_EQ(records[1].labelsize, 9);
    // A record holds a bare colour rather than an optional, hence the value() on the expected
    // side.
    EXPECT_EQ(records[1].color, ColorHelper::toColor(QStringLiteral("red")).value());
}

// No series has a source, so only the reading of the attributes is tested.
TEST_F(ChartModelTest, TypeWordsAreNormalisedAndUnknownOnesWarned) {
    ChartModel* c = chart(QStringLiteral(R"(<CHART id="c">
                               <SERIES id="a" type="  BAR "/>
                               <SERIES id="b"/>
                               <SERIES id="p" type="Point"/>
                               <XAXIS type="DateTime"><title>When</title></XAXIS>
                               <YAXIS type="sideways"/>
                             </CHART>)"));
    ASSERT_TRUE(c);
    EXPECT_EQ(seriesOf(c, 0)->type(), QStringLiteral("bar"));
    // A missing type stays empty in the model, although the warning below words it as null.
    EXPECT_EQ(seriesOf(c, 1)->type(), std::nullopt);
    EXPECT_EQ(seriesOf(c, 2)->type(), QStringLiteral("point"));
    const QString logged = log->entries.join('\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("Unknown ChartSeriesType: null")));
    // The word point is warned about and yet kept as the type; the planner tests make an ordinal
    // combo chart of it.
    EXPECT_TRUE(logged.contains(QStringLiteral("Unknown ChartSeriesType: point")));
    EXPECT_EQ(c->xaxis().type(), QStringLiteral("datetime"));
    // The title comes from a child element here; the plan tests give it as an attribute.
    EXPECT_EQ(c->xaxis().title(), QStringLiteral("When"));
    // An unknown word falls back to the axis's own default, numeric for y, while an unknown x axis
    // type in the next test becomes category.
    EXPECT_EQ(c->yaxis().type(), QStringLiteral("numeric"));
}

TEST_F(ChartModelTest, AttributesReadTheirDefaultsWhenAbsent) {
    ChartModel* c =
        chart(QStringLiteral(R"(<CHART id="c"><SERIES type="line"/><XAXIS type="nothing"/></CHART>)"));
    ASSERT_TRUE(c);
    const ChartSeriesModel* s = seriesOf(c, 0);
    EXPECT_EQ(s->radius(), 3.5);
    EXPECT_TRUE(s->showline());
    EXPECT_TRUE(s->showpoints());
    EXPECT_FALSE(s->showarea());
    EXPECT_FALSE(s->labelled());
    EXPECT_EQ(c->xaxis().type(), QStringLiteral("category"));
    EXPECT_TRUE(c->xaxis().labelvisible());
    EXPECT_EQ(c->xaxis().labelrotation(), 0);
    // The chart has no YAXIS element at all, yet yaxis() can be read and gives defaults.
    EXPECT_FALSE(c->yaxis().truncate());
    EXPECT_EQ(c->showlegend(), QStringLiteral("bottom"));
    EXPECT_FALSE(c->busy());
}

} // namespace
} // namespace vyn::test
