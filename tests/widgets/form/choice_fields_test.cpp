// The choice fields in forms built from markup: the options they read, what they store, restore and
// post, and their options from a real GET source that answers, reloads and fails.

#include "widgets/form/form_fixture.h"

#include "datasources/datasource/data_source_model.h"
#include "observable/scope.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/options/option_model.h"
#include "widgets/radio/radio_model.h"
#include "widgets/switch/switch_model.h"


namespace vyn::test {
namespace {

// Drives radio groups, checkbox groups and a switch inside whole pages, and compares the options
// they offer with the answers they hold. A test builds a page from markup, finds its fields by id
// and clicks through onCheck or onChange, then reads values, dirty state, the posting body or a
// page reopened from the saved record. For options that come from data, a response is queued on
// the server before the source is started, and the test waits until the groups have caught up.
class ChoiceFieldsTest : public FormTest {
protected:
    static QStringList optionValues(const ChoiceGroupModel* group) {
        QStringList out;
        for (const auto& option : group->options())
            out.append(option->value().value_or(QStringLiteral("<none>")));
        return out;
    }
    static QStringList optionTexts(const ChoiceGroupModel* group) {
        QStringList out;
        for (const auto& option : group->options())
            out.append(option->displayText());
        return out;
    }
    // Gives null if the id names no source or one of another type; the callers use the result
    // unchecked.
    static DataSourceModel* sourceOf(const std::shared_ptr<FrameworkModel>& page, const QString& id) {
        return dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(id));
    }
};

TEST_F(ChoiceFieldsTest, OptionsShowTheirLabelAndCarryTheirValue) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><RADIO id="r">
        <OPTION value="1">One</OPTION>
        <OPTION label="Two"/>
        <OPTION value="3"/>
        <OPTION label="Four" value="4">ignored text</OPTION>
        <OPTION value="5"><LABEL>Five</LABEL></OPTION>
        <OPTION value="6"><LABEL><ICON value="star"/><TEXT value="Six"/></LABEL></OPTION>
    </RADIO></FORM></VYN>)X"));
    auto* radio = fieldOf<RadioModel>(page, QStringLiteral("r"));
    ASSERT_TRUE(radio);
    // A missing value falls back to the label, as with Two.
    EXPECT_EQ(optionValues(radio), (QStringList{"1", "Two", "3", "4", "5", "6"}));
    // The text shown comes from the label attribute first, so Four hides "ignored text"; then from
    // the element's text or the text inside its LABEL, even beside an icon; and last from the
    // value, as with 3.
    EXPECT_EQ(optionTexts(radio), (QStringList{"One", "Two", "3", "Four", "Five", "Six"}));
    // Plain element text ends up as the label text, while a LABEL element gives text for display
    // but none here.
    EXPECT_EQ(radio->options()[0]->labelText(), QStringLiteral("One"));
    EXPECT_EQ(radio->options()[4]->labelText(), std::nullopt) << "a label element leaves no label text";
}

