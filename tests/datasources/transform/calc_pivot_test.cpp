/*
 * Runs small JSON row sets through CALC and PIVOT elements and compares what comes out. A test
 * builds its source from markup with source(), feeds it with run(), and reads back either one
 * column, where "-" stands for a row without a value, or whole rows as key=value texts. The calc
 * cases sit in one table for a single parameterised test. The pivot tests also read log->entries,
 * where a pivot that cannot run gives its reason while the rows pass through.
 */
#include "transform_fixture.h"
#include "support/case_names.h"

#include <algorithm>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// --- calc ---------------------------------------------------------------------------------------------

struct CalcCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    const char* element;
    const char* rows;
    QStringList expected; // each row's "t"
};

class CalcTest : public TransformTest, public ::testing::WithParamInterface<CalcCase> {};

TEST_P(CalcTest, WritesTheComputedValueIntoEachRow) {
    const CalcCase& c = GetParam();
    TestSource* src = source(QString::fromUtf8(c.element));
    ASSERT_TRUE(src);
    EXPECT_EQ(column(run(src, rows(c.rows)), QStringLiteral("t")), c.expected);
}

// Numeric texts take part in a sum, other texts are skipped: 10 + "5" = 15. In SumByGroup A gets 1
// + 3 = 4, and the row without a cat gets no result. An average divides by the numbers found, (2 +
// 4 + 6) / 3 = 4, while count takes "" but not a missing field. With group='a,b' a row with a=1
// and one with b=1 share a group, 1 + 2 = 3. Eval rounds 4.5 to 5 and 4.4 to 4, and a failed eval
// leaves no t even where the row brought 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcTest,
    ::testing::Values(
        CalcCase{"SumSkipsWhatIsNoNumberButWritesEveryRow",
                 "<CALC operation='sum' source='v' target='t'/>",
                 R"([{"v":10},{"v":"5"},{"v":"abc"},{}])",
                 {"15", "15", "15", "15"}},
        CalcCase{"SumByGroup",
                 "<CALC operation='sum' source='v' target='t' group='cat'/>",
                 R"([{"cat":"A","v":1},{"cat":"B","v":2},{"cat":"A","v":3},{"v":4}])",
                 {"4", "2", "4", "-"}},
        CalcCase{"CountCountsAnyValue",
                 "<CALC operation='count' source='v' target='t'/>",
                 R"([{"v":1},{"v":"x"},{"v":""},{}])",
                 {"3", "3", "3", "3"}},
        CalcCase{"CntIsCount",
                 "<CALC operation='cnt' source='v' target='t' group='g'/>",
                 R"([{"g":1,"v":1},{"g":2,"v":1},{"g":1,"v":1}])",
                 {"2", "1", "2"}},
        CalcCase{"AvgDividesByTheValuesThatAreNumbers",
                 "<CALC operation='avg' source='v' target='t'/>",
                 R"([{"v":2},{"v":4},{"v":"x"},{"v":"6"}])",
                 {"4", "4", "4", "4"}},
        CalcCase{"AvgWithPrecision",
                 "<CALC operation='avg' source='v' target='t' precision='2'/>",
                 R"([{"v":1},{"v":2},{"v":2}])",
                 {"1.67", "1.67", "1.67"}},
        CalcCase{"AvgWithPrecisionOfHugeAndTinyValues",
                 "<CALC operation='avg' source='v' target='t' precision='2' group='g'/>",
                 R"([{"g":1,"v":2e21},{"g":1,"v":4e21},{"g":2,"v":0.0000001}])",
                 {"3e+21", "3e+21", "0"}},
        CalcCase{
            "AvgWithPrecisionOfValuesWrittenWithAPointAndAnExponent",
            "<CALC operation='avg' source='v' target='t' precision='12' group='g'/>",
            R"([{"g":1,"v":2e21},{"g":1,"v":3e21},{"g":2,"v":2e-9},{"g":2,"v":3e-9},{"g":3,"v":-2.5e30}])",
            {"2.5e+21", "2.5e+21", "2.5e-09", "2.5e-09", "-2.5e+30"}},
        CalcCase{"AvgReadsDottedPathsAsSumDoes",
                 "<CALC operation='avg' source='a.v' target='t'/>",
                 R"([{"a":{"v":2}},{"a":{"v":4}}])",
                 {"3", "3"}},
        CalcCase{"AvgOfAGroupWithoutNumbersWritesNothing",
                 "<CALC operation='avg' source='v' target='t' group='g'/>",
                 R"([{"g":1,"v":"x"},{"g":2,"v":5}])",
                 {"-", "5"}},
        CalcCase{"Min",
                 "<CALC operation='min' source='v' target='t'/>",
                 R"([{"v":3},{"v":-1},{"v":7}])",
                 {"-1", "-1", "-1"}},
        CalcCase{"Max",
                 "<CALC operation='max' source='v' target='t'/>",
                 R"([{"v":3},{"v":-1},{"v":7}])",
                 {"7", "7", "7"}},
        CalcCase{"MinOfTextsComparesNumbers",
                 "<CALC operation='MIN' source='v' target='t'/>",
                 R"([{"v":"10"},{"v":"9"}])",
                 {"9", "9"}},
        CalcCase{"TotalCountsEqualValues",
                 "<CALC operation='total' source='v' target='t'/>",
                 R"([{"v":"red"},{"v":"blue"},{"v":"red"},{"v":1},{"v":"1"}])",
                 {"2", "1", "2", "1", "1"}},
        CalcCase{"GroupKeysFromDifferentFieldsMeet",
                 "<CALC operation='sum' source='v' target='t' group='a,b'/>",
                 R"([{"a":1,"v":1},{"b":1,"v":2}])",
                 {"3", "3"}},
        CalcCase{"EvalWithPrecisionRounds",
                 "<CALC operation='eval' source='{data.a} * {data.b}' target='t' precision='0'/>",
                 R"([{"a":1.5,"b":3},{"a":2,"b":2.2}])",
                 {"5", "4"}},
        CalcCase{"EvalFailureWritesNoValue",
                 "<CALC operation='eval' source='{data.a} *' target='t'/>",
                 R"([{"a":1,"t":9}])",
                 {"-"}},
        CalcCase{"UnknownOperationDoesNothing",
                 "<CALC operation='median' source='v' target='t'/>",
                 R"([{"v":1}])",
                 {"-"}},
        CalcCase{"NoSourceDoesNothing", "<CALC operation='sum' target='t'/>", R"([{"v":1}])", {"-"}},
        CalcCase{"Disabled",
                 "<CALC operation='sum' source='v' target='t' enabled='false'/>",
                 R"([{"v":1}])",
                 {"-"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table above compares texts, where a real 15 and an integer 15 look alike, so the kind of
// value is checked here. Three calcs work on the same rows, each with a target of its own.
TEST_F(TransformTest, CalcWritesRealsForAggregatesAndIntegersForCounts) {
    TestSource* src = source(QStringLiteral("<CALC operation='sum' source='v' target='s'/>"
                                            "<CALC operation='count' source='v' target='c'/>"
                                            "<CALC operation='total' source='v' target='n'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"v":1},{"v":2}])"));
    const ValueMap& row = out[0].asMap();
    EXPECT_TRUE(row.value(QStringLiteral("s")).isDouble());
    EXPECT_TRUE(row.value(QStringLiteral("c")).isInt());
    EXPECT_TRUE(row.value(QStringLiteral("n")).isInt());
}

// --- pivot --------------------------------------------------------------------------------------------

/// A row's entries as "key=value", in order.
QStringList entries(const Value& row) {
    QStringList out;
    for (const auto& [k, v] : row.asMap())
        out << k + QLatin1Char('=') + S::toStr(v).value_or(QStringLiteral("-"));
    return out;
}

// For rows whose key order a test does not fix; both sides of the comparison have to go through
// it.
QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(TransformTest, PivotGivesTheCrossTableWithItsSummaryRows) {
    TestSource* src = source(QStringLiteral("<PIVOT row='year' column='region' field='amount'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"year":2023,"region":"north","amount":10},
                                        {"year":2023,"region":"south","amount":5},
                                        {"year":2024,"region":"north","amount":7}])"));
    // Two years, then the AVG row and the TOTAL row.
    ASSERT_EQ(out.length(), 4);
    EXPECT_EQ(entries(out[0]),
              (QStringList{"TIME=2023", "north=10.0", "south=5.0", "AVG=7.50", "TOTAL=15.0"}));
    // 2024 has no south record, so it gets no south key, and its average is 7 / 1, not 7 / 2.
    EXPECT_EQ(entries(out[1]), (QStringList{"TIME=2024", "north=7.0", "AVG=7.00", "TOTAL=7.0"}));
    // A column's average, by contrast, divides by the number of rows: south is 5 / 2 = 2.50
    // although one year alone has it. AVG is the mean of the row averages, (7.50 + 7.00) / 2 =
    // 7.25.
    EXPECT_EQ(sorted(entries(out[2])),
              sorted({"TIME=AVG", "north=8.50", "south=2.50", "AVG=7.25", "TOTAL="}));
    // The columns add up to 10 + 7 and 5, and 22 is 15 + 7; here the AVG entry is the empty one.
    EXPECT_EQ(sorted(entries(out[3])),
              sorted({"TIME=TOTAL", "north=17.0", "south=5.0", "AVG=", "TOTAL=22.0"}));
    EXPECT_TRUE(log->entries.isEmpty()) << log->entries.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TransformTest, PivotAddsRecordsOfOneCellAndShowsNullForCellsWithoutNumbers) {
    TestSource* src = source(QStringLiteral("<PIVOT row='r' column='c' field='f'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"r":"x","c":"a","f":1},{"r":"x","c":"a","f":2.5},
                                        {"r":"x","c":"b","f":"n/a"}])"));
    ASSERT_EQ(out.length(), 3);
    // The two records of cell a add up to 1 + 2.5 = 3.5, while "n/a" is no number and adds
    // nothing. The average is 3.5 / 2 = 1.75, not a third, although three records belong to the
    // row.
    EXPECT_EQ(entries(out[0]), (QStringList{"TIME=x", "a=3.5", "b=null", "AVG=1.75", "TOTAL=3.5"}));
}

TEST_F(TransformTest, PivotColumnsNamedLikeItsOwnKeysShareThem) {
    TestSource* src = source(QStringLiteral("<PIVOT row='r' column='c' field='f'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"r":"x","c":"TIME","f":1},{"r":"x","c":"AVG","f":2}])"));
    ASSERT_EQ(out.length(), 3);
    // TIME first holds the row's label x and is overwritten by the cell 1.0, keeping its place at
    // the front. The cell under AVG gives way to the row's average, (1 + 2) / 2 = 1.50, yet the
    // total still counts it: 1 + 2 = 3.0.
    EXPECT_EQ(entries(out[0]), (QStringList{"TIME=1.0", "AVG=1.50", "TOTAL=3.0"}));
}

TEST_F(TransformTest, PivotLeavesOutARecordWithoutAColumnValueAndSaysSo) {
    TestSource* src = source(QStringLiteral("<PIVOT row='year' column='region' field='amount'/>"));
    ASSERT_TRUE(src);
    // Drops what was logged up to here, because the list is compared as a whole below.
    log->entries.clear();
    const Data out = run(src, rows(R"([{"year":1,"region":"n","amount":2},{"year":1,"amount":3},)"
                                   R"({"year":2,"region":"s","amount":4}])"));
    ASSERT_EQ(out.length(), 4);
    // The record with amount 3 has no region and is left out, else this total would be 5.0.
    EXPECT_EQ(entries(out[0]), (QStringList{"TIME=1", "n=2.0", "AVG=2.00", "TOTAL=2.0"}));
    EXPECT_EQ(entries(out[1]), (QStringList{"TIME=2", "s=4.0", "AVG=4.00", "TOTAL=4.0"}));
    EXPECT_EQ(log->entries,
              QStringList{"warning: 1 record(s) without a value in column region left out of the pivot"});
}

TEST_F(TransformTest, PivotFailuresLeaveTheRowsAndLogWhy) {
    // The expected log is the complete list, in order. With a row present just the missing region
    // is named; with no rows none of the three fields can be found, so three entries are due. A
    // disabled pivot logs nothing.
    struct Case {
        const char* element;
        const char* rows;
        QStringList logged;
    };
    const Case cases[] = {
        {"<PIVOT row='year' column='region' field='amount'/>",
         R"([{"year":1,"amount":2}])",
         {"exception: Column region not found in data set"}},
        {"<PIVOT row='year' column='region' field='amount'/>",
         "[]",
         {"exception: Column region not found in data set", "exception: Row year not found in data set",
          "exception: Field amount not found in data set"}},
        {"<PIVOT row='year' field='amount'/>",
         R"([{"year":1,"amount":2}])",
         {"exception: A pivot needs its row, column and field attributes"}},
        {"<PIVOT row='year' column='region' field='amount' enabled='false'/>",
         R"([{"year":1,"region":"n","amount":2}])",
         {}},
    };
    for (const Case& c : cases) {
        log->entries.clear();
        TestSource* src = source(QString::fromUtf8(c.element));
        ASSERT_TRUE(src);
        const Data given = rows(c.rows);
        // Taken before the run, so the expectation does not depend on what the run does to the
        // rows. A pivot of one record would give three rows, so an equal count shows that none
        // took place.
        const qsizetype count = given.length();
        const Data out = run(src, given);
        EXPECT_EQ(out.length(), count) << c.element << c.rows;
        EXPECT_EQ(log->entries, c.logged) << c.element << c.rows;
    }
}

} // namespace
} // namespace vyn::test
