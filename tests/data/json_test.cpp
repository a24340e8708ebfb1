/*
 * Checks the JSON reader and writer through their public calls: text goes into Json::parse or
 * Json::parseUtf8, and the optional Value that comes back is inspected for kind, order and
 * content. An empty optional means the text was refused, with the reason in the error string.
 * Several cases cover key lists shared between rows, where one map must change without disturbing
 * its neighbours. Writing is checked by comparing exact text and then parsing that text again.
 */
#include "data/json.h"

#include "helper/s.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/text_printer.h"

namespace vyn {
namespace {

// Kinds are asked for with isInt and isDouble because Value equality treats 1 and 1.0 as the same.
// The point makes 1.0 a real, while 18446744073709551615 (2^64 - 1) becomes one because it is past
// the signed 64-bit maximum.
TEST(JsonTest, ReadsEveryKindKeepingOrderAndNumberKinds) {
    const auto v = Json::parse(QString::fromUtf8(
        R"({"z":1,"a":1.0,"big":18446744073709551615,"t":"é\n\u00e9","n":null,"b":false,"l":[1,[2],{}],"neg":-9223372036854775808})"));
    ASSERT_TRUE(v && v->isMap());
    const ValueMap& m = v->asMap();
    EXPECT_EQ(m.keys(), QStringList({"z", "a", "big", "t", "n", "b", "l", "neg"}));
    EXPECT_TRUE(m.value("z").isInt());
    EXPECT_TRUE(m.value("a").isDouble());
    EXPECT_TRUE(m.value("big").isDouble());
    EXPECT_EQ(m.value("t"), Value(QString::fromUtf8("é\né")));
    EXPECT_TRUE(m.value("n").isNone());
    EXPECT_TRUE(m.contains("n"));
    EXPECT_EQ(m.value("b"), Value(false));
    EXPECT_EQ(m.value("l").asList().size(), 3u);
    EXPECT_EQ(m.value("neg"), Value(std::numeric_limits<qint64>::min()));
}

TEST(JsonTest, RejectsWhatIsNotJson) {
    // Covers no content, an unclosed object, single quotes, a trailing comma, text after the value
    // and a cut-off literal. A fresh error string per round keeps an earlier message from
    // satisfying the check.
    for (const char* bad : {"", "{", "{'a':1}", "[1,]", "{\"a\":1} x", "nul"}) {
        QString error;
        EXPECT_FALSE(Json::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    const auto scalar = Json::parse(" 42 ");
    ASSERT_TRUE(scalar);
    EXPECT_EQ(*scalar, Value(qint64(42)));
    const auto null = Json::parse("null");
    // The optional itself must be engaged: a document that is just null parses to a none Value,
    // unlike a failed parse.
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->isNone());
}

// Numbers past what 64-bit integers and reals hold are read as reals (the largest one past it), as
// browsers read them, rather than failing the whole answer; a malformed number still fails.
TEST(JsonTest, NumbersPastTheirRangeReadAsReals) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double expected;
    };
    // The second and third texts lie one past the unsigned maximum and one below the signed
    // minimum, and read as 2^64 and -2^63. One exponent is itself too long for a 64-bit integer. A
    // zero mantissa stays 0 whatever its exponent, and 1e-400 is too small for a double and
    // becomes 0.
    const std::vector<Case> cases{
        {"100000000000000000000", 1e20},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775808.0},
        {"1" + zeros, kMax},
        {"-1" + zeros, -kMax},
        {"1e309", kMax},
        {"-1e309", -kMax},
        {"1.5E+99999999999999999999", kMax},
        {"0.000e99999", 0},
        {"1e-400", 0},
    };
    for (const Case& c : cases) {
        // Inside a row beside other values, which keep their own kinds.
        const QString text =
            QString::fromStdString(R"({"n":)" + c.text + R"(,"s":"1e309","i":7,"x":[-1e309]})");
        const auto v = Json::parse(text);
        ASSERT_TRUE(v && v->isMap()) << c.text;
        const ValueMap& m = v->asMap();
        EXPECT_TRUE(m.value("n").isDouble()) << c.text;
        EXPECT_EQ(m.value("n").toDouble(), c.expected) << c.text;
        EXPECT_EQ(m.value("s"), Value("1e309")) << "a text is left alone";
        EXPECT_EQ(m.value("i"), Value(qint64(7)));
        EXPECT_EQ(m.value("x").asList().front().toDouble(), -kMax);
    }
    // Accepting huge numbers must not loosen the grammar: leading zeros, a point after the
    // exponent, a lone minus and a point without digits after it still fail, even when a valid
    // 1e999 comes first.
    for (const char* bad : {"[01e999]", "[1e999.]", "[-]", "[1e999, 02]", "[1.e999]"}) {
        QString error;
        EXPECT_FALSE(Json::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

// The second "a" replaces 1 with 3 where the key already stands, so the order stays a, b.
TEST(JsonTest, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
    const auto v = Json::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->asMap().keys(), QStringList({"a", "b"}));
    EXPECT_EQ(v->asMap().value("a"), Value(3));
}

// Large documents share repeated short texts and keep keys for later documents: every value and key
// must still read back as written, and a key changed in one row must not change any other.
TEST(JsonTest, LargeDocumentsReadBackEveryTextAndKey) {
    QByteArray doc = "[";
    const int rows = 3000;
    for (int i = 0; i < rows; ++i) {
        if (i)
            doc += ',';
        // The moduli mix repetition and variety: 7 distinct codes, 5 accents, a name unique to
        // each row and one key cycling through k0 to k2. Row 5, for instance, has code c5, name n5
        // and key k2.
        doc += "{\"id\":" + QByteArray::number(i) + ",\"code\":\"c" + QByteArray::number(i % 7) +
               "\",\"name\":\"n" + QByteArray::number(i) + "\",\"long\":\"a text longer than sixteen " +
               QByteArray::number(i) + "\",\"k" + QByteArray::number(i % 3) + "\":" + QByteArray::number(i) +
               ",\"accent\":\"" + QByteArray("\xc3\xa9t\xc3\xa9 ") + QByteArray::number(i % 5) + "\"}";
    }
    doc += ']';
    ASSERT_GT(doc.size(), 64 * 1024);
    // The second pass reads the same bytes once their keys have been met, so reuse of kept keys is
    // exercised as well as a first reading.
    for (int pass = 0; pass < 2; ++pass) {
        std::optional<Value> v = Json::parseUtf8(doc);
        ASSERT_TRUE(v && v->isList());
        const ValueList& list = v->asList();
        ASSERT_EQ(list.size(), size_t(rows));
        for (int i = 0; i < rows; ++i) {
            const ValueMap& row = list[size_t(i)].asMap();
            const QString extra = "k" + QString::number(i % 3);
            ASSERT_EQ(row.keys(), QStringList({"id", "code", "name", "long", extra, "accent"})) << i;
            EXPECT_EQ(row.value("accent"),
                      Value(QString::fromUtf8("\xc3\xa9t\xc3\xa9 ") + QString::number(i % 5)))
                << i;
            EXPECT_EQ(row.value("code"), Value("c" + QString::number(i % 7))) << i;
            EXPECT_EQ(row.value("name"), Value("n" + QString::number(i))) << i;
            EXPECT_EQ(row.value("long"), Value("a text longer than sixteen " + QString::number(i))) << i;
            EXPECT_EQ(row.value(extra), Value(qint64(i))) << i;
        }
        // QString shares its buffer until written to, so this append must detach the copy and
        // leave the other rows' "id" intact.
        QString key = list[0].asMap().at(0).first;
        key += QLatin1String("changed");
        EXPECT_EQ(list[1].asMap().at(0).first, QLatin1String("id"));
    }
}

// Rows read alike share their key list: rows of another shape, objects inside rows and a row that
// repeats a key must all still read back as written, and changing one row's keys changes no other.
TEST(JsonTest, RowsOfChangingShapesReadBackAsWritten) {
    // Counting from 0, row 2 drops c and reverses the keys inside b, row 3 repeats a, row 5
    // reverses the outer keys and row 6 has none. Taking over an earlier row's key list unchecked
    // would give these rows wrong keys.
    const auto v = Json::parse(QString::fromUtf8(R"([
        {"a":1,"b":{"x":1,"y":2},"c":[{"p":1},{"q":2}]},
        {"a":2,"b":{"x":3,"y":4},"c":[{"p":3},{"p":4}]},
        {"a":3,"b":{"y":5,"x":6}},
        {"a":4,"a":5,"b":6},
        {"a":7,"b":8},
        {"b":9,"a":10},
        {}
    ])"));
    ASSERT_TRUE(v && v->isList());
    const ValueList& rows = v->asList();
    ASSERT_EQ(rows.size(), 7u);
    const auto keys = [&](size_t i) { return rows[i].asMap().keys(); };
    EXPECT_EQ(keys(0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(rows[0].asMap().value("b").asMap().keys(), QStringList({"x", "y"}));
    EXPECT_EQ(rows[0].asMap().value("c").asList()[1].asMap().keys(), QStringList({"q"}));
    EXPECT_EQ(rows[1].asMap().value("c").asList()[1].asMap().value("p"), Value(4));
    EXPECT_EQ(rows[2].asMap().value("b").asMap().keys(), QStringList({"y", "x"}));
    // Had row 2 taken the x, y order of the rows before it, x would read as 5 instead of 6.
    EXPECT_EQ(rows[2].asMap().value("b").asMap().value("x"), Value(6));
    EXPECT_EQ(keys(2), QStringList({"a", "b"}));
    EXPECT_EQ(keys(3), QStringList({"a", "b"}));
    EXPECT_EQ(rows[3].asMap().value("a"), Value(5));
    EXPECT_EQ(rows[4].asMap().value("a"), Value(7));
    EXPECT_EQ(keys(5), QStringList({"b", "a"}));
    EXPECT_EQ(rows[5].asMap().value("a"), Value(10));
    EXPECT_TRUE(rows[6].asMap().isEmpty());

    // Rows 2, 3 and 4 all have the keys a, b here. One gains a key, another loses one, and row 2
    // shows whether either change leaked.
    rows[3].asMap().insert("new", true);
    rows[4].asMap().remove("a");
    EXPECT_EQ(keys(2), QStringList({"a", "b"}));
    EXPECT_EQ(keys(3), QStringList({"a", "b", "new"}));
    EXPECT_EQ(keys(4), QStringList({"b"}));
}

// Rows that leave out optional fields share the key lists of the rows they look like.
TEST(JsonTest, RowsAlternatingBetweenKeySetsShareTheirKeys) {
    const auto v =
        Json::parse(R"([{"a":1,"b":2},{"a":3},{"a":4,"b":5},{"a":6},{"b":7,"a":8},{"a":9,"b":0}])");
    ASSERT_TRUE(v && v->isList());
    const ValueList& rows = v->asList();
    // Equal addresses from constData show one shared list, which comparing contents could not
    // prove. The pointers are compared, never read through.
    const auto keysOf = [&](size_t i) { return rows[i].asMap().keys().constData(); };
    EXPECT_EQ(keysOf(0), keysOf(2));
    EXPECT_EQ(keysOf(1), keysOf(3));
    EXPECT_EQ(keysOf(0), keysOf(5));
    EXPECT_NE(keysOf(0), keysOf(4)) << "another order is another set of keys";
    EXPECT_EQ(rows[2].asMap().value("b"), Value(5));
    EXPECT_EQ(rows[3].asMap().value("a"), Value(6));
    EXPECT_EQ(rows[4].asMap().keys(), QStringList({"b", "a"}));
    EXPECT_EQ(rows[5].asMap().value("b"), Value(0));
}

TEST(JsonTest, WritesCompactTextThatReadsBack) {
    const Value v = Value::map({{"s", QString::fromUtf8("q\"\\\n\t\x01é")},
                                {"i", qint64(-5)},
                                {"d", 1.0},
                                {"nan", std::nan("")},
                                {"l", Value::list({true, Value(), 0.25})},
                                {"m", Value::map()}});
    const QString text = Json::write(v);
    EXPECT_EQ(text, QString::fromUtf8(
                        R"({"s":"q\"\\\n\t\u0001é","i":-5,"d":1.0,"nan":null,"l":[true,null,0.25],"m":{}})"));
    const auto back = Json::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->asMap().value("s"), v.asMap().value("s"));
    EXPECT_TRUE(back->asMap().value("d").isDouble());
    EXPECT_EQ(Json::write(DateTime{0, true}), "\"1970-01-01 00:00:00.000Z\"");
}

} // namespace
} // namespace vyn
