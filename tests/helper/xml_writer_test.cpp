#include "helper/xml_writer.h"

#include "helper/xml.h"

#include <gtest/gtest.h>

#include "support/text_printer.h"

namespace vyn {
namespace {

XmlDocument parsed(const QString& text) {
    XmlDocument document = Xml::tryParse(text);
    EXPECT_TRUE(document) << text.toStdString();
    return document;
}

TEST(XmlWriterTest, IndentsElementsAndKeepsEveryTextAsItIs) {
    struct Case {
        const char* markup;
        const char* written;
    };
    const Case cases[] = {
        {"<A/>", "<A/>\n"},
        {"<A b=\"1\" c=\"x\"/>", "<A b=\"1\" c=\"x\"/>\n"},
        {"<A><B>one</B><C/></A>", "<A>\n  <B>one</B>\n  <C/>\n</A>\n"},
        // Blank text between elements gives way to the indentation.
        {"<A>\n    <B>\n <C/>\n</B>\n</A>", "<A>\n  <B>\n    <C/>\n  </B>\n</A>\n"},
        // Text alone stays exactly as written, line breaks and blanks included.
        {"<T>  two\n  lines </T>", "<T>  two\n  lines </T>\n"},
        // CDATA goes on a line of its own.
        {"<A><![CDATA[a < b]]></A>", "<A>\n  <![CDATA[a < b]]>\n</A>\n"},
        // Text beside elements is written as it stands, so nothing of it moves.
        {"<P>Hello <B>big</B> world</P>", "<P>Hello <B>big</B> world</P>\n"},
        {"<A><!-- note --><B/></A>", "<A>\n  <!-- note -->\n  <B/>\n</A>\n"},
        {"<A x=\"&quot;q&quot; &amp; &lt;\">1 &lt; 2 &amp; 3 &gt; 2</A>",
         "<A x=\"&quot;q&quot; &amp; &lt;\">1 &lt; 2 &amp; 3 &gt; 2</A>\n"},
    };
    for (const Case& c : cases) {
        const XmlDocument document = parsed(QString::fromUtf8(c.markup));
        EXPECT_EQ(XmlWriter::toText(document->document_element()), QString::fromUtf8(c.written)) << c.markup;
    }
}

TEST(XmlWriterTest, WhatItWritesReadsBackTheSame) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("R");
    root.append_attribute("a").set_value("line one\nline two\t\"quoted\" & <tag>");
    root.append_child("T").append_child(pugi::node_pcdata).set_value("  keep\n\n  me  ");
    root.append_child("C").append_child(pugi::node_cdata).set_value("a ]]> b");
    const QString text = XmlWriter::toText(root);
    EXPECT_TRUE(text.contains(QStringLiteral("<![CDATA[a ]]]]><![CDATA[> b]]>"))) << text.toStdString();

    const XmlDocument again = parsed(text);
    pugi::xml_node back = again->document_element();
    EXPECT_STREQ(back.attribute("a").value(), "line one\nline two\t\"quoted\" & <tag>");
    EXPECT_STREQ(back.child("T").text().get(), "  keep\n\n  me  ");
    EXPECT_EQ(XmlWriter::answerText(back.child("C")), QStringLiteral("a ]]> b"));
    // Written again, nothing grows or moves.
    back.remove_child("C");
    root.remove_child("C");
    EXPECT_EQ(XmlWriter::toText(back), XmlWriter::toText(root));
}

TEST(XmlWriterTest, AnswerTextTrimsTextAndKeepsCdataExactly) {
    const XmlDocument document =
        parsed(QStringLiteral("<R><A>  padded  </A><B>\n  <![CDATA[ two\nlines ]]>\n</B><C/></R>"));
    const pugi::xml_node root = document->document_element();
    EXPECT_EQ(XmlWriter::answerText(root.child("A")), QStringLiteral("padded"));
    EXPECT_EQ(XmlWriter::answerText(root.child("B")), QStringLiteral(" two\nlines "));
    EXPECT_EQ(XmlWriter::answerText(root.child("C")), std::nullopt);
}

TEST(XmlWriterTest, TellsElementNames) {
    for (const char* name : {"city", "FIELD", "_x", "a-b.c_d", "été"})
        EXPECT_TRUE(XmlWriter::isName(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "1st", "-a", "a b", "a<b", "a:b", "a/b"})
        EXPECT_FALSE(XmlWriter::isName(QString::fromUtf8(name))) << name;
}

TEST(XmlWriterTest, WritesDeepMarkupWithoutTheCallStack) {
    // Text beside the elements keeps the whole tree on one line: deeper than a call stack would take
    // one frame per level of.
    constexpr int kDepth = 200000;
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("D");
    for (int i = 1; i < kDepth; ++i) {
        node.append_child(pugi::node_pcdata).set_value("x");
        node = node.append_child("D");
    }
    const QByteArray text = XmlWriter::toUtf8(document);
    EXPECT_EQ(text.count("<D>x"), kDepth - 1);
    EXPECT_EQ(text.count("<D/>"), 1);
    EXPECT_TRUE(text.endsWith("</D>\n"));

    // Indented, each level costs its indentation: a thousand levels still come out whole.
    pugi::xml_document indented;
    node = indented.append_child("D");
    for (int i = 1; i < 1000; ++i)
        node = node.append_child("D");
    const QByteArray block = XmlWriter::toUtf8(indented);
    EXPECT_TRUE(block.contains(QByteArray(2 * 998, ' ') + "<D>\n"));
    EXPECT_TRUE(block.contains(QByteArray(2 * 999, ' ') + "<D/>\n"));
}

} // namespace
} // namespace vyn
