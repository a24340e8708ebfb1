/*
 * Exercises the dynamic Value and the insertion-ordered ValueMap. A Value holding a list or map
 * acts as a handle: copies reach the same container and == asks whether it is the same one, while
 * deepCopy and deepEquals work on the content. Maps may also share one key list, until one of them
 * adds or removes a key.
 */
#include "data/value.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Numbers compare across kinds, but a number never matches its text here and none differs from
// false. The flag of a DateTime counts as much as its number.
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
    // Writing through b, though it is const, changes the list that a refers to: constness covers
    // the handle, not the container.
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
    // Key "20" went in with i = 19. Inserting it again replaces that value and adds no entry, so
    // the size stays 40.
    m.insert(QStringLiteral("20"), -1);
    ASSERT_EQ(m.size(), 40);
    EXPECT_EQ(m.at(0).first, QStringLiteral("39"));
    EXPECT_EQ(m.value(QStringLiteral("20")), Value(-1));
    // Removing the first key moves the others down a place, and lookups must follow: "0" goes from
    // position 39 to 38 and still gives 39.
    EXPECT_TRUE(m.remove(QStringLiteral("39")));
    EXPECT_EQ(m.at(0).first, QStringLiteral("38"));
    EXPECT_FALSE(m.contains(QStringLiteral("39")));
    EXPECT_EQ(m.value(QStringLiteral("0")), Value(39));
}

// Maps built alike share one key list; whatever one of them does to its keys stays its own.
TEST(ValueMapTest, MapsSharingKeysChangeAlone) {
    for (const int width : {3, 20}) { // below and above the size where lookups use an index
        ValueMap first;
        for (int i = 0; i < width; ++i)
            first.appendNew("k" + QString::number(i), i);
        ValueMap second(first.keys(), std::vector<Value>(size_t(width), Value(7)));
        ValueMap third(first.keys(), std::vector<Value>(size_t(width), Value(8)));
        ASSERT_EQ(second.keys().constData(), first.keys().constData()) << "the keys are shared";

        // Adding or removing a key has to split that map from the shared list first, or first
        // would gain "added" or lose "k0".
        second.insert("added", 1);
        third.remove("k0");
        first["k1"] = 100; // an existing key: the list stays shared
        *first.find("k2") = 200;

        EXPECT_EQ(first.size(), width) << width;
        EXPECT_FALSE(first.contains("added")) << width;
        EXPECT_TRUE(first.contains("k0")) << width;
        EXPECT_EQ(first.value("k1"), Value(100)) << width;
        EXPECT_EQ(first.value("k2"), Value(200)) << width;
        EXPECT_EQ(second.value("added"), Value(1)) << width;
        EXPECT_EQ(second.value("k1"), Value(7)) << width;
        EXPECT_EQ(second.size(), width + 1) << width;
        EXPECT_FALSE(third.contains("k0")) << width;
        EXPECT_EQ(third.at(0).first, "k1") << width;
        EXPECT_EQ(third.value("k1"), Value(8)) << width;
        EXPECT_EQ(third.size(), width - 1) << width;
        EXPECT_EQ(first.keys().constData(), ValueMap(first).keys().constData()) << "copies share keys";
    }
}

TEST(ValueMapTest, DeepCopiesShareKeysButNotValues) {
    const Value inner = Value::map({{"x", 1}});
    const Value original = Value::map({{"a", inner}, {"b", "text"}});
    const Value copy = original.deepCopy();
    ASSERT_TRUE(copy.deepEquals(original));
    // This reaches the map nested in the copy, which deepCopy made separate from inner, so inner
    // keeps x = 1.
    copy.asMap().value("a").asMap().insert("x", 2);
    copy.asMap().insert("c", 3);
    EXPECT_EQ(inner.asMap().value("x"), Value(1));
    EXPECT_FALSE(original.asMap().contains("c"));
    EXPECT_EQ(original.asMap().keys(), QStringList({"a", "b"}));
}

} // namespace
} // namespace vyn
