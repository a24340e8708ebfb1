/*
 * Checks the transforms that order, drop or rewrite rows. A test builds a data source from markup,
 * passes JSON rows through its result path with run, and compares one column as text, which shows
 * both the surviving rows and their order. These tasks are expected to finish within the call, so
 * no event loop is turned. Sort and filter go through tables of cases, with extra tests for large
 * inputs and for copies. The final part covers what transforms share: where they are built, the
 * order they run in and their bound attributes.
 */
#include "transform_fixture.h"

#include "datasources/transform/distinct.h"
#include "datasources/transform/filter.h"
#include "datasources/transform/sort.h"
#include "support/case_names.h"

#include <functional>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// --- sort ---------------------------------------------------------------------------------------------

struct SortCase {
    // Becomes part of the test's name, so it must be unique in its table and hold just letters,
    // digits and underscores.
    const char* name;
    const char* element;
    const char* rows;
    // The "v" column after sorting, with "-" for a row without a value. Write it in lower case
    // unless the element says casesensitive, because the test lowers the result first.
    QStringList expected;
};

class SortTest : public TransformTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortTest, OrdersTheRowsByItsKind) {
    const SortCase& c = GetParam();
    TestSource* src = source(QString::fromUtf8(c.element));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(c.rows));
    QStringList got = column(out, QStringLiteral("v"));
    // Rows that compare equal keep no defined order: "A" and "a" may come either way.
    if (!QString::fromUtf8(c.element).contains(QLatin1String("casesensitive")))
        for (QString& s : got)
            s = s.toLower();
    EXPECT_EQ(got, c.expected);
}

