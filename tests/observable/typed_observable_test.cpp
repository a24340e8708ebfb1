#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable_fixture.h"
#include "support/case_names.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vyn::test {

namespace {

using ::vyn::test::PrintTo;

enum class Kind { Text, Integer, Real, Boolean };

struct ConversionCase {
    Kind kind;
    Value given;
    Value expected;       // what the observable holds afterwards
    bool refused = false; // the previous value (a sentinel) stays
};

std::string describe(const ::testing::TestParamInfo<ConversionCase>& info) {
    return std::to_string(info.index);
}

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, ConvertOrRefuse) {
    const ConversionCase& c = GetParam();
    Observable::Ptr o;
    Value sentinel;
    switch (c.kind) {
    case Kind::Text:
        o = StringObservable::create({}, Value());
        sentinel = Value("sentinel");
        break;
    case Kind::Integer:
        o = IntegerObservable::create({}, Value());
        sentinel = Value(-777);
        break;
    case Kind::Real:
        o = DoubleObservable::create({}, Value());
        sentinel = Value(-7.5);
        break;
    case Kind::Boolean:
        o = BooleanObservable::create({}, Value());
        sentinel = Value(false);
        break;
    }
    o->set(sentinel);
    ASSERT_EQ(o->get(), sentinel);
    int notified = 0;
    o->registerListener(Listener(&notified, [&](Observable&) { ++notified; }));
    o->set(c.given);
    if (c.refused) {
        EXPECT_EQ(o->get(), sentinel);
        EXPECT_EQ(notified, 0);
        return;
    }
    const Value got = o->get();
    EXPECT_EQ(got.kind(), c.expected.kind());
    if (c.expected.isDouble() && std::isnan(c.expected.toDouble()))
        EXPECT_TRUE(got.isDouble() && std::isnan(got.toDouble()));
    else
        EXPECT_EQ(got, c.expected);
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        // Text: everything has a text form.
        ConversionCase{Kind::Text, 5, "5"}, ConversionCase{Kind::Text, true, "true"},
        ConversionCase{Kind::Text, 2.0, "2.0"}, ConversionCase{Kind::Text, "", ""},
        ConversionCase{Kind::Text, Value(), Value()},
        // Integer.
        ConversionCase{Kind::Integer, "12", 12}, ConversionCase{Kind::Integer, " 12 ", 12},
        ConversionCase{Kind::Integer, "-3", -3}, ConversionCase{Kind::Integer, "0x10", 16},
        ConversionCase{Kind::Integer, "0X1f", 31}, ConversionCase{Kind::Integer, 12.9, 12},
        ConversionCase{Kind::Integer, -2.9, -2}, ConversionCase{Kind::Integer, "", Value()},
        ConversionCase{Kind::Integer, kInf, Value()}, ConversionCase{Kind::Integer, Value(), Value()},
        ConversionCase{Kind::Integer, "12.5", {}, true}, ConversionCase{Kind::Integer, "abc", {}, true},
        ConversionCase{Kind::Integer, "99999999999999999999", {}, true},
        ConversionCase{Kind::Integer, 1e30, {}, true}, ConversionCase{Kind::Integer, true, {}, true},
        ConversionCase{Kind::Integer, Value::list(), {}, true},
        // Real.
        ConversionCase{Kind::Real, 3, 3.0}, ConversionCase{Kind::Real, "2.5", 2.5},
        ConversionCase{Kind::Real, " -1e3 ", -1000.0}, ConversionCase{Kind::Real, ".5", 0.5},
        ConversionCase{Kind::Real, "Infinity", kInf}, ConversionCase{Kind::Real, "NaN", std::nan("")},
        ConversionCase{Kind::Real, "", Value()}, ConversionCase{Kind::Real, "abc", {}, true},
        ConversionCase{Kind::Real, "0x10", {}, true}, ConversionCase{Kind::Real, false, {}, true},
        // Boolean.
        ConversionCase{Kind::Boolean, "YES", true}, ConversionCase{Kind::Boolean, " true ", true},
        ConversionCase{Kind::Boolean, "1", true}, ConversionCase{Kind::Boolean, 1, true},
        ConversionCase{Kind::Boolean, "0", false}, ConversionCase{Kind::Boolean, "No", false},
        ConversionCase{Kind::Boolean, true, true}, ConversionCase{Kind::Boolean, "", Value()},
        ConversionCase{Kind::Boolean, "maybe", {}, true}, ConversionCase{Kind::Boolean, 1.0, {}, true},
        ConversionCase{Kind::Boolean, 2, {}, true}),
    describe);

TEST(TypedObservables, TypedReadsAnswerOnlyTheirOwnKind) {
    // A getter may answer any kind; the typed read filters it.
    const auto answer = [] { return Value("text"); };
    EXPECT_TRUE(IntegerObservable::create({}, 1, {.getter = answer})->get().isNone());
    EXPECT_TRUE(DoubleObservable::create({}, 1, {.getter = answer})->get().isNone());
    EXPECT_EQ(StringObservable::create({}, 1, {.getter = answer})->get(), Value("text"));
    EXPECT_TRUE(BooleanObservable::create({}, 1, {.getter = [] { return Value(1); }})->get().isNone());
}

