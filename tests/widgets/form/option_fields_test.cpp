// The select and the typeahead as form fields: the value they start with against their options, the
// exposed data and label, choosing, and options from a real GET source that answers, reloads and fails.

#include "widgets/form/form_fixture.h"

#include "datasources/datasource/data_source_model.h"
#include "observable/scope.h"
#include "widgets/options/option_model.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/select/select_model.h"
#include "widgets/typeahead/typeahead_model.h"

namespace vyn::test {
namespace {

// Holds the lookups shared by the tests of option fields. The tests feed options from markup, from
// a server reply or by calling the result handler directly, then compare value, label and exposed
// data with the options now present.
class OptionFieldsTest : public FormTest {
protected:
    static QStringList valuesOf(const OptionInputModel* field) {
        QStringList out;
        for (const auto& option : field->options())
            out.append(option->value().value_or(QStringLiteral("<none>")));
        return out;
    }
    static DataSourceModel* source(const std::shared_ptr<FrameworkModel>& page, const QString& id) {
        // The cast yields null for a source of another class, so this helper suits pages whose
        // source is a GET. A test with a plain DATA element casts to the interface instead.
        return dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(id));
    }
};

// Covers the ways a starting value is settled. Without a value the first option or the default is
// taken, a value that matches stays, and "z", which no option carries, gives way to the first
// option "a". In the last case the option has only a label, which serves as its value.
TEST_F(OptionFieldsTest, StaticSelectStartsWithItsValueWhenAnOptionCarriesIt) {
    struct Case {
        const char* markup;
        const char* value;
        // Expected to be true just where the markup has no value attribute. The "z" case also ends
        // on the first option, yet counts as given and not as defaulted.
        bool hasDefaulted;
        const char* label;
    } cases[] = {
        {R"(<SELECT id="f"><OPTION value="a">Aye</OPTION><OPTION value="b">Bee</OPTION></SELECT>)", "a", true,
         "Aye"},
        {R"(<SELECT id="f" value="b"><OPTION value="a">Aye</OPTION><OPTION value="b">Bee</OPTION></SELECT>)",
         "b", false, "Bee"},
        {R"(<SELECT id="f" value="z"><OPTION value="a">Aye</OPTION><OPTION value="b">Bee</OPTION></SELECT>)",
         "a", false, "Aye"},
        {R"(<SELECT id="f" default="b"><OPTION value="a"/><OPTION value="b" label="Bee"/></SELECT>)", "b",
         true, "Bee"},
        {R"(<TYPEAHEAD id="f" value="b" matchtype="exact"><OPTION value="a"/><OPTION label="b"/></TYPEAHEAD>)",
         "b", false, "b"},
    };
    for (const Case& c : cases) {
        // The cases share the same checks, so the trace names the markup that failed.
        SCOPED_TRACE(c.markup);
        const auto page = framePage(QStringLiteral("<VYN><FORM id=\"form\">") + QString::fromUtf8(c.markup) +
                                    QStringLiteral("</FORM></VYN>"));
        auto* field = fieldOf<OptionInputModel>(page, QStringLiteral("f"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->value(), Value(QString::fromUtf8(c.value)));
        EXPECT_EQ(field->hasDefaulted(), c.hasDefaulted);
        EXPECT_EQ(field->label(), QString::fromUtf8(c.label));
        // Settling the starting value is not an edit, not even where "z" was replaced by "a".
        EXPECT_FALSE(field->dirty());
    }
}

TEST_F(OptionFieldsTest, AnOptionMatchesAValueAsItsValueReads) {
    // Options with a value, an empty value, a value taken from the label, from the own text, and a
    // bound value whose row lacks the field.
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <SELECT id="f"><OPTION value="a">Aye</OPTION><OPTION value=""/><OPTION label="Bee"/><OPTION>Sea</OPTION>
            <OPTION value="{data.missing}"/></SELECT>
    </FORM></VYN>)X"));
    auto* field = fieldOf<SelectModel>(page, QStringLiteral("f"));
    ASSERT_TRUE(field);
    ASSERT_EQ(field->options().size(), 5u);
    // No value and the empty text are separate entries, because an empty optional is not equal to
    // an optional holding an empty string. An option must match one and not the other.
    const std::optional<QString> wanted[] = {std::nullopt,          QString(""),
                                             QStringLiteral("a"),   QStringLiteral("Aye"),
                                             QStringLiteral("Bee"), QStringLiteral("Sea")};
    for (const auto& option : field->options())
        for (const std::optional<QString>& value : wanted) {
            SCOPED_TRACE(value.value_or(QStringLiteral("<none>")).toStdString());
            // Runs for 5 options against 6 wanted values, 30 pairs, and requires hasValue to agree
            // with comparing the value itself.
            EXPECT_EQ(option->hasValue(value), option->value() == value);
        }
    // The loop only shows that the two methods agree with each other. These lines pin the actual
    // answers for the option with an empty value.
    EXPECT_EQ(field->options()[1]->value(), QString(""));
    EXPECT_TRUE(field->options()[1]->hasValue(QString("")));
    EXPECT_FALSE(field->options()[1]->hasValue(std::nullopt));
}

TEST_F(OptionFieldsTest, ADefaultThatMatchesNoOptionEndsTheReconciliation) {
    // The getter keeps answering the default while the field is untouched, so setting the first
    // option's value could start the reconciliation over for ever.
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <SELECT id="f" default="zz"><OPTION value=""/><OPTION value="a"/></SELECT>
        <TYPEAHEAD id="t" default="zz"><OPTION value=""/></TYPEAHEAD>
    </FORM></VYN>)X"));
    auto* select = fieldOf<SelectModel>(page, QStringLiteral("f"));
    auto* typeahead = fieldOf<TypeaheadModel>(page, QStringLiteral("t"));
    ASSERT_TRUE(select && typeahead);
    // Getting this far is part of the test, since a reconciliation that kept restarting would not
    // return. The default stays the value although no option carries it.
    EXPECT_EQ(select->value(), Value(QStringLiteral("zz")));
    EXPECT_FALSE(select->dirty());
    // "q" matches no option either, and the field ends on its default "zz", neither on "q" nor on
    // the first option's empty value.
    select->setValue(Value(QStringLiteral("q")));
    EXPECT_EQ(select->value(), Value(QStringLiteral("zz")));
    EXPECT_EQ(typeahead->value(), Value(QStringLiteral("zz")));
}

