// The form model: its fields and sub-forms, post brokers and status, restoring stored answers, filling
// empty fields from its data source, dirty tracking and clearing.

#include "widgets/form/form_fixture.h"

#include "observable/observables/boolean_observable.h"
#include "observable/observables/list_observable.h"


namespace vyn::test {
namespace {

/// A sub-form, in the place of the table: dirty on demand, counts its cleans and completions.
class SubForm final : public BoxModel, public IForm {
public:
    SubForm(WidgetModel* parent, const QString& id)
        : BoxModel(parent, id) {
        // The flag is given false rather than left to a default, so a fresh sub-form counts as
        // clean until a test raises it.
        m_dirty = BooleanObservable::create(QString(), Value(false));
    }
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element) {
        // Built under the name "table.Model" and registered in SetUp as "TableModel", so each
        // TABLE element on these pages becomes a SubForm.
        return ElementFactory::built<SubForm>(QStringLiteral("table.Model"), parent, element);
    }
    std::shared_ptr<BooleanObservable> dirtyObservable() const override { return m_dirty; }
    // The call is counted before the flag is lowered, so a test can tell that the form's clean()
    // got here even if the flag was already false.
    void setClean() override {
        ++cleans;
        m_dirty->set(Value(false));
    }
    QCoro::Task<bool> complete() override {
        ++completions;
        co_return delivers;
    }
    // Public so a test can raise it directly. dirtyObservable() hands out this same object, so a
    // listener sees the change too.
    std::shared_ptr<BooleanObservable> m_dirty;
    int cleans = 0;
    int completions = 0;
    bool delivers = true;
};

class FormModelTest : public FormTest {
protected:
    // The base goes first: it sets up the server and registers the standard elements. The two test
    // classes for CHECKBOX and TABLE are added after that.
    void SetUp() override {
        FormTest::SetUp();
        ElementFactory::registerClass<ListField>(QStringLiteral("CheckboxModel"),
                                                 ElementFactory::plain<ListField>());
        ElementFactory::registerClass<SubForm>(QStringLiteral("TableModel"),
                                               ElementFactory::plain<SubForm>());
    }
    // The base disposes and releases the pages before the classes leave the factory. Registration
    // is static and outlives a test, so without these calls later tests would still get the test
    // classes.
    void TearDown() override {
        FormTest::TearDown();
        ElementFactory::unregisterClass(QStringLiteral("CheckboxModel"));
        ElementFactory::unregisterClass(QStringLiteral("TableModel"));
    }

    // Keeps the order of `fields`, so comparing the result checks document order as well as
    // membership.
    static QStringList ids(const std::vector<FormModel::FieldPtr>& fields) {
        QStringList out;
        for (const auto& field : fields)
            out.append(field->fieldModel().id());
        return out;
    }
};

TEST_F(FormModelTest, FindsItsFieldsAndSubFormsInDocumentOrder) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <INPUT id="a"/>
        <BOX><FIELD id="b" value="1"><INPUT id="c"/></FIELD></BOX>
        <FORM id="inner"><INPUT id="d"/></FORM>
        <TABLE id="t"><INPUT id="inTable"/></TABLE>
        <CHECKBOX id="e"/>
    </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    ASSERT_TRUE(form);
    // A field is listed ahead of the fields nested in it (b, then c), and a plain BOX is looked
    // through. The input d belongs to the inner form and inTable lies under a sub-form, so neither
    // is listed here.
    EXPECT_EQ(ids(form->fields()), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(ids(formOf(page, QStringLiteral("inner"))->fields()), QStringList{"d"});
    // The nested FORM does not count as a sub-form; the TABLE is the single entry.
    ASSERT_EQ(form->forms().size(), 1u);
    EXPECT_EQ(dynamic_cast<SubForm*>(form->forms().front().get())->id(), QStringLiteral("t"));
    // Without a `post` attribute there is no list at all, which differs from an empty list.
    EXPECT_EQ(form->postBrokers(), std::nullopt);
}

TEST_F(FormModelTest, ReadsPostBrokersAndStatus) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <FORM id="form" post=" a , ,b "/><FORM id="done" status="complete"/><FORM id="odd" status="Complete"/>
    </VYN>)X"));
    // Cut at its commas, " a , ,b " gives " a ", " " and "b ". Trimming leaves a and b, and the
    // blank middle piece is dropped.
    EXPECT_EQ(formOf(page)->postBrokers(), (QStringList{"a", "b"}));
    EXPECT_FALSE(formOf(page)->completed());
    EXPECT_TRUE(formOf(page, QStringLiteral("done"))->completed());
    EXPECT_FALSE(formOf(page, QStringLiteral("odd"))->completed()) << "status names are exact";
    EXPECT_EQ(formOf(page)->layoutType(), LayoutType::column);
}

