#include "data/value.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(ValueTest, EqualityFollowsKinds) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(QStringLiteral("1")));
    EXPECT_EQ(Value(), Value(nullptr));
    EXPECT_NE(Value(), Value(false));
    EXPECT_EQ((Value(DateTime{5, true})), (Value(DateTime{5, true})));
    EXPECT_NE((Value(DateTime{5, true})), (Value(DateTime{5, false})));
}

TEST(ValueTest, ListsAndMapsAreSharedAndComparedByIdentity) {
    const Value a = Value::list({1, 2});
    const Value b = a;
    b.asList().push_back(3);
    EXPECT_EQ(a.asList().size(), 3u);
    EXPECT_EQ(a, b);

    const Value c = a.deepCopy();
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.deepEquals(c));
    c.asList().push_back(4);
    EXPECT_FALSE(a.deepEquals(c));
}

TEST(ValueMapTest, KeepsInsertionOrderAcrossIndexThreshold) {
    ValueMap m;
    for (int i = 0; i < 40; ++i)
        m.insert(QString::number(39 - i), i);
    m.insert(QStringLiteral("20"), -1);
    ASSERT_EQ(m.size(), 40);
    EXPECT_EQ(m.at(0).first, QStringLiteral("39"));
    EXPECT_EQ(m.value(QStringLiteral("20")), Value(-1));
    EXPECT_TRUE(m.remove(QStringLiteral("39")));
    EXPECT_EQ(m.at(0).first, QStringLiteral("38"));
    EXPECT_FALSE(m.contains(QStringLiteral("39")));
    EXPECT_EQ(m.value(QStringLiteral("0")), Value(39));
}

} // namespace
} // namespace vyn
