/*
 * Checks the Xml helper: finding attributes and elements under several spellings, reading text,
 * writing nodes back and reporting failures. The fixture replaces the log sink with a recording
 * one, so tests can tell a quiet "not found" from a logged misuse. Nodes are handles into a
 * document the fixture owns, and each call of its root method replaces that document.
 */
#include "helper/xml.h"

#include "helper/log.h"

#include <gtest/gtest.h>

#include "support/text_printer.h"

namespace vyn {
namespace {

// Flattens each record to "type|caller|message", so a test can check kind and origin by prefix
// without fixing the parser's wording.
class ParserLog final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.append(type + "|" + caller + "|" + message);
    }
    QStringList entries;
};

class XmlTest : public testing::Test {
protected:
    void SetUp() override { m_previous = Log::setSink(m_sink); }
    void TearDown() override { Log::setSink(m_previous); }

    // Parses the text and returns its root element. Nodes from an earlier call become invalid,
    // because the document holding them is replaced. A failed parse is reported as a test failure
    // and gives a null node instead of dereferencing nothing.
    pugi::xml_node root(const char* text) {
        m_doc = Xml::tryParse(QString::fromUtf8(text));
        EXPECT_TRUE(m_doc) << text;
        return m_doc ? m_doc->document_element() : pugi::xml_node();
    }

    // Owns the memory behind the nodes, so it must live as long as a test uses them.
    XmlDocument m_doc;
    std::shared_ptr<ParserLog> m_sink = std::make_shared<ParserLog>();
    std::shared_ptr<ILogSink> m_previous;
};

TEST_F(XmlTest, ReadsAttributesAndChildElementsInEverySpelling) {
    struct Case {
        const char* xml;
        const char* tag;
        std::optional<QString> get;
        std::optional<QString> attribute;
        std::optional<QString> element;
    };
    // For attributes the lower-case spelling wins, then the upper-case one, then the name as
    // given: with WIDTH="2" Width="3" width="1", asking for "Width" gives "1". For elements upper
    // case comes before lower case. Other spellings such as "WiDtH" are not found. An attribute
    // beats a child element even when empty, and each piece of text is trimmed before joining, so
    // "  a <b/> b  " reads "ab".
    const std::vector<Case> cases{
        {R"(<BOX width="1" WIDTH="2"/>)", "width", "1", "1", std::nullopt},
        {R"(<BOX WIDTH="2" minWidth="3"/>)", "width", "2", "2", std::nullopt},
        {R"(<BOX minWidth="3" MINWIDTH="4"/>)", "minWidth", "4", "4", std::nullopt},
        {R"(<BOX minwidth="5" minWidth="3"/>)", "minWidth", "5", "5", std::nullopt},
        {R"(<BOX minWidth="3"/>)", "minWidth", "3", "3", std::nullopt},
        {R"(<BOX WIDTH="2" Width="3" width="1"/>)", "Width", "1", "1", std::nullopt},
        {R"(<BOX Width="3" WIDTH="2"/>)", "Width", "2", "2", std::nullopt},
        {R"(<BOX Width="3" widths="4"/>)", "Width", "3", "3", std::nullopt},
        {R"(<BOX wid="3" W-1="4"/>)", "w-1", "4", "4", std::nullopt},
        {"<BOX><value>low</value><VALUE>UP</VALUE></BOX>", "value", "UP", std::nullopt, "UP"},
        {"<BOX><Value>mixed</Value><value>low</value></BOX>", "Value", "low", std::nullopt, "low"},
        {"<BOX><Value>mixed</Value></BOX>", "Value", "mixed", std::nullopt, "mixed"},
        {R"(<BOX value=""><value>child</value></BOX>)", "value", "", "", "child"},
        {"<BOX><value/></BOX>", "value", std::nullopt, std::nullopt, std::nullopt},
        {"<BOX><value>  a <b/> b  </value></BOX>", "value", "ab", std::nullopt, "ab"},
        {"<BOX><value><![CDATA[ <x> ]]></value></BOX>", "value", "<x>", std::nullopt, "<x>"},
        {"<BOX/>", "value", std::nullopt, std::nullopt, std::nullopt},
        {R"(<BOX WiDtH="9"/>)", "width", std::nullopt, std::nullopt, std::nullopt},
        {"<BOX><VaLuE>x</VaLuE></BOX>", "value", std::nullopt, std::nullopt, std::nullopt},
        {R"(<BOX ÄRGER="1"/>)", "ärger", "1", "1", std::nullopt},
        {"<BOX><ärger>2</ärger></BOX>", "ÄRGER", "2", std::nullopt, "2"},
    };
    for (const Case& c : cases) {
        const pugi::xml_node node = root(c.xml);
        EXPECT_EQ(Xml::get(node, c.tag), c.get) << c.xml;
        EXPECT_EQ(Xml::attribute(node, c.tag), c.attribute) << c.xml;
        EXPECT_EQ(Xml::hasAttribute(node, c.tag), c.attribute.has_value()) << c.xml;
        EXPECT_EQ(Xml::element(node, c.tag), c.element) << c.xml;
        // True only where the UTF-8 and Latin-1 bytes agree. "ärger" is skipped, because its first
        // letter takes two bytes in one encoding and one in the other.
        if (QByteArrayView(c.tag).isValidUtf8() && QString::fromUtf8(c.tag).toLatin1() == c.tag) {
            // Names given as Latin-1 literals are read alike.
            EXPECT_EQ(Xml::get(node, QLatin1StringView(c.tag)), c.get) << c.xml;
            EXPECT_EQ(Xml::attribute(node, QLatin1StringView(c.tag)), c.attribute) << c.xml;
        }
    }
    // A name that is simply absent is a normal answer and must not be logged.
    EXPECT_TRUE(m_sink->entries.isEmpty());
}