TEST_F(FormModelTest, RestoresStoredAnswersWithoutDirtyingTheForm) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <INPUT id="name" value="template value"/>
        <CHECKBOX id="colours"/>
        <INPUT id="note"/>
        <ANSWER id="name" latitude="1.5" longitude="2.5" epoch="1700000000000">first</ANSWER>
        <ANSWER id="name">  second  </ANSWER>
        <ANSWER id="colours">red</ANSWER>
        <ANSWER id="colours">blue</ANSWER>
        <ANSWER id="nobody">ignored</ANSWER>
        <ANSWER id="note">
          <![CDATA[ a < b
  and more ]]>
        </ANSWER>
        <answer id="name">lower case is not an answer</answer>
    </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    ASSERT_TRUE(form);
    // Two answers name this field. One that holds a single value ends with the last, and the
    // spaces around "second" are trimmed. The lower-case element further down changes nothing, so
    // the tag's case matters.
    EXPECT_EQ(fieldOf(page, QStringLiteral("name"))->value(), Value(QStringLiteral("second")));
    // Here the repeated answers are collected in document order, because this field holds several
    // texts.
    EXPECT_EQ(fieldOf(page, QStringLiteral("colours"))->values(), (QStringList{"red", "blue"}));
    // White space around the CDATA block is dropped, while the leading space, line break and
    // trailing space inside it are kept.
    EXPECT_EQ(fieldOf(page, QStringLiteral("note"))->value(), Value(QStringLiteral(" a < b\n  and more ")));
    const auto& stamp = fieldOf(page, QStringLiteral("name"))->answerStamp();
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->latitude, std::nullopt) << "the last answer's attributes give the stamp";
    // The stamp exists even though neither answer for this field gave an epoch; just its time is
    // empty.
    EXPECT_EQ(fieldOf(page, QStringLiteral("colours"))->answerStamp()->epoch, std::nullopt);
    // Restoring must not count as editing, or a saved page would be dirty as soon as it was
    // opened.
    EXPECT_FALSE(form->dirty());
    EXPECT_FALSE(fieldOf(page, QStringLiteral("name"))->dirty());
    EXPECT_TRUE(fieldOf(page, QStringLiteral("name"))->touched())
        << "a stored answer is the user's: neither a default nor the form's data replaces it";
}

TEST_F(FormModelTest, RestoredStampsCarryPositionAndTime) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="name"/>
        <ANSWER id="name" latitude="1.5" longitude="-2.25" altitude="30" epoch="1700000000000" user="u">x</ANSWER>
    </FORM></VYN>)X"));
    const auto& stamp = fieldOf(page, QStringLiteral("name"))->answerStamp();
    ASSERT_TRUE(stamp);
    // The positions 1.5, -2.25 and 30 are exact in binary, so comparing doubles for equality is
    // sound here.
    EXPECT_EQ(stamp->latitude, 1.5);
    EXPECT_EQ(stamp->longitude, -2.25);
    EXPECT_EQ(stamp->altitude, 30.0);
    // This count of milliseconds is larger than 32 bits can hold, so it would not survive being
    // read into a narrower integer.
    EXPECT_EQ(stamp->epoch, 1700000000000);
    EXPECT_EQ(stamp->user, std::nullopt) << "only position and time are restored";
}

TEST_F(FormModelTest, FillsOnlyEmptyUntouchedFieldsFromItsDataSource) {
    server.script(
        QStringLiteral("/app/person.json"),
        HttpResponse::json(
            R"X([{"first":"Ada","last":"Lovelace","age":36,"address":{"city":"London"},"tags":["x","y"]}])X"));
    // The source has autoexecute off and the test does not start it, so the request awaited below
    // comes from the form naming it as `data`.
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <GET id="src" url="person.json" autoexecute="false"/>
        <FORM id="form" data="src">
          <INPUT id="first"/>
          <INPUT id="last" value="kept"/>
          <INPUT id="age"/>
          <INPUT id="address"/>
          <INPUT id="address.city"/>
          <INPUT id="tags"/>
          <INPUT id="missing" value=""/>
        </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    ASSERT_TRUE(form);
    // An idle form alone proves little, since it may be idle before the request has gone out. The
    // wait therefore asks for the request as well.
    ASSERT_TRUE(waitFor([&] { return !form->busy() && requestsTo(QStringLiteral("/app/person.json")) > 0; }));
    ASSERT_TRUE(waitFor([&] { return !form->busy(); }));
    EXPECT_EQ(fieldOf(page, QStringLiteral("first"))->value(), Value(QStringLiteral("Ada")));
    EXPECT_EQ(fieldOf(page, QStringLiteral("last"))->value(), Value(QStringLiteral("kept")));
    // The row holds the number 36; the input receives it as text.
    EXPECT_EQ(fieldOf(page, QStringLiteral("age"))->value(), Value(QStringLiteral("36")));
    EXPECT_EQ(fieldOf(page, QStringLiteral("address"))->value(), Value()) << "a map fills nothing";
    // The dot in the id is a path into the row: the map under address, then its city.
    EXPECT_EQ(fieldOf(page, QStringLiteral("address.city"))->value(), Value(QStringLiteral("London")));
    // A list gives a field its first entry, so ["x","y"] fills in x.
    EXPECT_EQ(fieldOf(page, QStringLiteral("tags"))->value(), Value(QStringLiteral("x")));
    // The row has no such key, so the empty text from the markup stays and does not turn into
    // none.
    EXPECT_EQ(fieldOf(page, QStringLiteral("missing"))->value(), Value(QString()));
    EXPECT_FALSE(form->dirty());
}

