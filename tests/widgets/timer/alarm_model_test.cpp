/*
 * Checks how an alarm inside a box follows the box's value, shows its attributes to bindings and
 * runs its two actions. SetUp creates the observables for the field and the flag in one scope,
 * then builds a page from markup whose bindings refer to them. The tests write to those
 * observables and read the result from the alarm's own observables, from the scope or from a
 * recording listener.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/timer/alarm_model.h"

namespace vyn::test {
namespace {

class AlarmModelTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        scope = Scope::create(QStringLiteral("page"));
        // The key matches the id of the BOX in the markup below, which is how the alarm's parent
        // comes to have the value "1".
        fieldValue = StringObservable::create(QStringLiteral("field.value"), Value("1"), {scope});
        flag = StringObservable::create(QStringLiteral("flags.high"), Value("false"), {scope});
        model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"), scope);
        model->deserialize(parse(QStringLiteral(
            "<VYN><BOX id='field'><ALARM id='high' error='{flags.high}' errortext='Too high' onalarm='raise'"
            " ondismissed='dismiss' type='warn'/><ALARM/></BOX></VYN>")));
        // The first ALARM has all its attributes; the bare second one is fetched by the test that
        // needs it.
        alarm = std::dynamic_pointer_cast<AlarmModel>(model->children()[0]->children()[0]);
    }
    std::shared_ptr<Scope> scope;
    std::shared_ptr<StringObservable> fieldValue;
    std::shared_ptr<StringObservable> flag;
    std::shared_ptr<FakePageModel> model;
    std::shared_ptr<AlarmModel> alarm;
};

TEST_F(AlarmModelTest, FollowsItsParentsValueUnderItsOwnKey) {
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->valueObservable()->key(), QStringLiteral("high.value"));
    EXPECT_EQ(alarm->valueObservable()->get(), Value("1"));
    fieldValue->set(Value("12"));
    EXPECT_EQ(scope->observable(QStringLiteral("high.value"))->get(), Value("12"));

    // An alarm whose element gives no id has a value observable without key.
    auto anonymous = std::dynamic_pointer_cast<AlarmModel>(model->children()[0]->children()[1]);
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(anonymous->valueObservable()->key().isEmpty());
    EXPECT_EQ(anonymous->valueObservable()->get(), Value("12"));
}

TEST_F(AlarmModelTest, ExposesItsAttributesToBindingsAndNotifiesViews) {
    EXPECT_EQ(alarm->errortext(), QStringLiteral("Too high"));
    EXPECT_EQ(scope->observable(QStringLiteral("high.alarmtrigger"))->get(), Value("warn"));
    // The type attribute is published as "alarmtrigger", so a binding to "high.type" finds
    // nothing.
    EXPECT_FALSE(scope->observable(QStringLiteral("high.type")));
    ModelRecorder views;
    alarm->registerListener(&views);
    EXPECT_EQ(alarm->errorObservable()->get(), Value(false));
    flag->set(Value("true"));
    EXPECT_EQ(alarm->errorObservable()->get(), Value(true));
    EXPECT_EQ(views.changes, QStringList{"high.error="});
}

TEST_F(AlarmModelTest, AnErrorExpressionFollowsTheFieldsValue) {
    // Deserializing again replaces the page's children, so the new alarm is fetched from the tree;
    // the fixture's `alarm` still points to the earlier one.
    model->deserialize(parse(
        QStringLiteral("<VYN><BOX id='field'><ALARM id='big' error='={field.value} > 10'/></BOX></VYN>")));
    auto big = std::dynamic_pointer_cast<AlarmModel>(model->children()[0]->children()[0]);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->errorObservable()->get(), Value(false));
    fieldValue->set(Value("12"));
    EXPECT_EQ(big->errorObservable()->get(), Value(true));
    fieldValue->set(Value("3"));
    EXPECT_EQ(big->errorObservable()->get(), Value(false));
}

TEST_F(AlarmModelTest, RunsOnalarmWhenRaisedAndOndismissedOtherwise) {
    // The argument chooses the action: true runs the onalarm string, false the ondismissed string.
    alarm->executeAlarmString(true);
    alarm->executeAlarmString(false);
    EXPECT_EQ(runtime.runs, (QStringList{"high: raise", "high: dismiss"}));
}

} // namespace
} // namespace vyn::test