TEST_F(OptionFieldsTest, ChoosingAnswersTheOptionAndRunsOnchange) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <SELECT id="f" value="b" onchange="picked()"><OPTION value=""/><OPTION value="a">Aye</OPTION>
            <OPTION value="b">Bee</OPTION></SELECT>
    </FORM></VYN>)X"));
    auto* select = fieldOf<SelectModel>(page, QStringLiteral("f"));
    FormModel* form = formOf(page);
    ASSERT_TRUE(select && form);
    // The starting value "b" leaves the form clean, so the dirty state checked below comes from
    // the choice.
    EXPECT_FALSE(form->dirty());
    // Index 1 is "a", because the empty option written first in the markup takes index 0.
    EXPECT_TRUE(run(select->choose(select->options()[1])));
    EXPECT_EQ(select->value(), Value(QStringLiteral("a")));
    EXPECT_EQ(select->label(), QStringLiteral("Aye"));
    EXPECT_TRUE(select->touched());
    EXPECT_TRUE(form->dirty());
    // Counted before the second choice, so the one event belongs to the first.
    EXPECT_EQ(events.size(), 1);
    run(select->choose(select->options()[0]));
    EXPECT_EQ(select->value(), Value(QString())) << "the empty option answers the empty text";
    EXPECT_EQ(select->label(), QStringLiteral("Aye")) << "an option without label text leaves the label";
    // The label still reads "Aye" at this point, so the body is checked to be sure that the old
    // value "a" is not posted along with it.
    const QString body = FormModel::buildPostingBody(form->fields(), std::nullopt).value_or(QString());
    EXPECT_FALSE(body.contains(QStringLiteral(">a</f>"))) << body.toStdString();
}

