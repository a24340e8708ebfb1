/*
 * Checks how binding texts are found, taken apart, turned into keys and applied to values.
 * getBindingStrings() finds the pieces in braces and fromString() splits one into scope, source,
 * property, offset and path, which name() and translate() then build on. Whether a first part
 * counts as a scope depends on shared state, namely the scopes on file and the current
 * application, so those cases run in the ScopeTest fixture and the others need none. applyMap()
 * stands apart: it replaces placeholders by the keys of a map.
 */
#include "observable/binding.h"
#include "observable_fixture.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn::test {

namespace {

using ::vyn::test::PrintTo;

// One text and the parts it should give. For a text that is not valid the remaining fields are not
// looked at.
struct ParseCase {
    QString text;
    bool valid;
    QString scope; // null: none
    QString source;
    QString property;
    QString path; // null: none
    std::optional<qint64> offset;
};

class BindingParse : public ScopeTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(BindingParse, ReadsScopeSourcePropertyOffsetAndPath) {
    // SYSTEM and PAGE1 are filed; "system" is not.
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    auto page = Scope::create(QStringLiteral("PAGE1"));
    const ParseCase& c = GetParam();
    const auto b = Binding::fromString(c.text);
    ASSERT_EQ(b.has_value(), c.valid) << c.text.toStdString();
    // A refused text has no parts to compare, so its case ends here.
    if (!b)
        return;
    EXPECT_EQ(b->scope(), c.scope);
    // QString treats null and empty as equal, so the line above would not notice an empty scope
    // where none is expected.
    EXPECT_EQ(b->scope().isNull(), c.scope.isNull());
    EXPECT_EQ(b->source(), c.source);
    EXPECT_EQ(b->property(), c.property);
    EXPECT_EQ(b->path(), c.path);
    EXPECT_EQ(b->offset(), c.offset);
    // The signature keeps the text as written apart from blanks around it: "{ a.b }" keeps its
    // inner blanks and "a.b" gains no braces.
    EXPECT_EQ(b->signature(), c.text.trimmed());
}

// A first part is a scope only when it is filed in exactly that case and another part follows. A
// property that is absent, empty or "null" becomes "value". An offset on the property wins over
// one on the source, so "{a:3.b:1}" gives 1; of several on one part the first counts, so
// "{a.b:1:7}" gives 1 as well, and one that is no number is dropped. What follows the property is
// the path, kept as it stands: "c.d:3" still holds its ":3". A text without a source is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingParse,
    ::testing::Values(
        ParseCase{"{SYSTEM.screenwidth}", true, "SYSTEM", "screenwidth", "value", {}, {}},
        ParseCase{"{system.screenwidth}", true, {}, "system", "screenwidth", {}, {}},
        // A single part is never a scope id.
        ParseCase{"{SYSTEM}", true, {}, "SYSTEM", "value", {}, {}},
        ParseCase{"{PAGE1.x.y}", true, "PAGE1", "x", "y", {}, {}},
        ParseCase{"{Box1.Width}", true, {}, "Box1", "Width", {}, {}},
        ParseCase{"{ds.data:2.name}", true, {}, "ds", "data", "name", 2},
        ParseCase{"{ds:2.data}", true, {}, "ds", "data", {}, 2},
        ParseCase{"{a.b:1:7}", true, {}, "a", "b", {}, 1}, ParseCase{"{a:3.b:1}", true, {}, "a", "b", {}, 1},
        ParseCase{"{a:x.b}", true, {}, "a", "b", {}, {}}, ParseCase{"{a.}", true, {}, "a", "value", {}, {}},
        ParseCase{"{a.null}", true, {}, "a", "value", {}, {}},
        ParseCase{"{a}", true, {}, "a", "value", {}, {}}, ParseCase{"a.b", true, {}, "a", "b", {}, {}},
        ParseCase{"{ a.b }", true, {}, "a", "b", {}, {}},
        ParseCase{"{a.b.c.d:3}", true, {}, "a", "b", "c.d:3", {}},
        ParseCase{"{.b}", false, {}, {}, {}, {}, {}}, ParseCase{"{}", false, {}, {}, {}, {}, {}}),
    ::vyn::test::CaseNames());

TEST_F(ScopeTest, NoScopeIdIsReadWhileNoApplicationIsCurrent) {
    auto system = Scope::create(QStringLiteral("SYSTEM"));
    // SYSTEM is still on file, but with no current application it is not looked up, so it is read
    // as the source and the key becomes "system.screenwidth".
    app.setCurrent(false);
    const auto b = Binding::fromString(QStringLiteral("{SYSTEM.screenwidth}"));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->scope().isNull());
    EXPECT_EQ(b->key(), QStringLiteral("system.screenwidth"));
}

TEST(Binding, KeysAreLowerCaseAndDefaultToValue) {
    EXPECT_EQ(Binding::toKey(QStringLiteral("Box1"), QStringLiteral("Width")), QStringLiteral("box1.width"));
    EXPECT_EQ(Binding::toKey(QStringLiteral("SYSTEM")), QStringLiteral("system.value"));
    // A null source gives a null key, not ".value".
    EXPECT_TRUE(Binding::toKey(QString()).isNull());
    // Lower case applies to letters beyond ASCII too.
    EXPECT_EQ(Binding::toKey(QStringLiteral("ÄRGER_1"), QStringLiteral("Wert")),
              QStringLiteral("ärger_1.wert"));
    // A property given as empty is kept as empty; only a missing one becomes "value".
    EXPECT_EQ(Binding::toKey(QStringLiteral("Box"), QStringLiteral("")), QStringLiteral("box."));
    // The four signs are the neighbours of A, Z, a and z in ASCII, so a letter range that is one
    // too wide would change them.
    EXPECT_EQ(Binding::toKey(QStringLiteral("a-Z@[`{"), QStringLiteral("X")), QStringLiteral("a-z@[`{.x"));
}