TEST_F(ChoiceFieldsTest, AnswersAreStoredRestoredAndPosted) {
    // The name with a comma matters: storing the checked values as one joined text would split
    // Smith, John in two on reopening.
    const auto page = framePage(QStringLiteral(R"X(<VYN key="choices"><FORM id="form">
        <SWITCH id="news"/>
        <CHECKBOX id="people"><OPTION value="Smith, John"/><OPTION value="Doe"/><OPTION value="Roe"/></CHECKBOX>
        <RADIO id="size" value="m"><OPTION value="s"/><OPTION value="m"/><OPTION value="l"/></RADIO>
    </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    auto* news = fieldOf<SwitchModel>(page, QStringLiteral("news"));
    auto* people = fieldOf<CheckboxModel>(page, QStringLiteral("people"));
    auto* size = fieldOf<RadioModel>(page, QStringLiteral("size"));
    ASSERT_TRUE(news && people && size);
    EXPECT_FALSE(form->dirty());
    run(news->onChange(true));
    // The flag says whether the option was checked before the click, so false checks it and true
    // unchecks it. The third option is clicked before the first to show that click order is kept,
    // not option order.
    run(people->onCheck(people->options()[2], false));
    run(people->onCheck(people->options()[0], false));
    run(size->onCheck(size->options()[2]));
    EXPECT_TRUE(form->dirty());
    EXPECT_EQ(people->values(), (QStringList{"Roe", "Smith, John"})) << "in the order they were checked";
    EXPECT_EQ(size->value(), Value(QStringLiteral("l")));

    // A missing body becomes an empty text, so the checks below fail with a message instead of
    // reading a null optional.
    const QString body = FormModel::buildPostingBody(form->fields(), std::nullopt).value_or(QString());
    EXPECT_TRUE(body.contains(QStringLiteral(">true</news>"))) << body.toStdString();
    // Each checked value is posted in an element of its own. The match begins at the end of the
    // opening tag, so attributes in that tag do not matter.
    EXPECT_TRUE(body.contains(QStringLiteral(">Smith, John</people>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral(">Roe</people>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral(">l</size>"))) << body.toStdString();

    const auto record = run(form->save());
    ASSERT_TRUE(record);
    // The second page is built from nothing but the saved record's text, so what it shows must
    // have been stored there.
    const auto reopened = framePage(record->templateText().value_or(QString()));
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("news"))->value(), Value(true));
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("people"))->values(), (QStringList{"Roe", "Smith, John"}))
        << "a stored value holding a comma stays one value";
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("size"))->value(), Value(QStringLiteral("l")));
    // Restored answers are the new starting point and do not count as changes.
    EXPECT_FALSE(formOf(reopened)->dirty());
}

TEST_F(ChoiceFieldsTest, CheckboxValuesDefaultsAndClicks) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <CHECKBOX id="given"><VALUE>a</VALUE><VALUE>b</VALUE><value>a</value>
            <OPTION value="a"/><OPTION value="b"/><OPTION value="c"/></CHECKBOX>
        <CHECKBOX id="fallback" default="a,b" onchange="changed()">
            <OPTION value="a"/><OPTION value="b"/><OPTION value="c"/></CHECKBOX>
        <CHECKBOX id="empty"><OPTION value="a"/></CHECKBOX>
    </FORM></VYN>)X"));
    auto* given = fieldOf<CheckboxModel>(page, QStringLiteral("given"));
    auto* fallback = fieldOf<CheckboxModel>(page, QStringLiteral("fallback"));
    auto* empty = fieldOf<CheckboxModel>(page, QStringLiteral("empty"));
    ASSERT_TRUE(given && fallback && empty);
    // The third value repeats a and adds nothing, so three elements give two values.
    EXPECT_EQ(given->values(), (QStringList{"a", "b"}));

    // The default text stands in while nothing is checked; it shows its parts checked.
    EXPECT_EQ(fallback->values(), QStringList{QStringLiteral("a,b")});
    // The default stays one text, "a,b", in values(), but isChecked looks at its parts: a is
    // checked and c is not.
    EXPECT_TRUE(fallback->isChecked(*fallback->options()[0]));
    EXPECT_FALSE(fallback->isChecked(*fallback->options()[2]));
    // The option a looks checked, so the click arrives with true and asks for a removal. Nothing
    // has been stored yet, so the default stays and the field is not dirty.
    run(fallback->onCheck(fallback->options()[0], true));
    EXPECT_EQ(fallback->values(), QStringList{QStringLiteral("a,b")}) << "no list to remove from";
    EXPECT_FALSE(fallback->dirty());
    // The first real check starts a list of its own. The default is not merged in, so the result
    // is c alone and not a, b and c.
    run(fallback->onCheck(fallback->options()[2], false));
    EXPECT_EQ(fallback->values(), QStringList{QStringLiteral("c")});
    EXPECT_TRUE(fallback->dirty());
    // Removing c empties the list, which brings the default back.
    run(fallback->onCheck(fallback->options()[2], true));
    EXPECT_EQ(fallback->values(), QStringList{QStringLiteral("a,b")}) << "back to the default";
    // Three clicks gave three events, including the first, which changed no value.
    EXPECT_EQ(events.size(), 3) << "onchange runs on every click";

    EXPECT_FALSE(empty->answered());
    run(empty->onCheck(empty->options()[0], false));
    EXPECT_TRUE(empty->answered());
    // The flag says unchecked although a is already in the list, as a repeated click might; the
    // value must not be added twice.
    run(empty->onCheck(empty->options()[0], false));
    EXPECT_EQ(empty->values(), QStringList{QStringLiteral("a")}) << "checking twice adds nothing";
}

