// The field base: postable, answer, the error and alarm state, the decorated field's defaults, and the
// value rules of the FIELD element.

#include "widgets/box/box_fixture.h"

#include "support/fake_clock.h"
#include "observable/observables/boolean_observable.h"
#include "widgets/field/decorated_input_model.h"
#include "widgets/field/field_model.h"
#include "widgets/form/form_elements.h"
#include "widgets/input/input_model.h"
#include "widgets/timer/alarm_model.h"

#include "support/text_printer.h"

namespace vyn::test {
namespace {

class FormFieldTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        registerFormElements();
    }

    // A failed build or another model type gives a null pointer. EXPECT_TRUE prints the markup but
    // does not end the test, so the pointer returned is not guaranteed to be set.
    template <class T = FieldModel> std::shared_ptr<T> field(const QString& xml) {
        auto model = std::dynamic_pointer_cast<T>(build(xml));
        EXPECT_TRUE(model) << xml.toStdString();
        return model;
    }
};

TEST_F(FormFieldTest, PostableFollowsIdPostAndValue) {
    struct Case {
        const char* markup;
        bool postable;
    };
    // Read together, the rows give an order: a readable post settles the matter alone, and without
    // one the field posts if it has a value or a default. So post="true" posts a field that the
    // first row, equally empty, does not.
    const Case cases[] = {
        {R"X(<FIELD id="f"/>)X", false},         // neither value nor default
        {R"X(<FIELD id="f" value=""/>)X", true}, // an empty text posts an empty element
        {R"X(<FIELD id="f" value="x"/>)X", true},
        {R"X(<FIELD id="f" default="d"/>)X", true},             // the default is the value
        {R"X(<FIELD id="f" value="x" post="false"/>)X", false}, // never posted, whatever the value
        {R"X(<FIELD id="f" post="true"/>)X", true},             // post decides before the value
        {R"X(<FIELD id="f" value="x" post="maybe"/>)X", true},  // an unreadable post holds no value
    };
    for (const Case& c : cases)
        EXPECT_EQ(field(QString::fromUtf8(c.markup))->postable(), c.postable) << c.markup;
}

TEST_F(FormFieldTest, AnswerStampsAndDirtiesOnlyAChange) {
    test::FakeClock clock;
    auto f = field(R"X(<FIELD id="f" value="old"/>)X");
    EXPECT_FALSE(f->dirty());
    EXPECT_FALSE(f->touched());

    // Answering with the value already held still succeeds and marks the field touched, but leaves
    // no stamp, as nothing changed.
    EXPECT_TRUE(result(f->answer(Value(QStringLiteral("old")))));
    EXPECT_TRUE(f->touched());
    EXPECT_FALSE(f->dirty()) << "the same value changes nothing but touched";
    EXPECT_FALSE(f->answerStamp());

    EXPECT_TRUE(result(f->answer(Value(QStringLiteral("new")))));
    EXPECT_EQ(f->value(), Value(QStringLiteral("new")));
    EXPECT_TRUE(f->dirty());
    // Ends the test here if there is no stamp, since the next lines dereference it.
    ASSERT_TRUE(f->answerStamp());
    EXPECT_EQ(f->answerStamp()->epoch, clock.nowMillis());
    EXPECT_FALSE(f->answerStamp()->latitude) << "no location is known";
    EXPECT_TRUE(f->holdsLastAnswer());

    // A value set by any other road keeps the flags, and the answer no longer stands.
    f->setValue(Value(QStringLiteral("replaced")));
    EXPECT_TRUE(f->dirty());
    EXPECT_FALSE(f->holdsLastAnswer());
}

