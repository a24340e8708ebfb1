/*
 * Checks how observables compute expressions and read bindings. A text that starts with "=" or
 * stands in eval(...) is evaluated when the observable is created; its bindings are looked up in
 * the scope it is given, and a change of a source recomputes it and whatever is bound to it in
 * turn. A binding into a list picks a row by its offset and then follows its path. The last two
 * tests use Binding without observables: readValues() collects the fields of a data row, and
 * replaceValue() writes them into a template.
 */
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable_fixture.h"

#include <gtest/gtest.h>

namespace vyn::test {

namespace {

TEST_F(ScopeTest, ExpressionsEvaluateAtConstructionUnlessLazy) {
    EXPECT_EQ(IntegerObservable::create({}, QStringLiteral("=1+2"))->get(), Value(3));
    // The word eval is read in any case, and here blanks around the expression do no harm.
    EXPECT_EQ(IntegerObservable::create({}, QStringLiteral(" eVaL(2*3) "))->get(), Value(6));
    // Lazy evaluation takes off the "=" and keeps the rest as text, so the value is "1+2" and not
    // 3.
    auto lazy = StringObservable::create({}, QStringLiteral("=1+2"), {.lazyEvaluation = true});
    EXPECT_EQ(lazy->get(), Value("1+2"));
    // An empty expression and a failing one give the empty text, which non-text kinds read as none.
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("eval()"))->get(), Value(""));
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("=1+"))->get(), Value(""));
    EXPECT_TRUE(IntegerObservable::create({}, QStringLiteral("=1+"))->get().isNone());
    // A blank before "=" makes it text.
    EXPECT_EQ(StringObservable::create({}, QStringLiteral(" =1+2"))->get(), Value(" =1+2"));
}

TEST_F(ScopeTest, BoundExpressionsRecomputeWhenASourceChanges) {
    auto scope = Scope::create();
    // The observable is named "a.value" because "{a}" stands for the property "value" of a.
    auto a = IntegerObservable::create(QStringLiteral("a.value"), 2, {.scope = scope});
    auto b = StringObservable::create(QStringLiteral("b.value"), QStringLiteral("x"), {.scope = scope});
    // With a = 2 this gives 2 * 2 + 1 = 5, and after a is set to 10 it gives 21.
    auto sum = IntegerObservable::create(QStringLiteral("sum.value"), QStringLiteral("={a} * 2 + 1"),
                                         {.scope = scope});
    auto text = StringObservable::create(
        QStringLiteral("t.value"), QStringLiteral("={b.value} == 'x' ? 'is x' : 'not x'"), {.scope = scope});
    // Its source is an expression too, so a change of a has to pass through sum: 5 / 2 = 2.5
    // becomes 21 / 2 = 10.5. The division keeps its fraction although sum is an integer.
    auto chained = DoubleObservable::create({}, QStringLiteral("={sum} / 2"), {.scope = scope});
    EXPECT_EQ(sum->get(), Value(5));
    EXPECT_EQ(text->get(), Value("is x"));
    EXPECT_EQ(chained->get(), Value(2.5));
    a->set(10);
    EXPECT_EQ(sum->get(), Value(21));
    EXPECT_EQ(chained->get(), Value(10.5));
    b->set(QStringLiteral("y"));
    EXPECT_EQ(text->get(), Value("not x"));
}

TEST_F(ScopeTest, BindingsReadRowsOfListValues) {
    auto scope = Scope::create();
    const Value rows = Value::list({Value::map({{"name", "first"}}), Value::map({{"name", "second"}})});
    // The result is not kept here; the bindings below find the list through the scope.
    ListObservable::create(QStringLiteral("ds.data"), rows, {.scope = scope});
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("{ds.data:1.name}"), {.scope = scope})->get(),
              Value("second"));
    // An offset on the source selects the row just as one on the property does.
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("{ds:1.data.name}"), {.scope = scope})->get(),
              Value("second"));
    // Without an offset the path reads the first row.
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("{ds.data.name}"), {.scope = scope})->get(),
              Value("first"));
    // Offset 9 lies outside the two rows, so it selects none and the path reads the first row, as
    // without an offset.
    EXPECT_EQ(StringObservable::create({}, QStringLiteral("{ds.data:9.name}"), {.scope = scope})->get(),
              Value("first"));
}

TEST(BindingRows, ReadValuesTakesDataBindingsAsWritten) {
    const Value row = Value::map({{"name", "Ann"}, {"address", Value::map({{"city", "Oslo"}})}});
    const auto bindings = Binding::getBindings(QStringLiteral("{data.name} {data.address.city} {DATA.name} "
                                                              "{data.missing} {data.name} {other.name}"));
    const ValueMap values = Binding::readValues(bindings, row);
    // The keys are the bindings as written, in order of first appearance and without repeats.
    // "{DATA.name}" is left out because the source must be "data" in lower case, and
    // "{other.name}" because its source is another one.
    EXPECT_EQ(values.keys(), (QStringList{"{data.name}", "{data.address.city}", "{data.missing}"}));
    EXPECT_EQ(values.value(QStringLiteral("{data.address.city}")), Value("Oslo"));
    // A field the row does not have is still listed, with the empty text, so its placeholder can
    // be cleared.
    EXPECT_EQ(values.value(QStringLiteral("{data.missing}")), Value(""));
    EXPECT_TRUE(Binding::readValues(bindings, Value()).isEmpty());
}

TEST(BindingRows, ReplaceValueEscapesTextsForXml) {
    const Value row = Value::map({{"name", "a<b&c"}, {"n", 5}, {"q", "\"'>"}});
    // Here "{DATA.name}" is filled in too, unlike in readValues(). The five characters special to
    // XML are escaped in texts, a missing field becomes empty, and "{x.y}" stays because its
    // source is not the data row.
    EXPECT_EQ(Binding::replaceValue(
                  QStringLiteral("<t v=\"{DATA.name}\">{data.n}{data.q}{data.none}{x.y}</t>"), row),
              QStringLiteral("<t v=\"a&lt;b&amp;c\">5&quot;&apos;&gt;{x.y}</t>"));
    EXPECT_EQ(Binding::replaceValue(QStringLiteral("no bindings"), row), QStringLiteral("no bindings"));
}

} // namespace

} // namespace vyn::test