TEST_F(ChoiceFieldsTest, DataBoundGroupsFollowTheirSourceAndKeepWhatTheyHaveWhenItFails) {
    // Queued before the source starts, under the path to which the relative url sizes.json leads.
    server.enqueue(QStringLiteral("/app/sizes.json"),
                   HttpResponse::json(R"X([{"code":"s","name":"Small"},{"code":"m","name":"Medium"},
                                          {"code":"l","name":"Large"}])X"));
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <GET id="src" url="sizes.json"/>
        <FORM id="form">
          <RADIO id="size" data="src" value="m"><OPTION id="o" value="{data.code}" label="{data.name}"/></RADIO>
          <CHECKBOX id="picks" data="src"><OPTION value="{data.code}" label="{data.name}"/></CHECKBOX>
        </FORM></VYN>)X"));
    run(sourceOf(page, QStringLiteral("src"))->start());
    auto* size = fieldOf<RadioModel>(page, QStringLiteral("size"));
    auto* picks = fieldOf<CheckboxModel>(page, QStringLiteral("picks"));
    ASSERT_TRUE(size && picks);
    // The options are rebuilt after the source has answered, so the test waits for both groups and
    // not just for the start call.
    ASSERT_TRUE(waitFor([&] { return size->options().size() == 3 && picks->options().size() == 3; }));
    EXPECT_EQ(optionValues(size), (QStringList{"s", "m", "l"}));
    EXPECT_EQ(optionTexts(picks), (QStringList{"Small", "Medium", "Large"}))
        << "each option's binding reads its own row";
    // The value m was set in the markup before any option existed, and it holds because a row with
    // that code arrived.
    EXPECT_EQ(size->value(), Value(QStringLiteral("m")));

    run(size->onCheck(size->options()[2]));
    ASSERT_TRUE(size->data().isList());
    // The chosen row sits two lists deep: the outer list has one entry, which is itself a list,
    // and its first item is the row for Large.
    ASSERT_EQ(size->data().asList().size(), 1u);
    EXPECT_EQ(Data::readValue(size->data().asList()[0].asList()[0], QStringLiteral("name")),
              Value(QStringLiteral("Large")));
    // Checks s and l; the reload below brings s again but not l.
    run(picks->onCheck(picks->options()[0], false));
    run(picks->onCheck(picks->options()[2], false));

    // A reload without the chosen size: the radio takes the first option; the checkbox keeps "l".
    server.enqueue(QStringLiteral("/app/sizes.json"),
                   HttpResponse::json(R"X([{"code":"xs","name":"Tiny"},{"code":"s","name":"Small"}])X"));
    run(sourceOf(page, QStringLiteral("src"))->start());
    ASSERT_TRUE(waitFor([&] { return size->options().size() == 2; }));
    // The chosen l is gone, so the first option xs is taken, not the m from the markup.
    EXPECT_EQ(size->value(), Value(QStringLiteral("xs")));
    // The checkbox does not drop an answer because its option went away, so l stays without an
    // option to show it.
    EXPECT_EQ(picks->values(), (QStringList{"s", "l"}));

    // A failing source leaves options and answers as they were.
    server.enqueue(QStringLiteral("/app/sizes.json"), HttpResponse::error(500));
    run(sourceOf(page, QStringLiteral("src"))->start());
    // A failure leaves the option count as it was, so there is no change to wait for. The wait
    // looks for the third request, one for each start, and for the radio to be idle.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/app/sizes.json")) == 3 && !size->busy(); }));
    // These are the options of the second answer, the last one that succeeded.
    EXPECT_EQ(optionValues(size), (QStringList{"xs", "s"}));
    EXPECT_EQ(optionValues(picks), (QStringList{"xs", "s"}));
    EXPECT_EQ(picks->values(), (QStringList{"s", "l"}));
}

} // namespace
} // namespace vyn::test
