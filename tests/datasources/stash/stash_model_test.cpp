// The STASH source publishes the current application's stash as {key, value} rows.

#include "datasources/data_source_fixture.h"

#include "datasources/stash/stash_model.h"
#include "store/records.h"

namespace vyn {
namespace {

class StashModelTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        Stash::setDomainProvider([] { return QStringLiteral("http://app"); });
    }
    void TearDown() override {
        Stash::setDomainProvider({});
        DataSourceTest::TearDown();
    }
};

TEST_F(StashModelTest, StartPublishesTheStashInItsOrder) {
    ValueMap values;
    values.insert(QStringLiteral("b"), Value(QStringLiteral("2")));
    values.insert(QStringLiteral("a"), Value(QStringLiteral("1")));
    ASSERT_TRUE(Stash(QStringLiteral("http://app"), values).upsert());
    auto* source = build<StashModel>(QStringLiteral(R"x(<STASH id="s"/>)x"));
    EXPECT_TRUE(run(source->start()));
    EXPECT_EQ(column(source->rows(), QStringLiteral("key")), QStringLiteral("b,a"));
    EXPECT_EQ(column(source->rows(), QStringLiteral("value")), QStringLiteral("2,1"));
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Ok"));

    // The map still holds b and a, so this stores the same stash with c at its end. The source
    // picks it up on fire, and the rows are read after settle().
    values.insert(QStringLiteral("c"), Value(QStringLiteral("3")));
    Stash(QStringLiteral("http://app"), values).upsert();
    EXPECT_EQ(run(source->execute(QStringLiteral("t"), QStringLiteral("fire"), Value::list())), Value(true));
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("key")), QStringLiteral("b,a,c"));
}

TEST_F(StashModelTest, AnEmptyStashPublishesNoRowsAndADisabledSourceNothing) {
    auto* source = build<StashModel>(QStringLiteral(R"x(<STASH id="s"/>)x"));
    EXPECT_TRUE(run(source->start()));
    // An empty stash still counts as success, with rows() holding nothing; a disabled source
    // differs in that start() itself gives false.
    EXPECT_FALSE(source->rows());
    EXPECT_EQ(source->status(), QStringLiteral("success"));

    auto* disabled = build<StashModel>(QStringLiteral(R"x(<STASH id="t" enabled="false"/>)x"));
    EXPECT_FALSE(run(disabled->start()));
    EXPECT_FALSE(disabled->status() == QStringLiteral("success"));
}

} // namespace
} // namespace vyn
