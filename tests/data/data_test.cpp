/*
 * Checks Data, the list of rows that JSON and XML texts are turned into: parsing paths, finding
 * the rows inside a document, reading and writing values by path, cloning and writing CSV. Results
 * are largely compared as the text Json::write makes of them, so the order of keys and the
 * difference between 1 and "1" count. Tests built on DataTest record the log, which lets them
 * check that a refused text gives no rows and also reports why. Several conversions share lists
 * with their input on purpose, and the tests pin down where sharing ends.
 */
#include "data/data.h"

#include "data/json.h"
#include "helper/input_limits.h"
#include "helper/log.h"

#include "support/temp_root.h"

#include <QFile>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "support/text_printer.h"

namespace vyn {
namespace {

/// Collects log entries for the duration of a test.
class RecordingSink final : public ILogSink {
public:
    // Keeps type and message as one text, "error: ...", the form the tests compare with; the third
    // argument is dropped.
    void record(const QString& type, const QString& message, const QString&) override {
        entries.append(type + ": " + message);
    }
    QStringList entries;
};

// Routes the process-wide log into a sink of the test's own and puts the former sink back
// afterwards. GoogleTest makes a new fixture for each test, so entries start out empty.
class DataTest : public testing::Test {
protected:
    void SetUp() override { m_previous = Log::setSink(m_sink); }
    void TearDown() override { Log::setSink(m_previous); }

    // Dereferences the parse result unchecked, so the text passed in must be valid JSON.
    static Value json(const char* text) { return *Json::parse(QString::fromUtf8(text)); }