TEST_F(FormFieldTest, WhatTheUserTypesStaysText) {
    // Gives the key a something to bind to. Otherwise typed text such as {a} could stay unchanged
    // merely because no source was found.
    value(QStringLiteral("a"), QStringLiteral("bound"));
    for (const char* typed : {"=1+1", "{a}", "eval(1+1)", "{a.value} and =2"}) {
        auto f = field(R"X(<FIELD id="f"/>)X");
        result(f->answer(Value(QString::fromUtf8(typed))));
        EXPECT_EQ(f->value(), Value(QString::fromUtf8(typed))) << typed;
    }
    // Markup still binds.
    EXPECT_EQ(field(R"X(<FIELD id="g" value="{a}"/>)X")->value(), Value(QStringLiteral("bound")));
}

// The system text and the error flag are set by hand, as a failed mandatory check would leave
// them, and onChange has to clear both.
TEST_F(FormFieldTest, OnChangeClearsTheMandatoryErrorAndRunsTheEventString) {
    auto f = field(R"X(<FIELD id="f" value="x" onchange="toast('changed')"/>)X");
    f->setSystemerrortext(QStringLiteral("This Field is Mandatory"));
    f->setError(Value(true));
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("This Field is Mandatory"));
    // This is a text of length zero, not an empty Value(), and so it counts as an answer to a
    // mandatory field.
    f->setValue(Value(QString()));
    EXPECT_TRUE(result(f->onChange()));
    EXPECT_FALSE(f->error()) << "an empty text is still a value";
    EXPECT_EQ(f->returnErrorText(), std::nullopt);
    // One entry after both calls: setValue alone does not run the event string, onChange does.
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("f: toast('changed')")});
}

TEST_F(FormFieldTest, TheAlarmRaisedLastGovernsTheField) {
    auto f = field(R"X(<FIELD id="f" value="1">
        <ALARM id="A" error="false" errortext="alarm a" onalarm="a up" ondismissed="a down"/>
        <ALARM id="b" error="false" errortext="alarm b"/>
    </FIELD>)X");
    // Stops if an alarm is missing, because the pointers looked up next are used unchecked.
    ASSERT_EQ(f->alarms().size(), 2);
    const auto a = f->alarms().value(QStringLiteral("A"));
    const auto b = f->alarms().value(QStringLiteral("b"));

    a->errorObservable()->set(Value(true));
    EXPECT_TRUE(f->alarmRaised()) << "an alarm id in capitals is found";
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("alarm a"));
    // The alarms now overlap: A rose first, b second. A's fall must then leave the field alarmed
    // with b's text, and b's own fall ends it.
    b->errorObservable()->set(Value(true));
    a->errorObservable()->set(Value(false));
    EXPECT_TRUE(f->alarmRaised()) << "only the last alarm's dismissal clears the flag";
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("alarm b"));
    b->errorObservable()->set(Value(false));
    EXPECT_FALSE(f->alarmRaised());
    EXPECT_EQ(f->alarmerrortext(), QStringLiteral("alarm b")) << "the text stays";
    // This is the whole list of runs. "a down" is not in it, although A's error went back to
    // false, because b had been raised in between.
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("A: a up")});

    // The alarm text that stays behind is not an error in itself; the state follows the raised
    // alarm and returns when b rises again.
    EXPECT_FALSE(f->returnErrorState());
    b->errorObservable()->set(Value(true));
    EXPECT_TRUE(f->returnErrorState());
    EXPECT_TRUE(f->alarming());
}

// Each step adds a stronger source and leaves the weaker ones in place, so the text returned shows
// the order: system text over alarm text over the field's own errortext.
TEST_F(FormFieldTest, ErrorTextPrecedence) {
    auto f = field(R"X(<FIELD id="f" value="1" error="true" errortext="own">
        <ALARM id="a" error="false" errortext="alarm"/></FIELD>)X");
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("own"));
    f->alarms().value(QStringLiteral("a"))->errorObservable()->set(Value(true));
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("alarm"));
    f->setSystemerrortext(QStringLiteral("system"));
    EXPECT_EQ(f->returnErrorText(), QStringLiteral("system"));
}

