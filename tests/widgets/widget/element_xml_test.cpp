/*
 * Checks how ElementXml looks up a value in an element's attributes and child elements, and how it
 * writes attributes, using small documents parsed directly with pugixml.
 */
#include "widgets/widget/element_xml.h"

#include <gtest/gtest.h>

namespace vyn::test {
namespace {

// Whitespace-only text is kept so that "<value>  </value>" can be told from "<value/>". The
// returned node points into the document, which must outlive it.
pugi::xml_node root(pugi::xml_document& document, const char* text) {
    EXPECT_TRUE(document.load_string(text, pugi::parse_default | pugi::parse_ws_pcdata));
    return document.document_element();
}

struct ReadCase {
    const char* xml;
    const char* tag;
    std::optional<QString> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.xml << " get " << c.tag;
}

class ElementXmlReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ElementXmlReadTest, ReadsAttributesBeforeChildElementsInEverySpelling) {
    pugi::xml_document document;
    EXPECT_EQ(ElementXml::get(root(document, GetParam().xml), QString::fromLatin1(GetParam().tag)),
              GetParam().expected);
}

// An attribute wins over a child element even when it is empty, and the exact spelling wins among
// attributes: "width" reads 1, while "Width" falls back to WIDTH. Child text is trimmed, so blanks
// read as an empty string, but an element without text counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementXmlReadTest,
    ::testing::Values(ReadCase{"<a width='1' WIDTH='2'/>", "width", QStringLiteral("1")},
                      ReadCase{"<a WIDTH='2' minWidth='3'/>", "Width", QStringLiteral("2")},
                      ReadCase{"<a minWidth='3'/>", "minWidth", QStringLiteral("3")},
                      ReadCase{"<a value=''><value>x</value></a>", "value", QStringLiteral("")},
                      ReadCase{"<a><value>low</value><VALUE> up </VALUE></a>", "value", QStringLiteral("up")},
                      ReadCase{"<a><value/></a>", "value", std::nullopt},
                      ReadCase{"<a><value>  </value></a>", "value", QStringLiteral("")},
                      ReadCase{"<a/>", "value", std::nullopt}));

// Names match by exact case here, so writing ID leaves id alone. A missing value still appends the
// attribute.
TEST(ElementXmlTest, SetAttributeReplacesTheExactNameOrAppends) {
    pugi::xml_document document;
    pugi::xml_node a = root(document, "<a id='x' ID='y'/>");
    ElementXml::setAttribute(a, QStringLiteral("ID"), QStringLiteral("z"));
    ElementXml::setAttribute(a, QStringLiteral("new"), std::nullopt);
    EXPECT_STREQ(a.attribute("id").value(), "x");
    EXPECT_STREQ(a.attribute("ID").value(), "z");
    EXPECT_TRUE(a.attribute("new"));
    EXPECT_STREQ(a.last_attribute().name(), "new");
}

} // namespace
} // namespace vyn::test