    // The fixture keeps its own reference, so a test can read or clear the entries while the log
    // writes to them.
    std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
    std::shared_ptr<ILogSink> m_previous;
};

TEST(DotNotationTest, ParsesSegmentsAndOffsets) {
    struct Case {
        const char* text;
        std::vector<NotationSegment> segments;
    };
    // The number after a colon is the segment's offset: none or an unreadable one gives 0, "*"
    // gives -1, and hexadecimal is understood, so "0x2" gives 2. What follows a second colon is
    // ignored, blanks around the parts are trimmed, and empty segments are kept.
    const std::vector<Case> cases{
        {"rows:2.name", {{"rows", 2}, {"name", 0}}},
        {" a : * ", {{"a", -1}}},
        {"a:", {{"a", 0}}},
        {"a:word", {{"a", 0}}},
        {"a:0x2:9", {{"a", 2}}},
        {"a..b", {{"a", 0}, {"", 0}, {"b", 0}}},
        {"", {{"", 0}}},
    };
    for (const Case& c : cases) {
        const auto n = DotNotation::fromString(c.text);
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->segments(), c.segments) << c.text;
        // The signature is the text as given, blanks included, not one rebuilt from the segments.
        EXPECT_EQ(n->signature(), c.text);
    }
    // A null string gives no notation, unlike the empty string in the table, which gives one
    // segment with an empty name.
    EXPECT_FALSE(DotNotation::fromString(QString()));
}

TEST_F(DataTest, ConstructorSharesListsAndWrapsOtherValues) {
    const Value list = Value::list({Value::map({{"a", 1}})});
    // Built from a list, Data works on that same list: the row added below shows up in the
    // original, which grows from 1 to 2.
    Data shared(list);
    shared.add(Value::map({{"a", 2}}));
    EXPECT_EQ(list.asList().size(), 2u);
    // A none value gives no rows, while another single value becomes one row.
    EXPECT_EQ(Data(Value()).length(), 0);
    EXPECT_EQ(Data(Value("x")).length(), 1);
    // Shortening goes through to the shared list as well, so the original loses its second row.
    shared.setLength(1);
    EXPECT_EQ(list.asList().size(), 1u);
}

// Without a root the document is searched for its rows. A list of one row is searched too, so
// [{"a":1}] ends as [1]: the single key "a" is taken for the root and its value becomes the row.
// With a root given, a list is entered at its first row, which is why "a" yields {"b":1} and not
// both rows.
TEST_F(DataTest, RowsFromJsonAndTheirRoot) {
    struct Case {
        const char* name;
        const char* json;
        QString root; // null: none given
        const char* expected;
    };
    const std::vector<Case> cases{
        // A list of rows stays all its rows, even when each row has a single key.
        {"list of single-key rows", R"([{"a":1},{"a":2}])", {}, R"([{"a":1},{"a":2}])"},
        // A list of one row is searched for its root like a document.
        {"one row in a list wrapping rows", R"([{"r":[{"a":1},{"a":2}]}])", {}, R"([{"a":1},{"a":2}])"},
        {"one single-key row in a list", R"([{"a":1}])", {}, "[1]"},
        {"list with wider rows", R"([{"a":1,"b":2},{"a":3}])", {}, R"([{"a":1,"b":2},{"a":3}])"},
        {"list drops non-maps", R"([1,{"a":1,"b":2},"x",[2]])", {}, R"([{"a":1,"b":2}])"},
        {"object of two keys",
         R"({"count":2,"rows":[{"a":1},{"a":2}]})",
         {},
         R"([{"count":2,"rows":[{"a":1},{"a":2}]}])"},
        {"object wrapping rows", R"({"rows":[{"a":1},{"a":2}]})", {}, R"([{"a":1},{"a":2}])"},
        {"object wrapping one row",
         R"({"data":{"user":{"name":"x","age":3}}})",
         {},
         R"([{"name":"x","age":3}])"},
        {"explicit root", R"({"count":2,"rows":[{"a":1},{"a":2}]})", "rows", R"([{"a":1},{"a":2}])"},
        {"root into a list", R"([{"a":{"b":1}},{"a":{"b":2}}])", "a", R"([{"b":1}])"},
        {"root that reaches nothing", R"({"rows":{"a":1}})", "rows.nothing", "[]"},
        // A first segment the row lacks leaves the row itself (the list step picks the row first).
        {"root missing at the top", R"({"rows":{"a":1}})", "nothing", R"([{"rows":{"a":1}}])"},
        {"scalar document", "42", {}, "[]"},
        {"not json", "{oops", {}, "[]"},
    };
    for (const Case& c : cases) {
        // Cases that give {} as root pass a null string, which asks for the search.
        const Data d = Data::from(QString::fromUtf8(c.json), c.root);
        EXPECT_EQ(Json::write(d.toValue()), c.expected) << c.name;
    }
    EXPECT_TRUE(m_sink->entries.contains("error: Invalid Format, unable to decode json string data."));
    // The failure shows differently by entry point: fromJson returns nothing, while from logs the
    // error and returns no rows.
    EXPECT_FALSE(Data::fromJson("{oops"));
}

TEST_F(DataTest, FromTakesListsAndDataAndRefusesOtherValues) {
    const Value list = Value::list({Value::map({{"a", 1}}), Value::map({{"a", 2}})});
    const Data d = Data::from(list);
    EXPECT_EQ(d.list(), list.listPtr()); // shared, not copied
    // from takes a map or a number for something other than rows and returns none, where the
    // constructor would wrap the value as one row.
    EXPECT_EQ(Data::from(Value::map({{"a", 1}})).length(), 0);
    EXPECT_EQ(Data::from(Value(qint64(3))).length(), 0);
    // A single document row handed over as Data is searched for its rows.
    const Data doc(Value::map({{"rows", Value::list({Value::map({{"a", 1}})})}}));
    EXPECT_EQ(Json::write(Data::from(doc).toValue()), R"([{"a":1}])");
}

// The search goes down while there is a single key to follow and stops at a list, a plain value or
// a map with several keys. {"a":{"b":[1,2]}} gives "a.b", and {"a":{"x":"t","y":"u"}} stops at
// "a". Two keys or two rows at the top leave no root.
TEST_F(DataTest, FindRoot) {
    EXPECT_FALSE(Data::findRoot(Data()));
    EXPECT_EQ(Data::findRoot(Data(json(R"({"a":{"b":[1,2]}})"))), "a.b");
    EXPECT_EQ(Data::findRoot(Data(json(R"({"a":1})"))), "a");
    EXPECT_EQ(Data::findRoot(Data(json(R"({"a":{"x":"t","y":"u"}})"))), "a");
    EXPECT_FALSE(Data::findRoot(Data(json(R"({"a":1,"b":2})"))));
    EXPECT_FALSE(Data::findRoot(Data(json(R"([{"a":1},{"a":2}])"))));
}

// Attributes become keys with a leading underscore, repeated elements become a list, and a text
// beside attributes is kept under "value". The second NAME is therefore a map while the first is a
// plain text.
TEST_F(DataTest, RowsFromXml) {
    const char* rows = R"(<?xml version="1.0"?>
<!-- listing -->
<ROWS>
  <ROW id="1"><NAME>Ann</NAME></ROW>
  <ROW id="2"><NAME lang="fr">Bé</NAME></ROW>
</ROWS>)";
    const auto doc = Data::fromXml(QString::fromUtf8(rows));
    ASSERT_TRUE(doc);
    EXPECT_EQ(
        Json::write(doc->toValue()),
        QString::fromUtf8(
            R"([{"ROWS":{"ROW":[{"_id":"1","NAME":"Ann"},{"_id":"2","NAME":{"_lang":"fr","value":"Bé"}}]}}])"));
    EXPECT_EQ(Data::findRoot(*doc), "ROWS.ROW");
    // from searches for the root itself and narrows to ROWS.ROW, so the two ROW elements become
    // the rows; fromXml above keeps the whole document as one row.
    const Data narrowed = Data::from(QString::fromUtf8(rows));
    ASSERT_EQ(narrowed.length(), 2);
    // NAME is a map in this row, and reading it gives its "value" entry. "NAME.lang" and "id" find
    // "_lang" and "_id", so paths need no underscore.
    EXPECT_EQ(Data::readValue(narrowed[1], "NAME"), Value(QString::fromUtf8("Bé")));
    EXPECT_EQ(Data::readValue(narrowed[1], "NAME.lang"), Value("fr"));
    EXPECT_EQ(Data::readValue(narrowed[0], "id"), Value("1"));

