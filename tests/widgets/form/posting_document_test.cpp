// The posting document: its root, one element per value of each postable field, the FIELD form of
// names that cannot name an element, stamps and meta, XML values, and its layout.

#include "widgets/form/form_fixture.h"

#include <QDateTime>

namespace vyn::test {
namespace {

// Compares whole posting documents as text, so indentation, attribute order and line ends all
// count. Answers go in through the fields, body builds the document from the form's field list,
// and stamp supplies the attributes an answered field carries.
class PostingDocumentTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Registers ListField under the checkbox's class name, so CHECKBOX markup builds a field
        // that takes a list as its answer.
        ElementFactory::registerClass<ListField>(QStringLiteral("CheckboxModel"),
                                                 ElementFactory::plain<ListField>());
    }
    void TearDown() override {
        FormTest::TearDown();
        // The registration is shared by all tests in the process, so it has to be undone here.
        ElementFactory::unregisterClass(QStringLiteral("CheckboxModel"));
    }

    QString body(const std::shared_ptr<FrameworkModel>& page,
                 const std::optional<QString>& root = std::nullopt) {
        // The marker makes a missing document differ visibly from an empty one when a comparison
        // fails.
        return FormModel::buildPostingBody(formOf(page)->fields(), root).value_or(QStringLiteral("<none>"));
    }
    // Builds the attributes from the fixture's clock at the moment of the call, so it matches only
    // if the clock has not moved since the answer. The leading space lets it follow the type
    // attribute directly. The time is in the local zone, which is why it is computed and not
    // written out.
    QString stamp() const {
        const qint64 epoch = clock.nowMillis();
        return QStringLiteral(" epoch=\"%1\" time=\"%2\"")
            .arg(epoch)
            .arg(QDateTime::fromMSecsSinceEpoch(epoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
};

TEST_F(PostingDocumentTest, OneElementPerValueInFieldOrder) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <INPUT id="city"/>
        <CHECKBOX id="colours"/>
        <INPUT id="9lives"/>
        <INPUT id="named" field="alias" meta="extra"/>
    </FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("city")), QStringLiteral("Paris"));
    // One answer with two values must give two elements of the same name, each with its own stamp.
    run(fieldOf(page, QStringLiteral("colours"))
            ->answer(Value::list({QStringLiteral("red"), QStringLiteral("blue")})));
    answer(fieldOf(page, QStringLiteral("9lives")), QStringLiteral("cat <3"));
    answer(fieldOf(page, QStringLiteral("named")), QStringLiteral("  two\nlines "));
    const QString s = stamp();
    // Plain text stays on the element's line. A value with a "<" or a line break goes into a CDATA
    // block on its own line, with its outer spaces kept. An XML name cannot start with a digit, so
    // "9lives" becomes the id of a FIELD element, while "alias" comes from the field attribute and
    // replaces the id "named".
    EXPECT_EQ(body(page), QStringLiteral("<FORM>\n") +                                   //
                              "  <city type=\"INPUT\"" + s + ">Paris</city>\n" +         //
                              "  <colours type=\"CHECKBOX\"" + s + ">red</colours>\n" +  //
                              "  <colours type=\"CHECKBOX\"" + s + ">blue</colours>\n" + //
                              "  <FIELD id=\"9lives\" type=\"INPUT\"" + s + ">\n" +      //
                              "    <![CDATA[cat <3]]>\n" +                               //
                              "  </FIELD>\n" +                                           //
                              "  <alias type=\"INPUT\"" + s + " meta=\"extra\">\n" +     //
                              "    <![CDATA[  two\nlines ]]>\n" +                        //
                              "  </alias>\n" +                                           //
                              "</FORM>\n");
}

TEST_F(PostingDocumentTest, NamesThatCannotNameAnElementUseField) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <FIELD id="a" field="two words" value="1"/>
        <FIELD id="b" field="" value="2"/>
        <FIELD id="c" field="x&lt;y" value="3"/>
    </FORM></VYN>)X"));
    // A space, an empty name and a "<" each rule out an element name, so the name moves into the
    // id attribute, where it is escaped. These values come from the markup and were never
    // answered, so there is no stamp.
    EXPECT_EQ(body(page), QStringLiteral("<FORM>\n"
                                         "  <FIELD id=\"two words\" type=\"FIELD\">1</FIELD>\n"
                                         "  <FIELD id=\"\" type=\"FIELD\">2</FIELD>\n"
                                         "  <FIELD id=\"x&lt;y\" type=\"FIELD\">3</FIELD>\n"
                                         "</FORM>\n"));
    // The document parses.
    EXPECT_TRUE(Xml::tryParse(body(page)));
}

TEST_F(PostingDocumentTest, RootsEmptyFieldsAndXmlValues) {
    // Without fields there is still a document, just the empty root.
    EXPECT_EQ(FormModel::buildPostingBody({}, std::nullopt), QStringLiteral("<FORM/>\n"));
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <INPUT id="blank" value=""/>
        <INPUT id="off" value="x" post="false"/>
        <INPUT id="doc" type="xml"><VALUE><ITEM code="{not.bound}">1</ITEM></VALUE></INPUT>
        <INPUT id="bad" type="xml"/>
        <INPUT id="two" type="xml"/>
    </FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("bad")), QStringLiteral("<unclosed>"));
    // The x element fills offsets 0 to 3, so the second root starts at offset 4, the number in the
    // message expected below.
    answer(fieldOf(page, QStringLiteral("two")), QStringLiteral("<x/><y/>"));
    const QString text = body(page, QString());
    // An empty root name falls back to FORM, just as a missing one does. The blank field is still
    // posted, as an empty element.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<FORM>\n  <blank type=\"INPUT\"/>\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<off ")));
    // XML given in the markup is nested as real elements, and the braces in its attribute are
    // posted as they stand, not taken as a binding.
    EXPECT_TRUE(text.contains(
        QStringLiteral("  <doc type=\"INPUT\">\n    <ITEM code=\"{not.bound}\">1</ITEM>\n  </doc>\n")))
        << text.toStdString();
    // Only the start of the block is compared here, so the test does not depend on the text that
    // follows for the unclosed element.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<bad type=\"INPUT\"") + stamp() + QStringLiteral(">\n    <![CDATA[")))
        << text.toStdString();
    // Two root elements are no document: posted whole as the parser's message, nothing dropped.
    EXPECT_TRUE(text.contains(QStringLiteral("<two type=\"INPUT\"") + stamp() +
                              QStringLiteral(">\n    <![CDATA[Extra content after the document element at offset 4]]>")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<x/>")));
    EXPECT_EQ(body(page, QStringLiteral("ROWS")).left(6), QStringLiteral("<ROWS>"));
}

// The stamp must come from the stored answer and not from the clock, so the stamp helper is not
// used. Whole numbers gain a decimal, 2 becoming "2.0", and the user attribute is not posted.
TEST_F(PostingDocumentTest, RestoredAnswersCarryTheirStamp) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a"/>
        <ANSWER id="a" latitude="1.5" longitude="2" altitude="3" epoch="1700000000000" user="u">v</ANSWER>
    </FORM></VYN>)X"));
    // Converted by the same local-time call, so the expectation holds in any time zone.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(1700000000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_EQ(
        body(page),
        QStringLiteral("<FORM>\n  <a type=\"INPUT\" latitude=\"1.5\" longitude=\"2.0\" altitude=\"3.0\" "
                       "epoch=\"1700000000000\" time=\"") +
            time + QStringLiteral("\">v</a>\n</FORM>\n"));
}

} // namespace
} // namespace vyn::test