TEST_F(FormModelTest, ATouchedFieldIsNotFilled) {
    server.script(QStringLiteral("/app/person.json"), HttpResponse::json(R"X([{"first":"Ada"}])X"));
    const auto page = framePage(QStringLiteral(R"X(<VYN><GET id="src" url="person.json" autoexecute="false"/>
        <FORM id="form" data="src"><INPUT id="first"/></FORM></VYN>)X"));
    // The user got there before the answer did.
    fieldOf(page, QStringLiteral("first"))->setTouched(true);
    // Both conditions are needed: without waiting for the request, the field could be empty merely
    // because no row had arrived yet.
    ASSERT_TRUE(
        waitFor([&] { return requestsTo(QStringLiteral("/app/person.json")) > 0 && !formOf(page)->busy(); }));
    EXPECT_EQ(fieldOf(page, QStringLiteral("first"))->value(), Value());
}

TEST_F(FormModelTest, DirtyFollowsTheFieldsAndSubFormsAreCleanedWithTheForm) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a"/><INPUT id="b"/>
        <TABLE id="t"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    auto* sub = find<SubForm>(page.get(), QStringLiteral("t"));
    ASSERT_TRUE(form && sub);
    EXPECT_FALSE(form->dirty());
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_TRUE(form->dirty());
    sub->m_dirty->set(Value(true));
    EXPECT_TRUE(form->dirty());
    // Taken just before clean(), so the check below measures that one call and does not depend on
    // cleans made while the page was built.
    const int cleans = sub->cleans;
    form->clean();
    EXPECT_FALSE(form->dirty());
    EXPECT_EQ(sub->cleans, cleans + 1);
    // The field was cleaned above, so the sub-form's flag is now the one thing raised, and the
    // form's own flag must ignore it.
    sub->m_dirty->set(Value(true));
    EXPECT_FALSE(form->dirty()) << "a sub-form's flag does not count";
}

TEST_F(FormModelTest, ADeliveryCleansOnlyTheAnswersItReplaced) {
    // `bound` reads its value from the source. `typed` has no binding and its id matches neither
    // key of the row, so a delivery can replace the first answer but not the second.
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <DATA id="src" value='[{"name":"server","city":"Rome"}]'/>
        <FORM id="form" data="src">
          <INPUT id="bound" value="{src.data.name}"/>
          <INPUT id="typed"/>
        </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    auto* bound = fieldOf(page, QStringLiteral("bound"));
    auto* typed = fieldOf(page, QStringLiteral("typed"));
    answer(bound, QStringLiteral("mine"));
    answer(typed, QStringLiteral("also mine"));
    ASSERT_TRUE(form->dirty());
    auto* src = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("src")));
    ASSERT_TRUE(src);
    src->setValue(Value(QStringLiteral(R"X([{"name":"again","city":"Rome"}])X")));
    settle();
    EXPECT_EQ(bound->value(), Value(QStringLiteral("again")));
    EXPECT_FALSE(bound->dirty()) << "its answer was replaced";
    EXPECT_TRUE(typed->dirty()) << "its answer stands";
    EXPECT_TRUE(form->dirty()) << "leaving the page still asks";
}

TEST_F(FormModelTest, ClearReturnsEveryFieldToItsDefault) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <INPUT id="a" default="start"/><INPUT id="b"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    answer(fieldOf(page, QStringLiteral("b")), QStringLiteral("y"));
    // The command arrives as " Clear ", so its name is matched without regard to case or
    // surrounding spaces.
    EXPECT_EQ(run(formOf(page)->execute(QString(), QStringLiteral(" Clear "), Value())), Value(true));
    EXPECT_EQ(fieldOf(page, QStringLiteral("a"))->value(), Value(QStringLiteral("start")));
    // With no default to return to, the field ends with empty text rather than none.
    EXPECT_EQ(fieldOf(page, QStringLiteral("b"))->value(), Value(QString()));
    EXPECT_FALSE(formOf(page)->dirty());
    EXPECT_TRUE(fieldOf(page, QStringLiteral("b"))->touched()) << "touched stays";
}

} // namespace
} // namespace vyn::test