    // A single ROW is a map, not a list of one. The search stops there because it has two keys,
    // and the map becomes the only row.
    const Data single = Data::from(QStringLiteral("<ROWS><ROW><A>1</A><B>2</B></ROW></ROWS>"));
    EXPECT_EQ(Json::write(single.toValue()), R"([{"A":"1","B":"2"}])");
}

// Holds the exact shape for element content. What comes first decides: an element that begins with
// text becomes that text and its child elements move beside it, so <E>t<F>1</F></E> gives "E":"t"
// and "F":"1" in the same map.
TEST_F(DataTest, XmlElementShapes) {
    struct Case {
        const char* name;
        const char* xml;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"empty element", "<R><E/></R>", R"({"R":{"E":""}})"},
        {"empty element with attribute", R"(<R><E a="1"/></R>)", R"({"R":{"E":{"_a":"1","value":""}}})"},
        {"text kept as written", "<R><E> 12 </E></R>", R"({"R":{"E":" 12 "}})"},
        {"cdata", "<R><E><![CDATA[<b>]]></E></R>", R"({"R":{"E":"<b>"}})"},
        {"elements after text land beside", "<R><E>t<F>1</F></E></R>", R"({"R":{"E":"t","F":"1"}})"},
        {"beside, then their own children, then the next sibling",
         "<R><E>t<F>1</F><G><H>2</H></G></E><I>3</I></R>",
         R"({"R":{"E":"t","F":"1","G":{"H":"2"},"I":"3"}})"},
        {"comment first makes a map", "<R><E><!--c--><F>1</F></E></R>", R"({"R":{"E":{"F":"1"}}})"},
        {"prefixed names", R"(<p:R xmlns:p="u"><p:E p:k="v">x</p:E></p:R>)",
         R"({"p:R":{"_xmlns:p":"u","p:E":{"_p:k":"v","value":"x"}}})"},
        {"repeated texts", "<R><E>1</E><E>2</E><E>3</E></R>", R"({"R":{"E":["1","2","3"]}})"},
        // Repeated elements of different shapes join one list instead of replacing each other.
        {"text then map", "<R><E>1</E><E><F>2</F></E></R>", R"({"R":{"E":["1",{"F":"2"}]}})"},
        {"map then text", "<R><E><F>2</F></E><E>1</E><E>3</E></R>", R"({"R":{"E":[{"F":"2"},"1","3"]}})"},
        {"text then attributed text", R"(<R><E>1</E><E a="x">2</E></R>)",
         R"({"R":{"E":["1",{"_a":"x","value":"2"}]}})"},
        {"blanks between tags removed", "<R>\n  <E>1</E>\n  <E>2</E>\n</R>", R"({"R":{"E":["1","2"]}})"},
        // Comments and processing instructions take no part in a value; text and CDATA reach the rows
        // as they stand.
        {"comment before the text", "<R><E><!-- c -->Ann</E></R>", R"({"R":{"E":"Ann"}})"},
        {"instruction before the text", "<R><E><?note x?>Ann</E></R>", R"({"R":{"E":"Ann"}})"},
        {"text around a comment", "<R><E>An<!--c-->n</E></R>", R"({"R":{"E":"Ann"}})"},
        {"comment alone", "<R><E><!--c--></E></R>", R"({"R":{"E":""}})"},
        {"comment before attributed text", R"(<R><E a="1"><!--c-->x</E></R>)",
         R"({"R":{"E":{"_a":"1","value":"x"}}})"},
        {"cdata as it stands", "<R><E><![CDATA[if (a> \n <b)]]></E></R>", R"x({"R":{"E":"if (a> \n <b)"}})x"},
        {"text and cdata", "<R><E>x<![CDATA[<y> ]]>z</E></R>", R"({"R":{"E":"x<y> z"}})"},
        {"cdata set out on its own lines", "<R><E>\n  <![CDATA[x]]>\n</E></R>", R"({"R":{"E":"x"}})"},
        {"a sign and a line break in text", "<R><E>a >\n b</E></R>", R"({"R":{"E":"a >\n b"}})"},
        {"a sign and blanks in an attribute", R"(<R><E a="x> &#10; &lt;y"/></R>)",
         R"({"R":{"E":{"_a":"x> \n <y","value":""}}})"},
        {"references", "<R><E>&lt;&#65;&#x42;&amp;&quot;</E></R>", R"({"R":{"E":"<AB&\""}})"},
        {"line ends", "<R><E>a\r\nb\rc</E></R>", R"({"R":{"E":"a\nb\nc"}})"},
        {"text on its own lines", "<R>\n<E>\n  Ann\n</E>\n</R>", R"({"R":{"E":"  Ann\n"}})"},
        {"declaration, doctype and comments around the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE R [<!ELEMENT R ANY>]>\n<!-- a -->"
         "<R><E>1</E></R><!-- b --><?end?>",
         R"({"R":{"E":"1"}})"},
        {"entities of a doctype, nested or naming a file, left as written",
         "<!DOCTYPE R [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;&a;&a;\"><!ENTITY f SYSTEM "
         "\"file:///etc/hostname\">]><R><E>&b;&f;</E></R>",
         R"({"R":{"E":"&b;&f;"}})"},
    };
    for (const Case& c : cases) {
        const auto d = Data::fromXml(c.xml);
        ASSERT_TRUE(d) << c.name;
        // fromXml does not narrow to a root: a document gives one row, and the root element's name
        // is the key in it.
        ASSERT_EQ(d->length(), 1) << c.name;
        EXPECT_EQ(Json::write(d->at(0)), c.expected) << c.name;
    }
    EXPECT_FALSE(Data::fromXml("<R><E></R>"));
    EXPECT_TRUE(m_sink->entries.contains("error: Unable to parse data document from string to xml document"));
    // Through from, the same broken text gives zero rows instead of an empty optional.
    EXPECT_EQ(Data::from(QStringLiteral("<R><E></R>")).length(), 0);
}