// Three loads run in turn: two rows, then one different row, then an error. "size" is never
// touched by the user while "plain" is chosen in between, and that difference decides which of
// them may change its value on the reload.
TEST_F(OptionFieldsTest, DataBoundSelectFollowsItsSourceAndKeepsWhatTheUserChose) {
    server.enqueue(QStringLiteral("/app/sizes.json"),
                   HttpResponse::json(R"X([{"code":"s","name":"Small"},{"code":"m","name":"Medium"}])X"));
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <GET id="src" url="sizes.json"/>
        <FORM id="form">
          <SELECT id="size" data="src" value="m"><OPTION id="o" value="{data.code}" label="{data.name}"/></SELECT>
          <SELECT id="plain" data="src" addempty="no"><OPTION value="{data.code}" label="{data.name}"/></SELECT>
          <TYPEAHEAD id="ta" data="src" addempty="maybe"><OPTION value="{data.code}"/></TYPEAHEAD>
        </FORM></VYN>)X"));
    run(source(page, QStringLiteral("src"))->start());
    auto* size = fieldOf<SelectModel>(page, QStringLiteral("size"));
    auto* plain = fieldOf<SelectModel>(page, QStringLiteral("plain"));
    auto* ta = fieldOf<TypeaheadModel>(page, QStringLiteral("ta"));
    ASSERT_TRUE(size && plain && ta);
    // Two rows arrive. "size" adds its empty option and reaches 3, while "plain" has turned it off
    // and stays at 2.
    ASSERT_TRUE(waitFor([&] { return size->options().size() == 3 && plain->options().size() == 2; }));
    EXPECT_EQ(valuesOf(size), (QStringList{"", "s", "m"}));
    // The added empty option gets an id made from the select's id and the position 0.
    EXPECT_EQ(size->options()[0]->id(), QStringLiteral("size-0"));
    EXPECT_EQ(valuesOf(plain), (QStringList{"s", "m"})) << "addempty no";
    EXPECT_EQ(valuesOf(ta), (QStringList{"", "s", "m"})) << "any other word leaves the empty option on";
    // The value "m" stood in the markup before any option existed, and must survive until the rows
    // that carry it arrive.
    EXPECT_EQ(size->value(), Value(QStringLiteral("m")));
    EXPECT_EQ(size->label(), QStringLiteral("Medium")) << "the label as the option shows it";
    // The exposed data is a list holding the row behind the value, with all its fields, so the
    // name can be read as well as the code.
    ASSERT_TRUE(size->data().isList());
    EXPECT_EQ(Data::readValue(size->data().asList()[0], QStringLiteral("name")),
              Value(QStringLiteral("Medium")));
    // With neither a value nor an empty option, the first row's "s" is taken.
    EXPECT_EQ(plain->value(), Value(QStringLiteral("s")));

    // Without an empty option in front, index 1 is the second row, "m". From here on the value
    // counts as the user's answer.
    run(plain->choose(plain->options()[1]));
    // A reload without the values: the untouched select takes the first option, the chosen one stays.
    server.enqueue(QStringLiteral("/app/sizes.json"),
                   HttpResponse::json(R"X([{"code":"xl","name":"Huge"}])X"));
    run(source(page, QStringLiteral("src"))->start());
    ASSERT_TRUE(waitFor([&] { return size->options().size() == 2; }));
    // The first option is the added empty one, so losing "m" leaves the value empty and does not
    // select "xl".
    EXPECT_EQ(size->value(), Value(QString()));
    // With no row behind the value, either no data or an empty list is accepted.
    EXPECT_TRUE(size->data().isNone() || size->data().asList().empty());
    EXPECT_EQ(plain->value(), Value(QStringLiteral("m"))) << "a reload never overwrites the user's answer";
    EXPECT_TRUE(plain->dirty());

    // A failing source keeps the options and the values.
    server.enqueue(QStringLiteral("/app/sizes.json"), HttpResponse::error(500));
    run(source(page, QStringLiteral("src"))->start());
    // A failure changes no options, so there is no count to wait for. The wait is for the third
    // request to this address and for the select to stop being busy.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/app/sizes.json")) == 3 && !size->busy(); }));
    EXPECT_EQ(valuesOf(size), (QStringList{"", "xl"}));
    EXPECT_EQ(valuesOf(plain), (QStringList{"xl"}));
    EXPECT_EQ(plain->value(), Value(QStringLiteral("m")));
}

