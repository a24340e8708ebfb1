/*
 * Changes a value that a filter is bound to after rows have arrived, and checks that the filter
 * runs again on the rows saved in front of it, without a new result. SetUp builds a fresh page for
 * each test, run() delivers rows, setVariable() triggers the re-run, and src records the counts
 * and the rows now held.
 */
#include "transform_fixture.h"

#include "observable/observable.h"

namespace vyn::test {
namespace {

class FilterRerunTest : public TransformTest {
protected:
    void SetUp() override {
        TransformTest::SetUp();
        // The eval ahead of the filter shows whether a re-run applies it again (it would multiply twice).
        src = page(QStringLiteral("<VYN><DATA id='src' queuetype='append'>"
                                  "<EVAL source='{data.qty} * 10' target='qty'/>"
                                  "<FILTER id='f' filter='{data.qty} &gt; {v.value}'/></DATA>"
                                  "<VARIABLE id='v' value='20'/></VYN>"));
        ASSERT_TRUE(src);
    }

    void setVariable(const char* value) {
        src->scope()->observable(QStringLiteral("v.value"))->set(Value(QString::fromUtf8(value)));
    }

    TestSource* src = nullptr;
};

TEST_F(FilterRerunTest, ABoundValueChangeRefiltersTheSavedRowsOnly) {
    run(src, rows(R"([{"qty":1},{"qty":3},{"qty":5}])"));
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), (QStringList{"30", "50"}));

    setVariable("40");
    EXPECT_EQ(src->reruns, 1);
    EXPECT_EQ(src->results, 1);
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), QStringList{"50"})
        << "the transforms ahead of the filter are not applied again, and the queue does not grow";

    // 10 and 30 come back although the pass before dropped them, as filtering starts from the
    // saved rows and not from held.
    setVariable("0");
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), (QStringList{"10", "30", "50"}));
    EXPECT_EQ(src->reruns, 2);
}

TEST_F(FilterRerunTest, DisablingTheFilterPublishesTheUnfilteredRows) {
    run(src, rows(R"([{"qty":1},{"qty":3}])"));
    src->scope()->observable(QStringLiteral("f.enabled"))->set(Value(false));
    EXPECT_EQ(src->reruns, 1);
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), (QStringList{"10", "30"}));
}

TEST_F(FilterRerunTest, NothingHappensBeforeTheFirstRowsOrAfterAnEmptyResult) {
    setVariable("40");
    EXPECT_EQ(src->reruns, 0);
    run(src, rows("[]"));
    // An empty result leaves no rows to filter again, so the counter stays at 0.
    setVariable("10");
    EXPECT_EQ(src->reruns, 0);
}

TEST_F(FilterRerunTest, AppendQueueKeepsTheRowsOfEarlierResults) {
    run(src, rows(R"([{"qty":3}])"));
    run(src, rows(R"([{"qty":5},{"qty":1}])"));
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), (QStringList{"30", "50"}));
    // A re-run replaces what the last result gave and leaves the 30 before it alone: 50 becomes
    // 50, 10. The second change lets the same rows through, and they are still there just once.
    setVariable("0");
    setVariable("5");
    EXPECT_EQ(column(src->held, QStringLiteral("qty")), (QStringList{"30", "50", "10"}));
}

} // namespace
} // namespace vyn::test