TEST_F(DataTest, NestingPastTheDataLimitIsAnInvalidFormat) {
    // Repeats the opening and closing text around inner: two levels of "[" and "]" around "{}"
    // give "[[{}]]", where inner adds a level of its own.
    const auto nested = [](int levels, const QString& open, const QString& close, const QString& inner) {
        return open.repeated(levels) + inner + close.repeated(levels);
    };
    const auto xml = [&](int levels) { return nested(levels, "<a>", "</a>", "x"); };
    const auto json = [&](int levels) { return nested(levels, "[", "]", "{}"); };

    // At the limit the data reads; one level more does not. 10,000 levels (70 KB) once overflowed the stack.
    EXPECT_TRUE(Data::fromXml(xml(InputLimits::kMaxDataDepth)));
    EXPECT_TRUE(m_sink->entries.isEmpty());
    // One level past the limit checks the boundary itself, and 10,000 checks a depth far beyond
    // it. The log is cleared for each so that the counts start anew.
    for (const int levels : {InputLimits::kMaxDataDepth + 1, 10'000}) {
        m_sink->entries.clear();
        EXPECT_FALSE(Data::fromXml(xml(levels)));
        EXPECT_EQ(Data::from(Value(xml(levels))).length(), 0);
        // Two entries, one from each of the two calls above. The message spells out 1024, so this
        // text has to change along with kMaxDataDepth.
        EXPECT_EQ(m_sink->entries,
                  QStringList(2, "error: Invalid Format, the xml data is nested deeper than 1024 levels."));
    }
    // Text after text at every level is no deeper in the rows, but it is in the document.
    m_sink->entries.clear();
    EXPECT_EQ(Data::from(Value(nested(10'000, "<a>t", "</a>", ""))).length(), 0);
    EXPECT_EQ(m_sink->entries.size(), 1);

    // Lists and objects count alike: these are 1,024 levels, then 10,000.
    m_sink->entries.clear();
    // 1,023 lists around one object make 1,024 levels. The returned rows are not looked at; the
    // silent log shows that the depth was accepted.
    Data::from(Value(json(InputLimits::kMaxDataDepth - 1)));
    EXPECT_TRUE(m_sink->entries.isEmpty());
    EXPECT_EQ(Data::from(Value(json(10'000))).length(), 0);
    EXPECT_EQ(m_sink->entries,
              QStringList("error: Invalid Format, the json data is nested deeper than 1024 levels."));
}

TEST_F(DataTest, TextsReadInTheBackgroundGiveTheSameRowsInTheOrderGiven) {
    // Large enough to take far longer to parse than the two short texts handed over after it, so
    // finishing in the given order cannot come from equal run times.
    QString large = QStringLiteral("{\"rows\":[");
    for (int i = 0; i < 20'000; ++i)
        large += QStringLiteral("{\"id\":%1,\"name\":\"row %1\"},").arg(i);
    // The loop leaves a comma after its last row, and this closing row makes the JSON valid:
    // 20,000 rows and this one give the 20,001 expected below.
    large += QStringLiteral("{\"id\":-1}]}");

    QStringList finished;
    // Wraps a name into a step that notes it and passes the rows on unchanged. It holds a
    // reference to finished, which is declared first and so outlives the tasks.
    const auto noting = [&finished](const char* name) {
        return [&finished, name](Data rows) {
            finished << name;
            return rows;
        };
    };
    auto first = Data::fromTextInBackground(large, QStringLiteral("rows")).then(noting("large"));
    auto second = Data::fromTextInBackground(QStringLiteral("<R><E>1</E></R>"), {}).then(noting("small"));
    auto third = Data::fromTextInBackground(QStringLiteral("[{"), {}).then(noting("bad"));
    // Waited for in reverse on purpose: if the tasks ended in the order they are waited for, "bad"
    // would come first in the list.
    const Data c = QCoro::waitFor(std::move(third));
    const Data b = QCoro::waitFor(std::move(second));
    const Data a = QCoro::waitFor(std::move(first));

    EXPECT_EQ(finished, QStringList({"large", "small", "bad"}));
    // The direct reading of the same text is the reference, so the background path cannot drift
    // from it unnoticed.
    EXPECT_EQ(Json::write(a.toValue()),
              Json::write(Data::from(Value(large), QStringLiteral("rows")).toValue()));
    EXPECT_EQ(a.length(), 20'001);
    EXPECT_EQ(Json::write(b.toValue()), Json::write(Data::from(Value("<R><E>1</E></R>")).toValue()));
    EXPECT_EQ(b.length(), 1);
    EXPECT_EQ(c.length(), 0);
    // The failure is logged where the text was handed over.
    EXPECT_EQ(m_sink->entries, QStringList("error: Invalid Format, unable to decode json string data."));
}

TEST_F(DataTest, FromDotNotation) {
    const Data d(json(R"({"a":{"b":[{"c":1},{"c":2}]}})"));
    auto path = [](const char* p) { return *DotNotation::fromString(p); };
    EXPECT_EQ(Json::write(Data::fromDotNotation(d, path("a.b"))->toValue()), R"([{"c":1},{"c":2}])");
    // Offsets count only where the walk stands on a list: b:1 is read on a map, then c on the list.
    EXPECT_EQ(Json::write(Data::fromDotNotation(d, path("a.b:1.c"))->toValue()), "[1]");
    // The offset picks the element of the list the walk stands on before the key is read from it:
    // c:1 takes the second element, whose c is 2. In the line above, c has offset 0 and gives 1.
    EXPECT_EQ(Json::write(Data::fromDotNotation(d, path("a.b.c:1"))->toValue()), "[2]");
    // A path that leads nowhere, or an offset past the end, gives Data with no rows.
    EXPECT_EQ(Data::fromDotNotation(d, path("a.x"))->length(), 0);
    EXPECT_EQ(Data::fromDotNotation(d, path("a.b.c:5"))->length(), 0);
    // An empty notation returns the very same list, not a copy.
    EXPECT_EQ(Data::fromDotNotation(d, DotNotation())->list(), d.list());
    // With no rows to walk, the result is no Data at all rather than an empty one.
    EXPECT_FALSE(Data::fromDotNotation(Data(), path("a")));
}

TEST_F(DataTest, ReadValue) {
    // Holds a kind of value for each rule below: a plain text, lists of texts and of maps, a map
    // with a "value" entry and an attribute key.
    const Value row = json(R"({"name":"n","tags":["x","y"],"addr":{"city":"c","zip":{"value":"75"}},
        "rows":[{"id":1},{"id":2}],"_attr":"A","m":{"k":1}})");
    struct Case {
        const char* path;
        Value expected;
    };
    // Here an offset applies to the value its own segment names: "rows:1.id" takes the second
    // entry of rows and then its id, 2. That differs from fromDotNotation, where the offset picks
    // from the list before the segment's key is read.
    const std::vector<Case> cases{
        {"name", "n"},
        {"addr.city", "c"},
        {"addr.zip", "75"}, // a map holding "value" gives that entry
        {"tags", "x"},      // offset 0 by default
        {"tags:1", "y"},
        {"tags:2", Value()},
        {"rows:1.id", qint64(2)},
        {"attr", "A"},    // the attribute form of converted XML
        {"m:1", Value()}, // a map with an offset
        {"missing", Value()},
        {"name.deeper", Value()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data::readValue(row, c.path), c.expected) << c.path;
    // The star asks for the whole list, so both tags come back instead of the first.
    const Value all = Data::readValue(row, "tags:*");
    ASSERT_TRUE(all.isList());
    EXPECT_EQ(all.asList().size(), 2u);
    // A list in place of a row stands for its first element; an empty list has none, and the
    // result is a none value.
    EXPECT_EQ(Data::readValue(Value::list({row}), "name"), Value("n"));
    EXPECT_TRUE(Data::readValue(Value::list(), "name").isNone());
    EXPECT_TRUE(Data::readValue(Value(), "name").isNone());
    EXPECT_TRUE(Data::readValue(row, QString()).isNone());
}

TEST_F(DataTest, WriteValue) {
    // The row is const and still changes, because copies of a Value share the map underneath;
    // writeValue works on that shared map.
    const Value row = json(R"({"a":{"b":1},"l":[{"x":1},{"x":2}]})");
    Data::writeValue(row, "top", "t");
    Data::writeValue(row, "a.b", 2);
    Data::writeValue(row, "l.x", 3);     // offset 0 picks the first element
    Data::writeValue(row, "l:1.x", 8);   // an offset on a map step: nothing written
    Data::writeValue(row, "l:5.x", 4);   // out of range: nothing written
    Data::writeValue(row, "a:1.b", 5);   // offset on a map: nothing written
    Data::writeValue(row, "new.key", 6); // missing step made as a map
    Data::writeValue(row, "l:*.x", 7);   // a whole list is no map: nothing written
    // Four of the eight writes take effect: top, a.b, l.x and new.key. New keys go to the end in
    // the order written, and the others leave the row as it was without adding keys.
    EXPECT_EQ(Json::write(row), R"({"a":{"b":2},"l":[{"x":3},{"x":2}],"top":"t","new":{"key":6}})");
}

TEST_F(DataTest, CloneIsDeep) {
    const Data d(json(R"([{"a":{"b":[1]}}])"));
    const Data copy = d.clone();
    // Changes the innermost list of the copy, three containers down. If clone shared the list at
    // any of those levels, the 2 would appear in the original as well.
    copy.at(0).asMap().value("a").asMap().value("b").asList().push_back(2);
    EXPECT_EQ(Json::write(d.toValue()), R"([{"a":{"b":[1]}}])");
    EXPECT_EQ(Json::write(copy.toValue()), R"([{"a":{"b":[1,2]}}])");
}

// The CSV text as a standard reader sees it: each case's text is read back with Python's csv module,
// which must find exactly the cells written (keys first met in later rows included), and formulas
// made inert while numbers stay numbers.
TEST_F(DataTest, CsvReadsBackAsTheCellsWritten) {
    // rows is the input as JSON; cells is what the reader should return, a list of records that
    // hold texts only, header first.
    struct Case {
        const char* name;
        const char* rows;
        const char* cells;
    };
    // Columns are the keys in the order first met over all rows. A key a row lacks gives an empty
    // cell, a null gives "null". Texts starting with =, -, +, @ or a tab get a leading apostrophe
    // unless they read as a number: "-x" becomes "'-x", while "-1.5e3" and "+41791" stay.
    const std::vector<Case> cases{
        {"plain, a key first met later, none and missing values",
         R"([{"a":1,"b":"x"},{"a":2.5,"c":3},{"b":null}])",
         R"([["a","b","c"],["1","x",""],["2.5","","3"],["","null",""]])"},
        {"commas, quotes and line breaks",
         R"([{"k,1":"a,b","q":"say \"hi\"","nl":"l1\nl2","crlf":"x\r\ny","cr":"p\rq"}])",
         R"([["k,1","q","nl","crlf","cr"],["a,b","say \"hi\"","l1\nl2","x\r\ny","p\rq"]])"},
        {"blanks and other scripts", R"([{"city":"Paris, France","pad":" both ","name":"Bé 😀","e":""}])",
         R"([["city","pad","name","e"],["Paris, France"," both ","Bé 😀",""]])"},
        {"formulas inert, numbers as they are",
         R"x([{"=cmd|' /C calc'!A0":"=HYPERLINK(\"http://x\")","n":-1,"r":-2.5,"phone":"+41791",)x"
         R"x("minus":"-x","at":"@SUM(1)","exp":"-1.5e3","tab":"\tx","plus":"+","ok":"a=b"}])x",
         R"x([["'=cmd|' /C calc'!A0","n","r","phone","minus","at","exp","tab","plus","ok"],)x"
         R"x(["'=HYPERLINK(\"http://x\")","-1","-2.5","+41791","'-x","'@SUM(1)","-1.5e3","'\tx","'+","a=b"]])x"},
    };
    const test::TempRoot folder;
    QStringList files;
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString file = folder.path() + QStringLiteral("/case%1.csv").arg(i);
        QFile out(file);
        // Opened without text mode, so line ends in cells and records reach the file as written.
        // The file closes at the end of each pass, which puts its content on disk before Python
        // starts.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Data(json(cases[i].rows)).toCsv().toUtf8());
        files.append(file);
    }
    QProcess python;
    // One Python run reads the files in order and prints one JSON array. newline='' keeps Python
    // from translating line ends, and strict=True turns malformed quoting into an exception and so
    // into a non-zero exit code.
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import csv, json, sys\n"
                                            "print(json.dumps([list(csv.reader(open(f, newline='', "
                                            "encoding='utf-8'), strict=True)) for f in sys.argv[1:]]))")} +
                     files);
    // Also false when the program could not be started, not just after the 30 seconds.
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 runs (scripts/install-deps installs it)";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const std::optional<Value> read = Json::parse(QString::fromUtf8(python.readAllStandardOutput()));
    ASSERT_TRUE(read && read->isList());
    ASSERT_EQ(read->asList().size(), cases.size());
    // Both sides go through Json::write, so spacing and escapes in the two JSON texts make no
    // difference.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Json::write(read->asList()[i]), Json::write(json(cases[i].cells))) << cases[i].name;

    // Every record ends with CRLF; fields are joined by a bare comma.
    EXPECT_EQ(Data(json(cases[0].rows)).toCsv(), "a,b,c\r\n1,x,\r\n2.5,,3\r\n,null,\r\n");
}

TEST_F(DataTest, CsvFailsOnARowThatIsNoMap) {
    // A row that is no map after one that is spoils the whole output: the result is empty, not the
    // rows written so far.
    EXPECT_EQ(Data(Value::list({Value::map({{"a", 1}}), "bad"})).toCsv(), "");
    EXPECT_EQ(m_sink->entries.size(), 1); // the exception (debug entries are not recorded)
    // Without rows the header is an empty record, so its line end remains. A list whose first row
    // is no map gives the same text instead of the failure above.
    EXPECT_EQ(Data(Value::list()).toCsv(), "\r\n");
    EXPECT_EQ(Data(Value::list({"x"})).toCsv(), "\r\n");
}

} // namespace
} // namespace vyn