// No server is involved: the rows go straight to the result handlers of both fields. The row count
// goes from 2 to 3 to 1, so options have to be updated in place, added and disposed.
TEST_F(OptionFieldsTest, EachResultReplacesTheOptionsWhateverItsLength) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><DATA id="src"/><FORM id="form">
        <SELECT id="s" data="src" value="b"><OPTION value="{data.code}" label="{data.name}"/></SELECT>
        <CHECKBOX id="c" data="src"><OPTION value="{data.code}"><LABEL><TEXT value="{data.name}"/></LABEL></OPTION></CHECKBOX>
    </FORM></VYN>)X"));
    auto* select = fieldOf<SelectModel>(page, QStringLiteral("s"));
    auto* checkbox = fieldOf<CheckboxModel>(page, QStringLiteral("c"));
    // The handlers take the source through its interface, so the cast is to that and not to a
    // concrete class.
    auto* rowsSource = dynamic_cast<IDataSourceModel*>(page->scope()->getDataSource(QStringLiteral("src")));
    ASSERT_TRUE(select && checkbox && rowsSource);
    const auto rowsOf = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        ValueList rows;
        for (const auto& [code, name] : pairs)
            rows.push_back(Value::map({{QStringLiteral("code"), Value(QString::fromUtf8(code))},
                                       {QStringLiteral("name"), Value(QString::fromUtf8(name))}}));
        return Data(Value::list(std::move(rows)));
    };
    // Reads the text an option shows, which works both for a label attribute and for a label built
    // from widgets, as in the checkbox.
    const auto labelsOf = [](const std::vector<std::shared_ptr<OptionModel>>& options) {
        QStringList out;
        for (const auto& option : options)
            out.append(option->displayText());
        return out;
    };
    // Each handler is run to its end before the next, so the checks after a delivery need no
    // waiting.
    const auto deliver = [&](const Data& rows) {
        run(select->onDataSourceSuccess(rowsSource, rows));
        run(checkbox->onDataSourceSuccess(rowsSource, rows));
    };

    deliver(rowsOf({{"a", "Ant"}, {"b", "Bee"}}));
    EXPECT_EQ(valuesOf(select), (QStringList{"", "a", "b"}));
    EXPECT_EQ(select->label(), QStringLiteral("Bee"));

    // A longer result: the rows land in order, the options beyond the last result are new.
    deliver(rowsOf({{"c", "Cat"}, {"b", "Bug"}, {"d", "Dog"}}));
    // Position 1 changes from "a" to "c", position 2 keeps "b" and position 3 is new. The value
    // stays "b" while its name changes from "Bee" to "Bug", so label and data must be renewed even
    // when the value is not.
    EXPECT_EQ(valuesOf(select), (QStringList{"", "c", "b", "d"}));
    EXPECT_EQ(labelsOf(select->options()), (QStringList{"", "Cat", "Bug", "Dog"}));
    EXPECT_EQ(labelsOf(checkbox->options()), (QStringList{"Cat", "Bug", "Dog"})) << "a row of widgets";
    EXPECT_EQ(select->value(), Value(QStringLiteral("b")));
    EXPECT_EQ(select->label(), QStringLiteral("Bug")) << "the label follows the row now behind the value";
    ASSERT_TRUE(select->data().isList());
    EXPECT_EQ(Data::readValue(select->data().asList()[0], QStringLiteral("name")),
              Value(QStringLiteral("Bug")));

    // A shorter one: the options it no longer needs are disposed, the others show the new rows.
    const std::shared_ptr<OptionModel> dropped = select->options().back();
    deliver(rowsOf({{"e", "Eel"}}));
    EXPECT_EQ(valuesOf(select), (QStringList{"", "e"}));
    EXPECT_EQ(labelsOf(checkbox->options()), (QStringList{"Eel"}));
    EXPECT_TRUE(dropped->isDisposed());
    EXPECT_FALSE(select->options().back()->isDisposed());
    // The user never chose "b", so the select may move to its first option, the empty one.
    EXPECT_EQ(select->value(), Value(QString())) << "no option carries b any more";
}

// Suggestions reorder and do not filter: all five options come back, the matching ones first, and
// both groups keep the order of the markup.
TEST_F(OptionFieldsTest, TypeaheadSuggestsMatchingOptionsFirst) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <TYPEAHEAD id="t"><OPTION value="1">Apple</OPTION><OPTION value="2">Banana</OPTION>
            <OPTION value="3">Grape</OPTION><OPTION value="4" tags="red, fruit">Cherry</OPTION>
            <OPTION value="5">null</OPTION></TYPEAHEAD>
    </FORM></VYN>)X"));
    auto* t = fieldOf<TypeaheadModel>(page, QStringLiteral("t"));
    ASSERT_TRUE(t);
    const auto order = [&](const QString& typed) {
        QStringList out;
        for (const auto& option : t->suggestions(typed))
            out.append(option->value().value_or(QString()));
        return out;
    };
    // "ap" is found in Apple and inside Grape, so a match need not be at the start. Options 1 and
    // 3 move ahead of 2, 4 and 5.
    EXPECT_EQ(order(QStringLiteral("ap")), (QStringList{"1", "3", "2", "4", "5"}));
    // The capitals still match "fruit" in the tags of option 4, so case is ignored.
    EXPECT_EQ(order(QStringLiteral("FRU")), (QStringList{"4", "1", "2", "3", "5"})) << "by its tags";
    // Option 4 has tags, and they are searched instead of its label. "cher" therefore finds
    // nothing, and the order stays as written.
    EXPECT_EQ(order(QStringLiteral("cher")), (QStringList{"1", "2", "3", "4", "5"})) << "tags, not label";
    EXPECT_EQ(order(QString()), (QStringList{"1", "2", "3", "4", "5"})) << "\"null\" never matches";
}

} // namespace
} // namespace vyn::test