// Where a row without a usable key goes depends on the type. Text and date sorts put it last when
// ascending and first when descending, so in the descending date case the number 5 leads. A
// numeric sort puts it last both ways: descending 10, x, 9, 2.5 gives 10, 9, 2.5, x. Without
// casesensitive, letters are folded and then compared by code: "zoa" precedes "zoé", and "ábc"
// follows both because á comes after z. With it, "B" sorts before "a". Numbers in text count by
// value, so "1e2" is 100 and follows 3.
INSTANTIATE_TEST_SUITE_P(Cases, SortTest,
                         ::testing::Values(SortCase{"TextAscendingMissingLast",
                                                    "<SORT field='v'/>",
                                                    R"([{"v":"b"},{"v":"A"},{"x":1},{"v":"a"}])",
                                                    {"a", "a", "b", "-"}},
                                           SortCase{"TextDescendingMissingFirst",
                                                    "<SORT field='v' ascending='false'/>",
                                                    R"([{"v":"b"},{"v":"A"},{"x":1},{"v":"a"}])",
                                                    {"-", "b", "a", "a"}},
                                           SortCase{"CaseInsensitiveBeyondAscii",
                                                    "<SORT field='v'/>",
                                                    R"([{"v":"Zoé"},{"v":"éclair"},{"v":"Ábc"},{"v":"zOa"}])",
                                                    {"zoa", "zoé", "ábc", "éclair"}},
                                           SortCase{"CaseSensitiveByCodeUnits",
                                                    "<SORT field='v' casesensitive='true'/>",
                                                    R"([{"v":"a"},{"v":"B"},{"v":"b"}])",
                                                    {"B", "a", "b"}},
                                           SortCase{"NumericTypeAnyCaseAndBlanks",
                                                    "<SORT field='v' type=' Numeric '/>",
                                                    R"([{"v":"10"},{"v":"9"},{"v":"x"},{"v":2.5}])",
                                                    {"2.5", "9", "10", "x"}},
                                           SortCase{"NumericDescendingKeepsNonNumbersLast",
                                                    "<SORT field='v' type='numeric' ascending='0'/>",
                                                    R"([{"v":"10"},{"v":"x"},{"v":"9"},{"v":2.5}])",
                                                    {"10", "9", "2.5", "x"}},
                                           SortCase{"IntegersAndRealsByValue",
                                                    "<SORT field='v' type='real'/>",
                                                    R"([{"v":3},{"v":2.9999},{"v":-1},{"v":"1e2"},{}])",
                                                    {"-1", "2.9999", "3", "1e2", "-"}},
                                           SortCase{
                                               "DateWithATextThatIsNoDate",
                                               "<SORT field='v' type='date'/>",
                                               R"([{"v":"2024-01-02"},{"v":"no date"},{"v":"2023-12-31"}])",
                                               {"2023-12-31", "2024-01-02", "no date"}},
                                           SortCase{"TimeOfDayAloneIsNoDate",
                                                    "<SORT field='v' type='TIME'/>",
                                                    R"([{"v":"10:30"},{"v":"2024-01-02T08:00:00"}])",
                                                    {"2024-01-02t08:00:00", "10:30"}},
                                           SortCase{"DateOverNumbersCountsThemMissing",
                                                    "<SORT field='v' type='date' ascending='false'/>",
                                                    R"([{"v":"2023-12-31"},{"v":5},{"v":"2024-01-02"}])",
                                                    {"5", "2024-01-02", "2023-12-31"}},
                                           SortCase{"AnyOtherAscendingTextSortsAscending",
                                                    "<SORT field='v' ascending='maybe'/>",
                                                    R"([{"v":"c"},{"v":"a"},{"v":"b"}])",
                                                    {"a", "b", "c"}},
                                           SortCase{"DottedPath",
                                                    "<SORT field='v.n' type='integer'/>",
                                                    R"([{"v":{"n":2}},{"v":{"n":1}}])",
                                                    {"{n: 1}", "{n: 2}"}},
                                           SortCase{"DisabledLeavesTheOrder",
                                                    "<SORT field='v' enabled='false'/>",
                                                    R"([{"v":"c"},{"v":"a"},{"v":"b"}])",
                                                    {"c", "a", "b"}},
                                           SortCase{"Empty", "<SORT field='v'/>", "[]", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Built without a parent and called directly, with no data source or coroutine. The values after
// the parent are ascending, field and type, and sortRows reorders the given list in place.
// Descending gives 3, 2, 1, and "x", which is no integer, still comes last.
TEST_F(TransformTest, SortWithoutParentIsWhatTablesUse) {
    Sort sort(nullptr, Value(false), Value(QStringLiteral("n")), Value(QStringLiteral("integer")));
    Data data = rows(R"([{"n":1},{"n":"x"},{"n":3},{"n":2}])");
    sort.sortRows(data);
    EXPECT_EQ(column(data, QStringLiteral("n")), (QStringList{"3", "2", "1", "x"}));
}

TEST_F(TransformTest, SortIsWellDefinedWhenManyRowsLackAValue) {
    // A comparison that is no strict weak order lets the sort run past the list's ends; a large list
    // where most rows are missing or not numbers shows that.
    Data data;
    // Splits the rows in three: i = 0 gets the text "nan", i = 1 a number from 0 to 16, i = 2 no
    // field at all, and so on. "nan" is a telling choice, as number parsers often accept it, and a
    // NaN compares false with everything, which breaks an ordering.
    for (int i = 0; i < 5000; ++i) {
        auto row = std::make_shared<ValueMap>();
        if (i % 3 == 0)
            row->insert(QStringLiteral("n"), Value(QStringLiteral("nan")));
        else if (i % 3 == 1)
            row->insert(QStringLiteral("n"), Value(double(i % 17)));
        data.add(Value(row));
    }
    Sort sort(nullptr, Value(true), Value(QStringLiteral("n")), Value(QStringLiteral("numeric")));
    sort.sortRows(data);
    ASSERT_EQ(data.length(), 5000);
    // Below the smallest number in the list, 0, so the first one passes the comparison.
    double last = -1;
    bool missingSeen = false;
    for (const Value& row : data) {
        const Value v = Data::readValue(row, QStringLiteral("n"));
        // Both the "nan" texts and the absent fields land here. Once one has been seen, a later
        // number means that the two groups are mixed.
        if (!v.isNumber()) {
            missingSeen = true;
            continue;
        }
        EXPECT_FALSE(missingSeen) << "a number after a row without one";
        EXPECT_GE(v.toNumber(), last);
        last = v.toNumber();
    }
}

// --- filter -------------------------------------------------------------------------------------------

struct FilterCase {
    // Used as the test's name, under the same limits as in the sort table.
    const char* name;
    const char* element;
    // The "qty" of each row kept, in order. The quantities 1, 3 and 5 differ, so they identify the
    // rows.
    QStringList expected;
};

class FilterTableTest : public TransformTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTableTest, KeepsTheRowsWhoseExpressionReadsTrue) {
    TestSource* src = source(QString::fromUtf8(GetParam().element));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"qty":1,"name":"a"},{"qty":3,"name":"b"},{"qty":5,"name":"c"}])"));
    EXPECT_EQ(column(out, QStringLiteral("qty")), GetParam().expected);
}