TEST(Binding, FindsBindingsByThePattern) {
    // Blanks are allowed just inside the braces but not between words, so "{d e}" is passed over.
    EXPECT_EQ(Binding::getBindingStrings(QStringLiteral("x {a.b} y {c} {d e} { f.g }")),
              (QStringList{"{a.b}", "{c}", "{ f.g }"}));
    // A match runs from the first opening brace to the first closing one, which leaves the last
    // brace out and makes the inner brace part of the source.
    EXPECT_EQ(Binding::getBindingStrings(QStringLiteral("{{a}}")), QStringList{"{{a}"});
    const auto nested = Binding::getBindings(QStringLiteral("{{a}}"));
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0].source(), QStringLiteral("{a"));
    EXPECT_TRUE(Binding::getBindingStrings(QStringLiteral("no bindings {a b}")).isEmpty());
    // The text has braces, but fromString() refuses a binding without a source, so the list leaves
    // it out.
    EXPECT_TRUE(Binding::getBindings(QStringLiteral("{.b}")).isEmpty());
    EXPECT_TRUE(Binding::hasBindings(QStringLiteral("x{a}")));
    EXPECT_FALSE(Binding::hasBindings(QStringLiteral("x{a b}")));
    EXPECT_FALSE(Binding::hasBindings(QString()));
}

TEST(Binding, ListsKeysThenNamesOnce) {
    // Both bindings have the key "a.b", listed once; after the keys only the name with its path,
    // "a.b.c", is new.
    EXPECT_EQ(Binding::getBindingKeys(QStringLiteral("{a.b.c} and {A.b}")), (QStringList{"a.b", "a.b.c"}));
    EXPECT_TRUE(Binding::getBindingKeys(QStringLiteral("plain")).isEmpty());
    // The name joins source, property and path, with the offsets taken out of each.
    EXPECT_EQ(Binding::fromString(QStringLiteral("{ds.data:0.rows:2.name}"))->name(),
              QStringLiteral("ds.data.rows.name"));
}

TEST(Binding, TranslateSelectsRowsOfListsOnly) {
    const Value rows = Value::list({Value::map({{"name", "a"}}), Value::map({{"name", "b"}})});
    const auto byOffset = Binding::fromString(QStringLiteral("{ds.data:1}"));
    // Offsets count from zero, so 1 selects the second row.
    EXPECT_EQ(byOffset->translate(rows), rows.asList()[1]);
    // An offset outside the list leaves the whole list.
    EXPECT_EQ(Binding::fromString(QStringLiteral("{ds.data:5}"))->translate(rows), rows);
    // Texts, maps and scalars pass unchanged, offset and path ignored.
    const Value map = Value::map({{"name", "m"}});
    const auto withPath = Binding::fromString(QStringLiteral("{ds.data:0.name}"));
    EXPECT_EQ(withPath->translate(map), map);
    EXPECT_EQ(withPath->translate(Value("text")), Value("text"));
    EXPECT_EQ(withPath->translate(Value(5)), Value(5));
    EXPECT_TRUE(withPath->translate(Value()).isNone());
}

TEST(Binding, ApplyMapReplacesPlaceholders) {
    const ValueMap map{{"ID", 5}, {"name", "Ann"}, {"none", Value()}};
    // The last argument asks for an exact match of case. Without it "{id}" finds the key "ID";
    // with it the placeholder stays as written.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("x={id}"), map, false), QStringLiteral("x=5"));
    EXPECT_EQ(Binding::applyMap(QStringLiteral("x={id}"), map, true), QStringLiteral("x={id}"));
    // Each occurrence is replaced, not just the first, and a value of none leaves an empty text.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("{ID}/{name}/{name}/{none}"), map),
              QStringLiteral("5/Ann/Ann/"));
    // Replacement texts are literal, even when they look like back-references.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("{p}"), ValueMap{{"p", "a\\1$1"}}, false),
              QStringLiteral("a\\1$1"));
    // A "." in a key matches any character when matching in any case.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("{aXb}"), ValueMap{{"a.b", "y"}}, false), QStringLiteral("y"));
    // A key that is no valid pattern falls back to its lower, upper and exact forms.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("{A(}"), ValueMap{{"a(", "z"}}, false), QStringLiteral("z"));
    // Later entries see the text as changed by earlier ones.
    EXPECT_EQ(Binding::applyMap(QStringLiteral("{a}"), ValueMap{{"a", "{b}"}, {"b", "2"}}),
              QStringLiteral("2"));
    EXPECT_TRUE(Binding::applyMap(QString(), map).isNull());
}

TEST(Binding, ApplyMapBoundsPathologicalPatterns) {
    // A key from an address that backtracks badly must not hang the substitution.
    const QString text = QStringLiteral("{") + QString(40, QLatin1Char('a')) + QStringLiteral("!}");
    const QString result = Binding::applyMap(text, ValueMap{{"(a+)+$", "x"}}, false);
    EXPECT_EQ(result, text);
}

} // namespace

} // namespace vyn::test