TEST(ListObservable, ConstructionAndConversion) {
    const Value rows = Value::list({Value::map({{"a", 1}})});
    auto fromList = ListObservable::create({}, rows);
    EXPECT_EQ(fromList->items(), rows.listPtr());
    EXPECT_EQ(fromList->get(), rows);

    auto fromText = ListObservable::create({}, QStringLiteral("a, b"));
    ASSERT_EQ(fromText->length(), 1) << "a text without bindings is one element";
    EXPECT_EQ(fromText->at(0), Value("a, b"));

    auto empty = ListObservable::create({}, Value());
    EXPECT_EQ(empty->length(), 0);
    EXPECT_TRUE(empty->get().isNone()) << "an empty list reads as none";
}

TEST(ListObservable, SetNotifiesAlwaysAndSplitsTexts) {
    Recorder rec;
    auto list = ListObservable::create({}, Value(), {.listener = rec.listener("l")});
    rec.calls.clear();

    list->set(QStringLiteral("a, b,,c"));
    ASSERT_EQ(list->length(), 3);
    EXPECT_EQ(list->at(0), Value("a"));
    EXPECT_EQ(list->at(1), Value("b"));
    EXPECT_EQ(list->at(2), Value("c"));
    EXPECT_EQ(rec.calls.size(), 1);

    list->set(7);
    EXPECT_EQ(list->length(), 3) << "a non-text scalar is ignored";
    EXPECT_EQ(rec.calls.size(), 1);

    const ListPtr held = list->items();
    list->set(Value());
    EXPECT_EQ(list->items(), held) << "emptied in place";
    EXPECT_EQ(held->size(), 0u);
    EXPECT_EQ(rec.calls.size(), 2);

    const Value same = Value::list({1, 2});
    list->set(same);
    list->set(same);
    EXPECT_EQ(rec.calls.size(), 4) << "notifies on every set, even with the same list";
    EXPECT_EQ(list->value(), same) << "the stored value follows the held list";

    const Value row = Value::map({{"k", "v"}});
    list->set(row);
    ASSERT_EQ(list->length(), 1);
    EXPECT_EQ(list->at(0), row);
}

// A row set over the held list refills it only while nobody else holds it: a list read before stays
// what it was when it was read.
TEST(ListObservable, ARowSetLeavesAListReadEarlierAsItWas) {
    Recorder rec;
    auto list = ListObservable::create({}, Value(), {.listener = rec.listener("l")});
    rec.calls.clear();
    const Value first = Value::map({{"k", "first"}});
    const Value second = Value::map({{"k", "second"}});
    list->set(first);
    const Value read = list->get();
    list->set(second);
    ASSERT_EQ(read.asList().size(), 1u);
    EXPECT_EQ(read.asList()[0], first);
    EXPECT_EQ(list->at(0), second);

    // Nobody else holds the list now: each row set reads back, in the list and the stored value alike.
    for (const Value& row : {first, second, first}) {
        list->set(row);
        ASSERT_EQ(list->length(), 1);
        EXPECT_EQ(list->at(0), row);
        ASSERT_TRUE(list->value().isList());
        EXPECT_EQ(list->value().listPtr(), list->items());
    }
    EXPECT_EQ(rec.calls.size(), 5);
    EXPECT_EQ(read.asList()[0], first);
}

TEST(ListObservable, ASelectionWritesTheKeysFieldIntoEveryRow) {
    const Value rows = Value::list({Value::map({{"id", 1}}), Value::map({{"id", 2}})});
    auto selection = ListObservable::create(QStringLiteral("data1.selected"), rows);
    selection->set(QStringLiteral("x"));
    EXPECT_EQ(rows.asList()[0].asMap().value(QStringLiteral("selected")), Value("x"));
    EXPECT_EQ(rows.asList()[1].asMap().value(QStringLiteral("selected")), Value("x"));
    selection->set(true);
    EXPECT_EQ(rows.asList()[1].asMap().value(QStringLiteral("selected")), Value("true"));
}

TEST(ListObservable, ListOperationsNotifyOncePerChange) {
    Recorder rec;
    auto list = ListObservable::create({}, Value::list({1, 2}), {.listener = rec.listener("l")});
    rec.calls.clear();
    list->add(3);
    list->setAt(0, 10);
    list->setAt(99, 0);
    EXPECT_EQ(rec.calls.size(), 2);
    EXPECT_TRUE(list->remove(42)) << "true even when absent";
    EXPECT_EQ(rec.calls.size(), 3);
    EXPECT_TRUE(list->remove(2));
    EXPECT_EQ(list->length(), 2);
    list->addAll({4, 5});
    EXPECT_EQ(rec.calls.size(), 6) << "one notification per added element";
    list->setLength(1);
    EXPECT_EQ(rec.calls.size(), 6);
    EXPECT_EQ(list->at(0), Value(10));
    EXPECT_TRUE(list->at(5).isNone());
    list->clear();
    EXPECT_EQ(rec.calls.size(), 7);
    EXPECT_EQ(list->length(), 0);
}

TEST(ListObservable, SetterTransformsWhatIsSet) {
    auto list = ListObservable::create({}, Value(), {.setter = [](const Value& v) {
                                           return Value::list({v, v});
                                       }});
    list->set(1);
    EXPECT_EQ(list->length(), 2);
}

TEST(ListTypes, TextFormNamesTheEnumeration) {
    EXPECT_EQ(S::toStr(toValue(ListTypes::fifo)), QStringLiteral("ListTypes.fifo"));
    EXPECT_EQ(S::toEnum(QStringLiteral("prepend"), listTypesValues()), toValue(ListTypes::prepend));
    EXPECT_EQ(listTypesValues().size(), 5u);
}

} // namespace

} // namespace vyn::test
