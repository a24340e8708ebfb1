#include "helper/s.h"

#include "helper/log.h"
#include "support/case_names.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cmath>

#include "support/text_printer.h"

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

struct NumberCase {
    const char* name;
    Value input;
    Value num;                     // S.toNum
    std::optional<qint64> integer; // S.toInt
    std::optional<double> real;    // S.toDouble
    bool isNumber;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class SNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(SNumberTest, ConvertsAsTheRulesSay) {
    const NumberCase& c = GetParam();
    const Value num = S::toNum(c.input);
    EXPECT_EQ(num.kind(), c.num.kind()) << c.name;
    EXPECT_TRUE(num == c.num) << c.name;
    EXPECT_EQ(S::toInt(c.input), c.integer) << c.name;
    EXPECT_EQ(S::toDouble(c.input), c.real) << c.name;
    EXPECT_EQ(S::isNumber(c.input), c.isNumber) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SNumberTest,
    testing::Values(NumberCase{"int text", "7", qint64(7), 7, 7.0, true},
                    NumberCase{"padded int", "  7 ", qint64(7), 7, 7.0, true},
                    NumberCase{"real rounds", "7.6", 7.6, 8, 7.6, true},
                    NumberCase{"hex", "0x1F", qint64(31), 31, std::nullopt, false},
                    NumberCase{"upper hex", "-0X10", qint64(-16), -16, std::nullopt, false},
                    NumberCase{"exponent", "1e3", 1000.0, 1000, 1000.0, true},
                    NumberCase{"half away from zero", "-2.5", -2.5, -3, -2.5, true},
                    NumberCase{"positive half", "2.5", 2.5, 3, 2.5, true},
                    NumberCase{"point only fraction", ".5", 0.5, 1, 0.5, true},
                    NumberCase{"point only integer", "5.", 5.0, 5, 5.0, true},
                    NumberCase{"bare point", ".", Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"plus sign", "+4", qint64(4), 4, 4.0, true},
                    NumberCase{"word", "abc", Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"empty", "", Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"null text", "null", Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"none", Value(), Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"boolean", true, Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"integer value", qint64(3), qint64(3), 3, 3.0, true},
                    NumberCase{"real value", 3.0, 3.0, 3, 3.0, true},
                    NumberCase{"beyond 64 bits", "9223372036854775808", 9223372036854775808.0,
                               std::numeric_limits<qint64>::max(), 9223372036854775808.0, true},
                    NumberCase{"min 64 bits", "-9223372036854775808", std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::min(), -9223372036854775808.0, true},
                    NumberCase{"trailing junk", "12px", Value(), std::nullopt, std::nullopt, false},
                    NumberCase{"dangling exponent", "1e", Value(), std::nullopt, std::nullopt, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(STest, NumberKindFollowsTheText) {
    EXPECT_TRUE(S::toNum("5").isInt());
    EXPECT_TRUE(S::toNum("5.0").isDouble());
    EXPECT_EQ(S::toNum("0x10"), Value(qint64(16)));
    EXPECT_EQ(S::toDouble("0x10"), std::nullopt);
    EXPECT_EQ(S::toDouble(qint64(3)), 3.0);
    EXPECT_TRUE(S::isNumber(" 3.5 "));
    EXPECT_TRUE(S::isNumber("Infinity"));
    EXPECT_EQ(S::toInt("Infinity"), std::nullopt);
    EXPECT_EQ(S::toInt("NaN"), std::nullopt);
    EXPECT_TRUE(S::isNumber("NaN"));
    EXPECT_TRUE(std::isnan(S::toNum("NaN").toDouble()));
    EXPECT_TRUE(std::isnan(*S::toDouble("NaN")));
}

TEST(STest, TextFormOfValues) {
    struct Case {
        Value v;
        std::optional<QString> text;
    };
    const std::vector<Case> cases{
        {Value(), std::nullopt},
        {true, "true"},
        {qint64(-12), "-12"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-7"},
        {123456.789, "123456.789"},
        {std::nan(""), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {"text", "text"},
        {Value::list({1, "a"}), "[1, a]"},
        {Value::map({{"a", 1}, {"b", Value()}}), "{a: 1, b: null}"},
        {EnumValue::make("TimeUnit", "day"), "TimeUnit.day"},
        {DateTime{1714644000123456, true}, "2024-05-02 10:00:00.123456Z"},
        {DateTime{1714644000000000, true}, "2024-05-02 10:00:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::toStr(c.v), c.text) << S::toStr(c.v).value_or("<none>").toStdString();
}

TEST(STest, BooleansAndTheirWords) {
    struct Case {
        Value v;
        std::optional<bool> toBool;
        bool isBool;
    };
    const std::vector<Case> cases{
        {" TRUE ", true, true},         {"1", true, true},          {qint64(1), true, true},
        {"False", false, true},         {qint64(0), false, true},   {1.0, std::nullopt, false},
        {"yes", std::nullopt, true},    {"NO", std::nullopt, true}, {"maybe", std::nullopt, false},
        {Value(), std::nullopt, false}, {false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::toBool(c.v), c.toBool) << S::toStr(c.v).value_or("<none>").toStdString();
        EXPECT_EQ(S::isBool(c.v), c.isBool) << S::toStr(c.v).value_or("<none>").toStdString();
    }
}

TEST(STest, NullOrEmptyAndPercentages) {
    EXPECT_TRUE(S::isNullOrEmpty(Value()));
    EXPECT_TRUE(S::isNullOrEmpty("   "));
    EXPECT_TRUE(S::isNullOrEmpty("null"));
    EXPECT_FALSE(S::isNullOrEmpty(" null "));
    EXPECT_TRUE(S::isNullOrEmpty(Value::list()));
    EXPECT_FALSE(S::isNullOrEmpty(Value::map()));
    EXPECT_FALSE(S::isNullOrEmpty(qint64(0)));

    for (const char* yes : {"50%", "12.5%", " 7 %", "5%%"})
        EXPECT_TRUE(S::isPercentage(yes)) << yes;
    for (const Value& no : {Value("%"), Value("50"), Value("a%"), Value(), Value(qint64(50))})
        EXPECT_FALSE(S::isPercentage(no)) << S::toStr(no).value_or("<none>").toStdString();
}

TEST(STest, MapAndListLookups) {
    const Value row = Value::map({{"a", "yes"}, {"b", "1"}, {"n", "12.4"}, {"w", "x"}, {"gone", Value()}});
    EXPECT_EQ(S::mapBoo(row, "a", false), false);
    EXPECT_EQ(S::mapBoo(row, "b", false), true);
    EXPECT_EQ(S::mapBoo(row, "missing"), std::nullopt);
    EXPECT_EQ(S::mapBoo(row, "missing", true), true);
    EXPECT_TRUE(S::mapVal(row, "gone", "default").isNone());
    EXPECT_EQ(S::mapVal(row, "missing", "default"), Value("default"));
    EXPECT_EQ(S::mapVal(Value(), "a", "default"), Value("default"));
    EXPECT_EQ(S::mapVal("not a map", "a", "default"), Value("default"));
    EXPECT_EQ(S::mapInt(row, "n"), 12);
    EXPECT_EQ(S::mapInt(row, "w"), std::nullopt);

    const Value list = Value::list({"a", "b"});
    EXPECT_EQ(S::item(list, 1), Value("b"));
    EXPECT_TRUE(S::item(list, 2).isNone());
    EXPECT_TRUE(S::item(list, -1).isNone());
    EXPECT_TRUE(S::item("ab", 0).isNone());
}

TEST(STest, Enumerations) {
    const ValueList units{EnumValue::make("TimeUnit", "day"), EnumValue::make("TimeUnit", "week")};
    EXPECT_EQ(S::fromEnum(units[1]), "week");
    EXPECT_EQ(S::fromEnum(3.5), "5");
    EXPECT_EQ(S::fromEnum("plain"), "plain");
    EXPECT_EQ(S::fromEnum(Value()), std::nullopt);
    EXPECT_EQ(S::toEnum("week", units), units[1]);
    EXPECT_TRUE(S::toEnum("Week", units).isNone());
}

TEST(STest, GeneratedIdsAndSafeNames) {
    const QString id = S::newId();
    ASSERT_EQ(id.size(), 36);
    EXPECT_TRUE(id.startsWith("auto"));
    const QString hex = S::newId("");
    ASSERT_EQ(hex.size(), 32);
    for (QChar c : hex)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    EXPECT_EQ(hex[12], QChar('4'));
    EXPECT_TRUE(QString("89ab").contains(hex[16]));
    EXPECT_NE(S::newId(), S::newId());

    EXPECT_EQ(S::toSafeFileName("a/b c?.txt"), "a-b-c-.txt");
    EXPECT_EQ(S::toSafeFileName("x:\"*|\\<>+[]\ty"), "x----------\ty");
}

TEST(STest, Base64AndDataUris) {
    EXPECT_EQ(S::fromBase64("aGVsbG8"), "hello"); // padding supplied
    EXPECT_EQ(S::fromBase64("aGVsbG8="), "hello");
    EXPECT_EQ(S::fromBase64("-_8"), std::nullopt); // bytes fb ff: not UTF-8
    EXPECT_EQ(S::fromBase64("w6k"), QString::fromUtf8("é"));
    EXPECT_EQ(S::fromBase64("PDw_Pz4-"), "<<??>>"); // URL-safe alphabet
    EXPECT_EQ(S::fromBase64("PDw/Pz4+"), "<<??>>");
    EXPECT_EQ(S::fromBase64("aGVsb"), std::nullopt); // one character over
    EXPECT_EQ(S::fromBase64("a$b="), std::nullopt);
    EXPECT_EQ(S::fromBase64(qint64(12)), std::nullopt);
    EXPECT_EQ(S::fromBase64(Value::list({104, 105})), "hi");

    auto uri = S::toDataUri("data:text/plain;charset=utf-8;base64,aGk=");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->mimeType, "text/plain");
    EXPECT_TRUE(uri->isBase64);
    EXPECT_EQ(uri->contentAsString(), "hi");
    ASSERT_EQ(uri->parameters.size(), 1);
    EXPECT_EQ(uri->parameters[0].second, "utf-8");
    auto plain = S::toDataUri("DATA:,a%20b");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->contentAsString(), "a b");
    EXPECT_EQ(S::toDataUri(" data:,x"), std::nullopt);
    EXPECT_EQ(S::toDataUri("http://x/y"), std::nullopt);
    EXPECT_EQ(S::toDataUri("data:text/plain"), std::nullopt);
}

TEST(STest, MimeTypesByExtension) {
    EXPECT_EQ(S::mimetype("picture.png"), "image/png");
    EXPECT_EQ(S::mimetype("https://host/a/b/logo.SVG?x=1"), "image/svg+xml");
    EXPECT_EQ(S::mimetype("/tmp/page.xml"), "application/xml");
    EXPECT_EQ(S::mimetype("noextension"), "");
    EXPECT_EQ(S::mimetype("file.unknownext"), "");
}

TEST(STest, Emojis) {
    EXPECT_EQ(S::parseEmojis(":COFFEE: time"), QString::fromUtf8("\u2615 time"));
    EXPECT_EQ(S::parseEmojis("a :not_an_emoji: b"), "a :not_an_emoji: b");
    EXPECT_EQ(S::parseEmojis("from 10:30 to 11:45 today"), "from 10:30 to 11:45 today");
    EXPECT_EQ(S::parseEmojis(":flag-fr::one:"), QString::fromUtf8("🇫🇷1\uFE0F\u20E3"));
    EXPECT_EQ(S::parseEmojis(":+1:"), QString::fromUtf8("👍"));
    EXPECT_EQ(S::parseEmojis("::"), "::");
}

// A piece runs from a colon to the first colon two or more places on that follows a non-blank, within
// one line; only a piece that is a whole short name becomes its emoji.
TEST(STest, EmojiPiecesAreTheShortestWithinALine) {
    const QString coffee = QString::fromUtf8("\u2615");
    const QString high(QChar(0xD83D));
    const std::vector<std::pair<QString, QString>> cases = {
        {":coffee:\n:COFFEE:", coffee + "\n" + coffee},
        {":cof\nfee:", ":cof\nfee:"},
        {"\t:coffee:\r", "\t" + coffee + "\r"},
        // The first piece from "a" takes the blank, so the name after it stays.
        {":a :coffee:", ":a :coffee:"},
        {"10:30 :coffee:", "10:30 :coffee:"},
        {"::coffee:", "::coffee:"},
        {":::", ":::"},
        {":coffee:coffee:", coffee + "coffee:"},
        {QString::fromUtf8("😀:coffee:😀"), QString::fromUtf8("😀") + coffee + QString::fromUtf8("😀")},
        // A blank beyond ASCII is part of a name, which no emoji has.
        {QString::fromUtf8(":cof\u00A0fee: :coffee:"), QString::fromUtf8(":cof\u00A0fee: ") + coffee},
        // Text that is not valid UTF-16 is left as it is.
        {":coffee:" + high, ":coffee:" + high},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S::parseEmojis(text), expected) << text.toStdString();
}

// A long line with many colons and no piece (a log or a file bound to a text): each colon's search ends
// where the line does, and the name on the next line is still found.
TEST(STest, EmojisOfALongLineOfColons) {
    const QString line = QStringLiteral(":a :b :c ").repeated(120'000);
    EXPECT_EQ(S::parseEmojis(line + QStringLiteral("\n:coffee:")), line + QString::fromUtf8("\n\u2615"));
}

TEST(STest, VersionNumbers) {
    EXPECT_EQ(S::toVersionNumber("1.2.3"), 102003);
    EXPECT_EQ(S::toVersionNumber("10.20.30"), 10 * 100000 + 20 * 1000 + 30);
    EXPECT_EQ(S::toVersionNumber("2.0.0+5"), 200005);
    EXPECT_EQ(S::toVersionNumber(" 1 . 2 . 3 .9"), 102003);
    EXPECT_EQ(S::toVersionNumber("1.2"), std::nullopt);
    EXPECT_EQ(S::toVersionNumber("1.x.3"), std::nullopt);
    EXPECT_EQ(S::toVersionNumber(Value()), std::nullopt);
}

class SDateTest : public testing::Test {
protected:
    void SetUp() override {
        m_locale = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
    }
    static qint64 localMicros(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    }
    static qint64 utcMicros(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000;
    }

    icu::Locale m_locale;
};

TEST_F(SDateTest, ReadsIsoTexts) {
    struct Case {
        const char* text;
        std::optional<DateTime> date;
    };
    const std::vector<Case> cases{
        {"2024-05-02", DateTime{localMicros(2024, 5, 2), false}},
        {"20240502", DateTime{localMicros(2024, 5, 2), false}},
        {"2024-05-02T10:11:12", DateTime{localMicros(2024, 5, 2, 10, 11, 12), false}},
        {"2024-05-02 10:11", DateTime{localMicros(2024, 5, 2, 10, 11), false}},
        {"2024-05-02T10:11:12.5Z", DateTime{utcMicros(2024, 5, 2, 10, 11, 12) + 500000, true}},
        {"2024-05-02T10:11:12,123456789z", DateTime{utcMicros(2024, 5, 2, 10, 11, 12) + 123457, true}},
        {"2024-05-02T10:11:12+02:00", DateTime{utcMicros(2024, 5, 2, 8, 11, 12), true}},
        {"2024-05-02T10:11:12 -0130", DateTime{utcMicros(2024, 5, 2, 11, 41, 12), true}},
        {"+002024-05-02", DateTime{localMicros(2024, 5, 2), false}},
        {"2024-02-30", DateTime{localMicros(2024, 3, 1), false}}, // days past the month roll over
        {"2024-13-01", std::nullopt},
        {"02/05/2024", std::nullopt},
        {"null", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto d = S::toDate(c.text);
        ASSERT_EQ(d.has_value(), c.date.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(d->micros, c.date->micros) << c.text;
            EXPECT_EQ(d->utc, c.date->utc) << c.text;
        }
    }
}

TEST_F(SDateTest, PatternFirstThenIso) {
    const auto withPattern = S::toDate("02/05/2024 14:30", "dd/MM/yyyy HH:mm");
    ASSERT_TRUE(withPattern);
    EXPECT_EQ(withPattern->micros, localMicros(2024, 5, 2, 14, 30));
    EXPECT_FALSE(withPattern->utc);
    // A pattern that does not match falls back to the ISO reading.
    const auto iso = S::toDate("2024-05-02", "dd/MM/yyyy");
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->micros, localMicros(2024, 5, 2));
    EXPECT_EQ(S::toDate("31/02/2024", "dd/MM/yyyy"), std::nullopt);
}

TEST_F(SDateTest, WritesDates) {
    const DateTime local{localMicros(2024, 5, 2, 9, 5, 7) + 42000, false};
    EXPECT_EQ(S::toChar(local), "2024-05-02 09:05:07.042");
    EXPECT_EQ(S::toChar(local, "EEEE d MMMM yyyy, h:mm a"), "Thursday 2 May 2024, 9:05 AM");
    EXPECT_EQ(S::toChar(DateTime{utcMicros(2024, 5, 2, 23, 0), true}, "yyyy-MM-dd HH:mm"),
              "2024-05-02 23:00");
    EXPECT_EQ(S::toChar(local, "'at' HH"), "at 09");
    EXPECT_EQ(S::toChar(std::nullopt), std::nullopt);
    // Round trip through the default text.
    const auto back = S::toDate(*S::toChar(local));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->micros, local.micros);
}

} // namespace
} // namespace vyn