TEST_F(FormFieldTest, DecoratedFieldDefaults) {
    auto plain = field<InputModel>(R"X(<INPUT id="i"/>)X");
    EXPECT_EQ(plain->border(), QStringLiteral("all"));
    EXPECT_EQ(plain->radius(), 5);
    EXPECT_EQ(plain->borderwidth(), 1);
    EXPECT_EQ(plain->size(), 14);
    EXPECT_EQ(plain->width(), 200.0);
    EXPECT_EQ(plain->marginTop(), 4.0);
    EXPECT_EQ(plain->marginLeft(), 4.0);

    // A written margin wins over dense, which alone would give 0. In "2,6" the first number is the
    // top margin and the second the right one. The border name is lower-cased.
    auto styled =
        field<InputModel>(R"X(<INPUT id="j" border="UnderLine" width="50%" dense="true" margin="2,6"/>)X");
    EXPECT_EQ(styled->border(), QStringLiteral("underline"));
    EXPECT_EQ(styled->width(), 200.0) << "a percentage is no number";
    EXPECT_EQ(styled->marginTop(), 2.0);
    EXPECT_EQ(styled->marginRight(), 6.0);

    // Without a margin attribute, dense replaces the default of 4 by 0, while a plain number is
    // taken as the width in place of 200.
    auto dense = field<InputModel>(R"X(<INPUT id="k" dense="true" width="120"/>)X");
    EXPECT_EQ(dense->marginTop(), 0.0);
    EXPECT_EQ(dense->marginLeft(), 0.0);
    EXPECT_EQ(dense->width(), 120.0);

    EXPECT_EQ(field<InputModel>(R"X(<INPUT id="e" expand="true"/>)X")->width(), std::nullopt)
        << "an expanding field fills its width";
}

TEST_F(FormFieldTest, FieldValueTakesItsDefaultUntilTouched) {
    // An empty value gives way to the default as long as the user has not answered.
    auto f = field(R"X(<FIELD id="f" default="abc" value=""/>)X");
    EXPECT_EQ(f->value(), Value(QStringLiteral("abc")));
    // The answer sets touched, and clearing dirty afterwards shows that touched, not dirty, keeps
    // the default from coming back.
    result(f->answer(Value(QString())));
    f->setDirty(false); // as a save leaves it
    EXPECT_EQ(f->value(), Value(QString())) << "emptied by the user, it stays empty after a save";

    // Without an observable the default is read but nothing is made.
    auto g = field(R"X(<FIELD id="g" default="d"/>)X");
    // The value is read before the scope is searched, which proves that reading it makes no
    // observable either.
    EXPECT_EQ(g->value(), Value(QStringLiteral("d")));
    EXPECT_FALSE(page->scope()->observable(QStringLiteral("g.value")));

    // A bound key makes the observable even without a value, so the binding finds a source.
    page->keys = {QStringLiteral("h.value")};
    // The key list must be filled before this build, as the observable is looked up right after
    // it, before value() is called.
    auto h = field(R"X(<FIELD id="h"/>)X");
    EXPECT_TRUE(page->scope()->observable(QStringLiteral("h.value")));
    EXPECT_EQ(h->value(), Value());
}

TEST_F(FormFieldTest, FourFlagsExistFromTheStartAndDirtyNotifiesTheViews) {
    auto f = field(R"X(<FIELD id="f" value="x"/>)X");
    for (const char* key : {"f.validationhashit", "f.hasdefaulted", "f.alarming", "f.dirty"})
        EXPECT_TRUE(page->scope()->observable(QString::fromUtf8(key))) << key;
    ModelRecorder recorder;
    f->registerListener(&recorder);
    // Set first on purpose: the recorder must end with the dirty change alone, so this flag
    // reaches no listener.
    f->setValidationHasHit(true);
    f->setDirty(true);
    EXPECT_EQ(recorder.changes, QStringList{QStringLiteral("f.dirty=")});
    // The recorder is a local registered by address and is destroyed before the field, so it has
    // to be taken off first.
    f->removeListener(&recorder);
}

} // namespace
} // namespace vyn::test