// The expression may stand bare, after "=", or inside eval(...) in any case with blanks around it;
// the three forms must agree. A row stays when the result reads as true: a broken expression drops
// all three rows, and so does one that yields the names "a", "b" and "c". An absent or disabled
// filter keeps them all. Comparison signs are written as entities because the element is parsed as
// XML.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTableTest,
    ::testing::Values(
        FilterCase{"Plain", "<FILTER filter='{data.qty} &gt; 2'/>", {"3", "5"}},
        FilterCase{"AlreadyAnExpression", "<FILTER filter='={data.qty} &gt; 2'/>", {"3", "5"}},
        FilterCase{"EvalCall", "<FILTER filter=' EVAL({data.qty} &lt; 4) '/>", {"1", "3"}},
        FilterCase{"TextField", "<FILTER filter=\"{data.name} == 'b'\"/>", {"3"}},
        FilterCase{"NoFilterKeepsEverything", "<FILTER/>", {"1", "3", "5"}},
        FilterCase{"Disabled", "<FILTER enabled='false' filter='{data.qty} &gt; 2'/>", {"1", "3", "5"}},
        FilterCase{"FailingExpressionDropsTheRow", "<FILTER filter='{data.qty} &gt;'/>", {}},
        FilterCase{"NotABoolean", "<FILTER filter='{data.name}'/>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs 1000 rows through each filter and compares the survivors with a plain C++ predicate, so a
// verdict reused for the wrong row shows up as an extra or a lost number.
TEST_F(TransformTest, FilterVerdictsHoldForRepeatedAndUniqueValues) {
    // Repeated values reuse verdicts; values seen once each (w) make the filter stop remembering.
    struct Case {
        const char* filter;
        // States the expected verdict for row i and must be kept equivalent to the filter text
        // beside it.
        std::function<bool(int)> keeps;
    };
    // The filters differ in how often their inputs repeat: the first reads just v, which has three
    // values, while the others involve w, which is unique to each row. For example, the second
    // keeps 502, since 502 % 3 is 1 and 502 > 500, but not 499, and the third keeps odd rows below
    // 900 and all rows from there on.
    const Case cases[] = {
        {"{data.v} == 1", [](int i) { return i % 3 == 1; }},
        {"{data.v} == 1 &amp;&amp; {data.w} &gt; 500", [](int i) { return i % 3 == 1 && i > 500; }},
        {"{data.w} &gt;= 900 || {data.t} == 'b'", [](int i) { return i >= 900 || i % 2 == 1; }},
        {"mod({data.w}, 3) == 2", [](int i) { return i % 3 == 2; }},
    };
    for (const Case& c : cases) {
        // The attribute is in double quotes because one of the filters contains single quotes.
        TestSource* src = source(QStringLiteral("<FILTER filter=\"%1\"/>").arg(QString::fromUtf8(c.filter)));
        ASSERT_TRUE(src);
        Data data;
        QStringList expected;
        for (int i = 0; i < 1000; ++i) {
            data.add(Value::map(
                {{QStringLiteral("v"), Value(i % 3)},
                 {QStringLiteral("w"), Value(i)},
                 {QStringLiteral("t"), Value(i % 2 ? QStringLiteral("b") : QStringLiteral("a"))}}));
            if (c.keeps(i))
                expected << QString::number(i);
        }
        // w equals the row's index, so this column names the kept rows and also shows that their
        // order did not change.
        EXPECT_EQ(column(run(src, data), QStringLiteral("w")), expected) << c.filter;
    }
}

// No filter expression is given, so both rows pass, and the copy must be saved all the same.
TEST_F(TransformTest, FilterSavesACopyOfTheRowsItIsGiven) {
    TestSource* src = source(QStringLiteral("<FILTER id='f'/>"));
    ASSERT_TRUE(src);
    Data given = rows(R"([{"qty":1},{"qty":3}])");
    run(src, given);
    auto* filter = dynamic_cast<Filter*>(src->children().front().get());
    ASSERT_TRUE(filter);
    const Value saved = filter->data();
    ASSERT_TRUE(saved.isList());
    ASSERT_EQ(saved.asList().size(), 2u);
    // Compares the identity of the row maps, not their content: a shared map would let a later
    // change to a row reach the saved data too.
    EXPECT_NE(saved.asList()[0].mapPtr(), given[0].mapPtr()) << "the copy is deep";
}

// --- distinct -----------------------------------------------------------------------------------------

TEST_F(TransformTest, DistinctKeepsTheFirstRowOfEachValueAsACopy) {
    TestSource* src = source(QStringLiteral("<DISTINCT field='city'/>"));
    ASSERT_TRUE(src);
    Data given = rows(R"([{"city":"Paris","n":1},{"city":"Rome","n":2},{"city":"Paris","n":3},
                         {"n":4},{"n":5},{"city":"paris","n":6}])");
    // Holds on to the original row from before the run, so that the identity check below does not
    // depend on what becomes of the list.
    const Value first = given[0];
    const Data out = run(src, given);
    // Row 3 repeats Paris and is dropped. Rows 4 and 5 both lack a city, which counts as one
    // value, so just row 4 stays. "paris" differs from "Paris" by case and is kept.
    EXPECT_EQ(column(out, QStringLiteral("n")), (QStringList{"1", "2", "4", "6"}));
    EXPECT_NE(out[0].mapPtr(), first.mapPtr());
}

TEST_F(TransformTest, DistinctTellsNumbersApartFromTexts) {
    TestSource* src = source(QStringLiteral("<DISTINCT field='v'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"v":1,"n":1},{"v":1.0,"n":2},{"v":"1","n":3},{"v":true,"n":4},
                                        {"v":[1],"n":5},{"v":[1],"n":6},{"v":null,"n":7},{"n":8}])"));
    // 1 and 1.0 are the same number, so row 2 goes. The text "1" and the boolean true are values
    // of their own. The two lists are equal by content, so row 6 goes, and a null equals an absent
    // field, so row 8 goes.
    EXPECT_EQ(column(out, QStringLiteral("n")), (QStringList{"1", "3", "4", "5", "7"}));
}

TEST_F(TransformTest, DistinctWithoutFieldOrDisabledLeavesTheRows) {
    for (const char* element : {"<DISTINCT/>", "<DISTINCT field='v' enabled='false'/>"}) {
        TestSource* src = source(QString::fromUtf8(element));
        ASSERT_TRUE(src);
        // The two rows are equal, so an active DISTINCT on v would leave one; a length of 2 shows
        // that nothing ran.
        const Data out = run(src, rows(R"([{"v":1},{"v":1}])"));
        EXPECT_EQ(out.length(), 2) << element;
    }
}

// The markup does not write the attribute, yet its observable must exist and hold true, so that
// other elements can bind to it.
TEST_F(TransformTest, DistinctCreatesItsEnabledObservable) {
    TestSource* src = source(QStringLiteral("<DISTINCT id='d' field='v'/>"));
    ASSERT_TRUE(src);
    const auto enabled = src->scope()->observable(QStringLiteral("d.enabled"));
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->get(), Value(true));
}