// No text at all gives nothing, while blank text gives an empty string. Comments split the text
// into pieces that are trimmed and joined without a gap.
TEST_F(XmlTest, ElementText) {
    EXPECT_EQ(Xml::getText(root("<A/>")), std::nullopt);
    EXPECT_EQ(Xml::getText(root("<A>   </A>")), "");
    EXPECT_EQ(Xml::getText(root("<A><!-- c --><B/></A>")), std::nullopt);
    EXPECT_EQ(Xml::getText(root("<A> one <!-- c --> two </A>")), "onetwo");
}

TEST_F(XmlTest, FindsChildAndDescendantElements) {
    const pugi::xml_node node =
        root("<L><item n='1'/><ITEM n='2'/><item n='3'/><Item n='4'/><x><deep><label n='5'/></deep></x></L>");
    std::vector<QString> order;
    for (const pugi::xml_node& e : Xml::getChildElements(node, "item"))
        order.push_back(QString::fromUtf8(e.attribute("n").value()));
    // Results are grouped by spelling, lower case before upper case, and not in document order;
    // "Item" is left out because it matches neither.
    EXPECT_EQ(order, (std::vector<QString>{"1", "3", "2"}));
    // Asking for "Item" adds the spelling as given to the other two, which makes four.
    EXPECT_EQ(Xml::getChildElements(node, "Item").size(), 4u);
    // For a single child the exact spelling comes first; "iTEM" has no exact match and falls to
    // the upper-case element.
    EXPECT_STREQ(Xml::getChildElement(node, "Item").attribute("n").value(), "4");
    EXPECT_STREQ(Xml::getChildElement(node, "iTEM").attribute("n").value(), "2");
    // getChildElement looks at direct children only, whereas getElement descends to deeper levels.
    EXPECT_FALSE(Xml::getChildElement(node, "label"));
    EXPECT_STREQ(Xml::getElement(node, "label").attribute("n").value(), "5");
    EXPECT_TRUE(Xml::hasChildElements(node));
    EXPECT_FALSE(Xml::hasChildElements(root("<A>text<!--c--></A>")));
}

TEST_F(XmlTest, SetsAttributesAndWritesThemEscaped) {
    pugi::xml_node node = root(R"(<A key="old" Other="x"/>)");
    Xml::setAttribute(node, "key", QString("a<b & \"c\""));
    // Setting matches the exact spelling, so "other" is added beside "Other", and a missing value
    // is written as an empty one.
    Xml::setAttribute(node, "other", std::nullopt);
    EXPECT_EQ(Xml::toText(node).toStdString(), R"(<A key="a&lt;b &amp; &quot;c&quot;" Other="x" other=""/>)");
}

TEST_F(XmlTest, KeepsWhitespaceCommentsAndInstructions) {
    const pugi::xml_node node = root("<?xml version=\"1.0\"?><A> <!--c--><?pi data?><B> </B></A>");
    // Writing the root element leaves out the declaration, which belongs to the document; blank
    // text survives.
    EXPECT_EQ(Xml::toText(node), "<A> <!--c--><?pi data?><B> </B></A>");
}

TEST_F(XmlTest, ParseFailures) {
    // Null input is refused quietly, unlike the malformed markup below, which logs one entry.
    EXPECT_FALSE(Xml::tryParse(QString()));
    EXPECT_TRUE(m_sink->entries.isEmpty());
    EXPECT_FALSE(Xml::tryParse("<A><B></A>"));
    ASSERT_EQ(m_sink->entries.size(), 1);
    EXPECT_TRUE(m_sink->entries[0].startsWith("exception|Xml.tryParse|"));

    // This variant hands the error to the caller instead of logging it, so the entry count stays
    // at one.
    const XmlParseResult result = Xml::tryParseException("<A><B></A>");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(m_sink->entries.size(), 1);
    EXPECT_TRUE(Xml::tryParseException("<A/>").ok());
    EXPECT_FALSE(Xml::tryParseException("just text").ok());
}

TEST_F(XmlTest, MissingNodeOrTagIsLoggedAndGivesNothing) {
    EXPECT_EQ(Xml::get(pugi::xml_node(), "a"), std::nullopt);
    EXPECT_EQ(Xml::get(root("<A a='1'/>"), QString()), std::nullopt);
    EXPECT_FALSE(Xml::hasAttribute(pugi::xml_node(), "a"));
    EXPECT_EQ(Xml::attribute(pugi::xml_node(), QLatin1StringView("a")), std::nullopt);
    // One entry for each of the four misuses above; the parse in between succeeds and logs
    // nothing.
    EXPECT_EQ(m_sink->entries.size(), 4);
    EXPECT_TRUE(m_sink->entries[0].startsWith("exception|Xml.get|"));
}

TEST(XmlCharactersTest, ReservedCharacters) {
    for (const char* yes : {"a<b", "a>b", "a&b", "it's", "say \"x\""})
        EXPECT_TRUE(Xml::hasIllegalCharacters(QString(yes))) << yes;
    EXPECT_FALSE(Xml::hasIllegalCharacters(QString("plain text, 100%")));
    EXPECT_FALSE(Xml::hasIllegalCharacters(std::nullopt));
}

} // namespace
} // namespace vyn