// --- eval and format ----------------------------------------------------------------------------------

TEST_F(TransformTest, EvalWritesEachRowsResultIntoTheTarget) {
    TestSource* src = source(QStringLiteral("<EVAL source='{data.price} * {data.qty}' target='total'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"price":2,"qty":3},{"price":1.5,"qty":2},{"qty":4}])"));
    const QStringList totals = column(out, QStringLiteral("total"));
    EXPECT_EQ(totals.mid(0, 2), (QStringList{"6", "3"}));
    EXPECT_TRUE(out[2].asMap().contains(QStringLiteral("total")));
}

TEST_F(TransformTest, EvalWithoutTargetOrSourceWritesNothing) {
    for (const char* element : {"<EVAL source='1 + 1'/>", "<EVAL target='t'/>",
                                "<EVAL source='1 + 1' target='t' enabled='false'/>"}) {
        TestSource* src = source(QString::fromUtf8(element));
        ASSERT_TRUE(src);
        const Data out = run(src, rows(R"([{"a":1}])"));
        // Comparing the keys shows that the target was not created at all, not even with an empty
        // value.
        EXPECT_EQ(out[0].asMap().keys(), QStringList{"a"}) << element;
    }
}

// The row already holds t = 5. An expression that fails must not leave that old value standing as
// if it were the result.
TEST_F(TransformTest, EvalFailureWritesNoValue) {
    TestSource* src = source(QStringLiteral("<EVAL source='{data.a} +' target='t'/>"));
    ASSERT_TRUE(src);
    const Data out = run(src, rows(R"([{"a":1,"t":5}])"));
    EXPECT_TRUE(out[0].asMap().value(QStringLiteral("t")).isNone());
}

// The filter attribute would drop the row with a = 1 if it were obeyed, so both rows remaining
// shows that FORMAT ignores it.
TEST_F(TransformTest, FormatLeavesTheRows) {
    TestSource* src = source(QStringLiteral("<FORMAT filter='{data.a} &gt; 1'/>"));
    ASSERT_TRUE(src);
    EXPECT_EQ(column(run(src, rows(R"([{"a":1},{"a":2}])")), QStringLiteral("a")), (QStringList{"1", "2"}));
}

// --- the base -----------------------------------------------------------------------------------------

TEST_F(TransformTest, TransformsAreBuiltOnlyUnderADataSourceAndRunInDocumentOrder) {
    TestSource* src = page(QStringLiteral("<VYN><SORT field='v'/><DATA id='src'>"
                                          "<EVAL source='{data.v} * 10' target='v'/>"
                                          "<FILTER filter='{data.v} &gt; 15'/><SORT field='v' type='numeric' "
                                          "ascending='false'/></DATA></VYN>"));
    ASSERT_TRUE(src);
    // The data source is not among the children either; the page lists it separately under
    // datasources().
    EXPECT_TRUE(m_page->children().empty()) << "a transform outside a data source builds nothing";
    ASSERT_EQ(src->children().size(), 3u);
    EXPECT_EQ(column(run(src, rows(R"([{"v":1},{"v":3},{"v":2}])")), QStringLiteral("v")),
              (QStringList{"30", "20"}));
}

TEST_F(TransformTest, EnabledAndSourceAreAttributesOfTheDataSourcesScope) {
    TestSource* src =
        source(QStringLiteral("<SORT id='S1' field='v' enabled='{flag.value}' source='file'/>"));
    ASSERT_TRUE(src);
    // Cast to the common base, since enabled() and source() are read through it and not through
    // the sort itself.
    auto* sort = dynamic_cast<TransformModel*>(src->children().front().get());
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->source(), QStringLiteral("file"));
    EXPECT_TRUE(sort->enabled()) << "no value reads as enabled";
    // Sets the text "false", not a boolean, after the transform was built: the binding must pick
    // up the change and read the text as off.
    src->scope()->setObservable(QStringLiteral("{flag.value}"), Value(QStringLiteral("false")));
    EXPECT_FALSE(sort->enabled());
    // The id is written "S1" in the markup, yet the observable is found under the lower-case "s1".
    EXPECT_TRUE(src->scope()->observable(QStringLiteral("s1.source")));
}

} // namespace
} // namespace vyn::test
