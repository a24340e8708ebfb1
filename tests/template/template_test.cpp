/*
 * Checks where page templates come from, how includes are expanded and parameters filled in, and
 * which pages are refused. Pages are served over HTTP from a site folder, and tests judge a fetch
 * by the resulting XML, the server's hit count and the log together. Template::fetchTemplate gives
 * null for a page that is missing or refused, while Template::fetch turns that into a page whose
 * root is ERROR. The template memory, the current domain and the input limits are shared by the
 * whole process, so a test that needs another source or limit has to clear or set them first.
 */
#include "application/app_fixture.h"
#include "helper/input_limits.h"
#include "store/records.h"
#include "template/runtime_template_loader.h"
#include "template/template.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

class TemplateTest : public vyn::test::AppTest {
protected:
    // The provider and the limits outlive a test, so they are reset here. The provider may also
    // refer to a local variable of the test body, which is already gone by now. Zero brings a
    // limit back to its default.
    void TearDown() override {
        Template::setPageCountProvider({});
        InputLimits::setTemplateBytes(0);
        InputLimits::setTemplateElements(0);
        AppTest::TearDown();
    }
    // Takes the address first and the refresh flag second, the other way round from
    // Template::fetchTemplate, and waits for the task to end.
    XmlDocument fetchTemplate(const QString& url, bool refresh = false,
                              std::optional<Template::Parameters> parameters = std::nullopt) {
        return run(Template::fetchTemplate(refresh, url, std::move(parameters)));
    }
    // A null document gives an empty string, so a contains check on a failed fetch fails without a
    // crash.
    static QString text(const XmlDocument& document) { return document ? Xml::toText(*document) : QString(); }
    // Counts elements of this name at any depth, upper and lower case told apart. The document
    // must not be null.
    static int count(const XmlDocument& document, const char* name) {
        return int(document->select_nodes((QStringLiteral("//") + name).toUtf8().constData()).size());
    }
    // Makes the folders on the way, and the file is closed on return, so a fetch that follows
    // reads the complete bytes.
    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(TemplateTest, ASecondVisitIsServedFromMemory) {
    serve("/app/main.xml", R"(<VYN><TEXT value="one"/></VYN>)");
    const XmlDocument first = fetchTemplate(address("/app/main.xml"));
    ASSERT_TRUE(first);
    EXPECT_EQ(hits("/app/main.xml"), 1);
    // Relative names resolve against the current domain and share the entry of the absolute address.
    URI::setCurrentDomain(address("/app"));
    const XmlDocument second = fetchTemplate("main.xml");
    // The doubled slashes are folded before the lookup, so this address finds the same entry and
    // the hit count stays at 1.
    const XmlDocument third = fetchTemplate(address("//app//main.xml"));
    EXPECT_EQ(hits("/app/main.xml"), 1);
    EXPECT_TRUE(text(second).contains("one"));
    // Callers share one object, so changing a fetched document in place would change it for later
    // visits as well.
    EXPECT_EQ(second, third) << "a memory hit hands out the cached document itself";
    // Another query is another entry.
    fetchTemplate(address("/app/main.xml?x=1"));
    EXPECT_EQ(hits("/app/main.xml"), 2);
}

TEST_F(TemplateTest, RefreshAsksTheServerFirstAndFallsBackToMemory) {
    serve("/app/p.xml", R"(<VYN><TEXT value="v1"/></VYN>)");
    fetchTemplate(address("/app/p.xml"));
    serve("/app/p.xml", R"(<VYN><TEXT value="v2"/></VYN>)");
    // The file on the server is already v2, but a plain fetch does not look there while memory has
    // the page. The two hits counted below are the first visit and the refresh.
    EXPECT_TRUE(text(fetchTemplate(address("/app/p.xml"))).contains("v1"));
    EXPECT_TRUE(text(fetchTemplate(address("/app/p.xml"), true)).contains("v2"));
    EXPECT_EQ(hits("/app/p.xml"), 2);

    // With the file gone the server is still asked, which makes the third hit, and its failure is
    // logged. The caller gets the last good copy, v2, from memory.
    QFile::remove(m_site.path() + "/app/p.xml");
    EXPECT_TRUE(text(fetchTemplate(address("/app/p.xml"), true)).contains("v2"));
    EXPECT_TRUE(hasLog("error", "Can't find valid template " + address("/app/p.xml")));
    connected = false;
    EXPECT_TRUE(text(fetchTemplate(address("/app/p.xml"), true)).contains("v2"));
    EXPECT_EQ(hits("/app/p.xml"), 3) << "offline the server is not asked";
}

TEST_F(TemplateTest, TheApplicationsRefreshSettingPutsTheServerFirst) {
    serve("/app/config.xml", R"(<VYN><CONFIG><REFRESH value="1"/></CONFIG></VYN>)");
    serve("/app/p.xml", R"(<VYN/>)");
    launch("/app");
    // Neither call asks for a refresh, yet both reach the server because the application's
    // configuration turns it on. Without that setting the second would come from memory and the
    // count would be 1.
    fetchTemplate(address("/app/p.xml"));
    fetchTemplate(address("/app/p.xml"));
    EXPECT_EQ(hits("/app/p.xml"), 2);
}

TEST_F(TemplateTest, SourcesAfterMemoryAreDiskThenStoreThenServer) {
    serve("/app/p.xml", R"(<VYN><TEXT value="server"/></VYN>)");
    const QString url = address("/app/p.xml");
    // Saves a form under the page's own address with a template of its own, which makes the store
    // a source for that address. Nothing is on disk yet, so the first fetch gets this one.
    Form(false, Value(), url, std::nullopt, QString(R"(<VYN><TEXT value="store"/></VYN>)")).insert();
    EXPECT_TRUE(text(fetchTemplate(url)).contains("store"));
    // Without this the store's version would be served again from memory and the file written next
    // would never be looked at.
    TemplateManager::instance().clearMemory();
    writeFile(*URI::parse(url)->asFilePath(), R"(<VYN><TEXT value="disk"/></VYN>)");
    EXPECT_TRUE(text(fetchTemplate(url)).contains("disk"));
    EXPECT_EQ(hits("/app/p.xml"), 0);
}

TEST_F(TemplateTest, AUuidNameTakesTheSavedFormsTemplateOnly) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Form(false, Value(), id, std::nullopt, QString(R"(<VYN><TEXT value="{x}"/></VYN>)")).insert();
    // Both extra arguments are there to be ignored: the refresh must not lead to the server, and
    // the parameter x must leave the braces in the saved text as they are.
    const XmlDocument saved = fetchTemplate(id, true, Template::Parameters{{"x", "filled"}});
    ASSERT_TRUE(saved);
    EXPECT_TRUE(text(saved).contains("{x}")) << "a saved form is not substituted here";
    // An id with no saved form ends in null. The server is not tried as a last resort, as the
    // empty request list shows.
    EXPECT_FALSE(fetchTemplate(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TemplateTest, AFileAddressReadsTheAssetsThenTheDiskThenTheMemory) {
    // The assets folder lies beside the test program and outlasts a single run, so a fresh random
    // folder name keeps runs apart.
    const QString folder = "t" + QUuid::createUuid().toString(QUuid::Id128);
    const QString asset = QCoreApplication::applicationDirPath() + "/assets/" + folder + "/page.xml";
    writeFile(asset, R"(<VYN><TEXT value="asset"/></VYN>)");
    const QString url = "file://" + folder + "/page.xml";
    writeFile(*URI::parse(url)->asFilePath(), R"(<VYN><TEXT value="disk"/></VYN>)");
    EXPECT_TRUE(text(fetchTemplate(url)).contains("asset"));
    // Removing the asset uncovers the disk copy at the same address. It also shows that the first
    // result was not kept in memory, and leaves nothing behind beside the program.
    QDir(QCoreApplication::applicationDirPath() + "/assets/" + folder).removeRecursively();
    EXPECT_TRUE(text(fetchTemplate(url)).contains("disk")) << "read anew on every fetch";
    EXPECT_FALSE(fetchTemplate("file://" + folder + "/none.xml"));
    EXPECT_TRUE(hasLog("error", "not found!"));
    // A page made at run time (build) lives in memory only.
    const QString built = "file://" + folder + "/built.xml";
    TemplateManager::instance().toMemory(built, Xml::tryParse(R"(<VYN><TEXT value="built"/></VYN>)"));
    EXPECT_TRUE(text(fetchTemplate(built)).contains("built"));
}

TEST_F(TemplateTest, IncludesAreExpandedInPlaceAndCached) {
    // The page covers the include rules side by side: one nested in a BOX with its own query, one
    // in lower case, one whose exclude condition is true, one whose file does not exist and one
    // without an address. The TEXT elements before and after show that the rest of the page
    // survives in order.
    serve("/app/main.xml", R"(<VYN><TEXT id="before"/><BOX><INCLUDE url="part.xml?who=you"/></BOX>)"
                           R"(<include url="part.xml"/><INCLUDE url="part.xml" exclude="=1 == 1"/>)"
                           R"(<INCLUDE url="missing.xml"/><INCLUDE/><TEXT id="after"/></VYN>)");
    // The loose text and the comment are there to be left out, as an include brings over the
    // elements under the included root.
    serve("/app/part.xml", R"(<VYN>text<TEXT id="p1" value="{who}"/><!-- note --><TEXT id="p2"/></VYN>)");
    URI::setCurrentDomain(address("/app"));
    const XmlDocument page = fetchTemplate(address("/app/main.xml"));
    ASSERT_TRUE(page);
    const QString t = text(page);
    EXPECT_EQ(count(page, "INCLUDE"), 0);
    EXPECT_EQ(count(page, "include"), 1) << "only the upper-case name includes";
    EXPECT_LT(t.indexOf("before"), t.indexOf("p1"));
    EXPECT_LT(t.indexOf("p1"), t.indexOf("p2"));
    EXPECT_LT(t.indexOf("p2"), t.indexOf("after"));
    EXPECT_TRUE(t.contains(R"(value="you")")) << "the include's own query fills it";
    EXPECT_FALSE(t.contains("note"));
    // The first child being a TEXT shows that neither the loose text nor the INCLUDE itself stayed
    // in front of it.
    EXPECT_EQ(page->child("VYN").child("BOX").first_child().name(), std::string("TEXT"));
    // Three elements of the page name this file, but the lower-case and the excluded one must not
    // cause further requests.
    EXPECT_EQ(hits("/app/part.xml"), 1);
    fetchTemplate(address("/app/main.xml"));
    // One hit for each file in total: the second visit to the page asks for neither again.
    EXPECT_EQ(hits("/app/main.xml") + hits("/app/part.xml"), 2);
}

TEST_F(TemplateTest, IncludeAddressesTakeParametersAsAddressComponents) {
    serve("/app/main.xml", R"(<VYN><INCLUDE url="part.xml?who={name}"/><INCLUDE url="{whole}"/></VYN>)");
    serve("/app/part.xml", R"(<VYN><TEXT id="p" value="{who}"/></VYN>)");
    serve("/app/sub/other.xml", R"(<VYN><TEXT id="o" value="other"/></VYN>)");
    URI::setCurrentDomain(address("/app"));
    // The ampersand and the equals sign in the name would split the query if they were put in as
    // they are, cutting the value off after "Tom ". They have to be encoded for the address and
    // decoded again when the included page is filled. The second value is a complete address and
    // must not be encoded that way.
    const XmlDocument page = fetchTemplate(
        address("/app/main.xml"), false,
        Template::Parameters{{"name", "Tom & Jerry=1"}, {"whole", address("/app/sub/other.xml")}});
    ASSERT_TRUE(page);
    const pugi::xml_node root = page->child("VYN");
    EXPECT_STREQ(root.find_child_by_attribute("id", "p").attribute("value").value(), "Tom & Jerry=1");
    EXPECT_TRUE(root.find_child_by_attribute("id", "o")) << "a whole address keeps its slashes";
}

TEST_F(TemplateTest, IncludeCyclesAndDeepChainsEnd) {
    serve("/app/a.xml", R"(<VYN><TEXT id="a"/><INCLUDE url="b.xml"/></VYN>)");
    serve("/app/b.xml", R"(<VYN><TEXT id="b"/><INCLUDE url="a.xml"/></VYN>)");
    serve("/app/self.xml", R"(<VYN><TEXT id="s"/><INCLUDE url="self.xml"/></VYN>)");
    // Thirty files, each including the next, form a chain without a cycle, so the depth limit
    // alone can end it. This proves the cut as long as kMaxIncludeDepth stays below 30.
    for (int i = 0; i < 30; ++i)
        serve(QString("/app/d%1.xml").arg(i),
              QString(R"(<VYN><TEXT id="d%1"/><INCLUDE url="d%2.xml"/></VYN>)").arg(i).arg(i + 1).toUtf8());
    URI::setCurrentDomain(address("/app"));

    const XmlDocument a = fetchTemplate(address("/app/a.xml"));
    ASSERT_TRUE(a);
    // One TEXT from each file: when b.xml asks for a.xml again, that include is dropped and the
    // rest of the page is kept.
    EXPECT_EQ(count(a, "TEXT"), 2);
    EXPECT_TRUE(hasLog("error", "includes itself"));
    EXPECT_EQ(count(fetchTemplate(address("/app/self.xml")), "TEXT"), 1);

    const XmlDocument deep = fetchTemplate(address("/app/d0.xml"));
    ASSERT_TRUE(deep);
    // Each level adds one TEXT, so the count is the number of levels expanded, with d0.xml itself
    // as the first.
    EXPECT_EQ(count(deep, "TEXT"), Template::kMaxIncludeDepth);
    EXPECT_TRUE(hasLog("error", "too deep"));
}

/// A page of `levels` BOX elements one inside the other, around a TEXT of `text`.
QByteArray nestedPage(int levels, const QByteArray& text = "deepest") {
    // The root and the TEXT take one level each, which leaves levels - 2 for the BOX elements.
    // With 4 levels that is the root, two BOX elements and the TEXT, so levels must be at least 2.
    return "<VYN>" + QByteArray("<BOX>").repeated(levels - 2) + "<TEXT value=\"" + text + "\"/>" +
           QByteArray("</BOX>").repeated(levels - 2) + "</VYN>";
}

TEST_F(TemplateTest, APageNestedPastTheLimitIsRefusedWithTheErrorPage) {
    // The root counts as the first level; the TEXT is the last.
    serve("/app/limit.xml", nestedPage(Template::kMaxDepth));
    serve("/app/deep.xml", nestedPage(Template::kMaxDepth + 1));
    // 10,000 levels in 120 KB once froze the program for minutes and took gigabytes.
    serve("/app/deeper.xml", nestedPage(10'000));
    EXPECT_TRUE(fetchTemplate(address("/app/limit.xml")));
    // Checked before the loop fetches the deeper pages, because the log would contain this text
    // afterwards.
    EXPECT_FALSE(hasLog("error", "deeper than"));

    for (const char* page : {"/app/deep.xml", "/app/deeper.xml"}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(fetchTemplate(address(page)));
        EXPECT_TRUE(hasLog("error", QStringLiteral("Template %1 nests its elements deeper than the limit of "
                                                   "256 levels; it is refused")
                                        .arg(address(page))));
        const Template shown = run(Template::fetch(false, address(page)));
        ASSERT_TRUE(shown.document);
        EXPECT_EQ(shown.document->document_element().name(), std::string("ERROR"));
        // Refused pages are not kept: the next visit asks the server again.
        const int before = hits(page);
        // The count before this fetch already includes the visits above, so the test looks for
        // exactly one more.
        fetchTemplate(address(page));
        EXPECT_EQ(hits(page), before + 1);
    }
}

TEST_F(TemplateTest, AnIncludeThatTakesAPagePastTheLimitRefusesThePage) {
    // With a limit of 256 this is 130 levels: the root, 128 BOX elements and the TEXT.
    QByteArray half = nestedPage(Template::kMaxDepth / 2 + 2);
    serve("/app/half.xml", half);
    // The same page with an include in its innermost place. The included root is not carried over,
    // so the result would be the root, 128 BOX elements, another 128 and the TEXT, 258 levels in
    // all. Each file fits the limit by itself, so the depth must be judged on the expanded page.
    half.replace("<TEXT value=\"deepest\"/>", "<INCLUDE url=\"half.xml\"/>");
    serve("/app/whole.xml", half);
    URI::setCurrentDomain(address("/app"));
    EXPECT_TRUE(fetchTemplate(address("/app/half.xml")));
    EXPECT_FALSE(fetchTemplate(address("/app/whole.xml")));
    EXPECT_TRUE(hasLog("error", "deeper than the limit"));
}

/// A page of `count` TEXT elements (with its root, `count` + 1 elements).
QByteArray flatPage(int count) {
    return "<VYN>" + QByteArray("<TEXT value=\"x\"/>").repeated(count) + "</VYN>";
}

/// A page that includes `url` `times` times.
QByteArray including(const QByteArray& url, int times) {
    return "<VYN>" + ("<INCLUDE url=\"" + url + "\"/>").repeated(times) + "</VYN>";
}

TEST_F(TemplateTest, APageBuildsNoMoreElementsThanTheLimitIncludesCounted) {
    InputLimits::setTemplateElements(100);
    URI::setCurrentDomain(address("/app"));
    serve("/app/ten.xml", flatPage(10));
    // A flat page of 99 has 100 elements with its root and just fits; 100 makes 101. INCLUDE
    // elements count although they are replaced: nine of them come to 1 + 9 + 90 = 100, and ten
    // come to 1 + 10 + 100 = 111.
    const struct {
        const char* name;
        QByteArray page;
        bool taken;
    } cases[] = {
        {"at the limit", flatPage(99), true},
        {"one past it", flatPage(100), false},
        // The page's root and 9 INCLUDE elements, and then 9 copies of 10 TEXT elements.
        {"includes within it", including("ten.xml", 9), true},
        {"includes past it", including("ten.xml", 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an address of its own, "at the limit" becoming at-the-limit.xml, so no
        // result comes from an earlier case's entry in memory.
        const QString path = QStringLiteral("/app/%1.xml").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        serve(path, c.page);
        const XmlDocument document = fetchTemplate(address(path));
        EXPECT_EQ(bool(document), c.taken);
        // Checks both directions: the message for this address has to be there when the page is
        // refused and absent when it is taken.
        EXPECT_EQ(hasLog("error", QStringLiteral("Template %1 has more elements than the limit of 100 "
                                                 "(included ones counted); it is refused")
                                      .arg(address(path))),
                  !c.taken);
        if (c.taken)
            continue;
        const Template shown = run(Template::fetch(false, address(path)));
        ASSERT_TRUE(shown.document);
        EXPECT_EQ(shown.document->document_element().name(), std::string("ERROR"));
        // Refused pages are not kept: the next visit asks the server again.
        const int before = hits(path);
        fetchTemplate(address(path));
        EXPECT_EQ(hits(path), before + 1);
    }
    EXPECT_EQ(hits("/app/ten.xml"), 1) << "an included page within the limit is kept as usual";
}

TEST_F(TemplateTest, AnIncludeBombIsRefusedWithinTheLimitsWork) {
    // Five small files, each including the next ten times: 100,000 elements once expanded.
    URI::setCurrentDomain(address("/app"));
    for (int level = 1; level < 5; ++level)
        serve(QStringLiteral("/app/b%1.xml").arg(level),
              including(QStringLiteral("b%1.xml").arg(level + 1).toUtf8(), 10));
    serve("/app/b5.xml", flatPage(10));
    // And one 8 MB template of TEXT elements, within the size limit.
    QByteArray big = flatPage(0);
    // Position 5 is just behind the opening root tag. One element is 17 bytes, and leaving one out
    // makes room for the root's 11 bytes: 493,446 elements of 17 bytes plus 11 make 8,388,593,
    // under the 8,388,608 of 8 MB.
    big.insert(5, QByteArray("<TEXT value=\"x\"/>").repeated(8 * 1024 * 1024 / 17 - 1));
    // Makes sure the page is refused below for its number of elements and not for its size.
    ASSERT_LE(big.size(), InputLimits::templateBytes());
    serve("/app/big.xml", big);
    for (const char* page : {"/app/b1.xml", "/app/big.xml"}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(fetchTemplate(address(page)));
        EXPECT_TRUE(hasLog("error", QStringLiteral("Template %1 has more elements than the limit of %2")
                                        .arg(address(page))
                                        .arg(InputLimits::kDefaultTemplateElements)));
    }
    // Each file was read once: the expansion stopped as soon as the page went past the limit.
    for (int level = 1; level <= 5; ++level)
        EXPECT_LE(hits(QStringLiteral("/app/b%1.xml").arg(level)), 1) << level;
    // What was expanded within the limit is kept and serves pages that stay within it.
    serve("/app/small.xml", including("b3.xml", 2));
    const XmlDocument small = fetchTemplate(address("/app/small.xml"));
    ASSERT_TRUE(small);
    // One b3.xml expands to 10 x 10 x 10 = 1000 TEXT elements, and the page includes it twice.
    EXPECT_EQ(count(small, "TEXT"), 2000);
}

TEST_F(TemplateTest, ATemplatePastTheSizeLimitIsRefusedFromEverySource) {
    InputLimits::setTemplateBytes(4096);
    // The 5000 filler characters alone pass the limit of 4096 bytes, while the page has just two
    // elements and would load otherwise.
    const QByteArray large = "<VYN><TEXT value=\"" + QByteArray(5000, 'x') + "\"/></VYN>";
    serve("/app/large.xml", large);
    EXPECT_FALSE(fetchTemplate(address("/app/large.xml")));
    // Over HTTP the answer is cut off as too large and reported as an error of the request, so the
    // wording differs from that for a file on disk.
    EXPECT_TRUE(hasLog("error", "Error is [500] The answer is larger than the limit of 4096 bytes"));
    // The same page on disk (a mirrored copy, say) is held to the limit too.
    writeFile(*URI::parse(address("/app/disk.xml"))->asFilePath(), large);
    EXPECT_FALSE(fetchTemplate(address("/app/disk.xml")));
    EXPECT_TRUE(hasLog("error", "is larger than the limit of 4096 bytes; it is refused"));
    InputLimits::setTemplateBytes(0);
    // The same address loads once the limit is lifted, so the limit alone caused the refusal and
    // the refusal was not remembered.
    EXPECT_TRUE(fetchTemplate(address("/app/large.xml")));
}

TEST_F(TemplateTest, SubstitutedValuesAreEscapedAndCannotAddElements) {
    serve("/app/config.xml", R"(<VYN><CONFIG/><PARAMETER key="brand" value="A&amp;B &lt;co&gt;"/></VYN>)");
    // The three names are filled from three places: Name from the parameters of the fetch, brand
    // from the application's configuration and q from the query of the application's address.
    serve("/app/p.xml", R"(<VYN><TEXT id="t1" value="{Name}"/><TEXT id="t2">{brand} {q}</TEXT></VYN>)");
    // The application is created and read in full before it is launched, so its parameters are
    // known when the page is fetched.
    auto app = ApplicationModel::create(nullptr, address("/app?q=from%20address"));
    run(app->initialized());
    ApplicationModel::launchApplication(app, nullptr, false);

    // The parameter is written in lower case and still fills {Name}. Its value would close the
    // attribute and open an element if it were pasted in as markup; instead it reads back
    // character for character.
    const Template page = run(Template::fetch(false, address("/app/p.xml"),
                                              Template::Parameters{{"name", R"(x"/><EVIL/><T a=")"}}));
    ASSERT_TRUE(page.document);
    EXPECT_EQ(count(page.document, "EVIL"), 0);
    EXPECT_EQ(count(page.document, "TEXT"), 2);
    const pugi::xml_node root = page.document->child("VYN");
    EXPECT_STREQ(root.find_child_by_attribute("id", "t1").attribute("value").value(), R"(x"/><EVIL/><T a=")");
    EXPECT_STREQ(root.find_child_by_attribute("id", "t2").text().get(), "A&B <co> from address");
    EXPECT_EQ(page.name, address("/app/p.xml"));
}

// A value is written as the place it fills reads it: code keeps it a quoted text, wherever the code is
// written; plain texts, colours included, take it as it is.
TEST_F(TemplateTest, AValueStaysDataInEveryPlaceThatRunsCode) {
    // One element with {v} somewhere in it, the value put there, and the text expected in that
    // place afterwards.
    struct Case {
        const char* markup;
        const char* value;
        const char* filled;
    };
    // In code a value has to remain one quoted text. Where the markup already has quotes, those
    // inside the value get a backslash, so a');back(' stays a single argument of toast; where it
    // has none, quotes are put around the value. A VAR value starting with an equals sign counts
    // as code too. The TEXT with apostrophes and the colours are plain and take the value
    // unchanged, even onprimary, whose name begins like an event's.
    const Case cases[] = {
        {R"x(<BUTTON><ONCLICK>toast('{v}')</ONCLICK></BUTTON>)x", "a');back('", R"x(toast('a\');back(\''))x"},
        {R"x(<TIMER action="set('x', {v})"/>)x", "1);back(", R"x(set('x', '1);back('))x"},
        {R"x(<CONDITION when="true" call="toast({v})"/>)x", "a.b()", R"x(toast('a.b()'))x"},
        {R"x(<VAR value="='{v}' + 1"/>)x", "a'b", R"x(='a\'b' + 1)x"},
        {R"x(<TEXT value="It's {v}'s"/>)x", "O'Brien", "It's O'Brien's"},
        {R"x(<BOX color="{v}"/>)x", "#ff0000", "#ff0000"},
        {R"x(<THEME onprimary="{v}"/>)x", "#ff0000", "#ff0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const XmlDocument source =
            Xml::tryParse(QStringLiteral("<VYN>") + c.markup + QStringLiteral("</VYN>"));
        const Template made = Template::fromDocument("p", source, Template::Parameters{{"v", c.value}});
        const pugi::xml_node element = made.document->child("VYN").first_child();
        // The filled text: the last attribute's, or the text of the child element an event string is in.
        const pugi::xml_node child = element.first_child();
        // For BUTTON the filled text is inside the child element, and for the others in the last
        // attribute. A new case must put {v} in one of these two places.
        const char* filled =
            child.type() == pugi::node_element ? child.text().get() : element.last_attribute().value();
        EXPECT_STREQ(filled, c.filled);
    }
}

TEST_F(TemplateTest, EachLowerCaseUuidReferenceGetsItsOwnId) {
    const XmlDocument source = Xml::tryParse(
        R"(<VYN><T a="{system.uuid}"/><T a="{system.uuid}"/><T a="{system.uuid}"/><T a="{SYSTEM.uuid}"/></VYN>)");
    const Template made = Template::fromDocument("p", source);
    QStringList ids;
    for (pugi::xml_node t : made.document->child("VYN").children("T"))
        ids << QString::fromUtf8(t.attribute("a").value());
    ASSERT_EQ(ids.size(), 4);
    const QRegularExpression pattern("^\\{auto[0-9a-f]{32}\\}$");
    // The id replaces the name and the braces around it stay. The fourth reference is in upper
    // case and is left alone, so it is checked by itself below.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pattern.match(ids[i]).hasMatch()) << ids[i].toStdString();
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(ids[3], "{SYSTEM.uuid}");
    // A null source gives a Template with a null document, so a failed parse can be passed on
    // without a check.
    EXPECT_EQ(Template::fromDocument("p", nullptr).document, nullptr);
}

TEST_F(TemplateTest, AMissingPageGivesTheErrorPageWithBackOnlyOverAnotherPage) {
    int pages = 1;
    // The variable is captured by reference, so setting pages to 2 further down changes what the
    // next fetch sees.
    Template::setPageCountProvider([&] { return pages; });
    const Template missing = run(Template::fetch(false, address("/app/none.xml")));
    ASSERT_TRUE(missing.document);
    const QString t = text(missing.document);
    EXPECT_EQ(missing.document->document_element().name(), std::string("ERROR"));
    EXPECT_TRUE(t.contains("Page Not Found"));
    EXPECT_TRUE(t.contains(address("/app/none.xml")));
    // With a single page open there is nothing to go back to, so the error page has no button;
    // with two it has exactly one.
    EXPECT_EQ(count(missing.document, "BUTTON"), 0);
    pages = 2;
    EXPECT_EQ(count(run(Template::fetch(false, address("/app/none.xml"))).document, "BUTTON"), 1);

    // An address that would end the character data early still gives a page.
    const Template odd = run(Template::fetch(false, address("/app/x]]>y.xml")));
    ASSERT_TRUE(odd.document);
    EXPECT_EQ(odd.document->document_element().name(), std::string("ERROR"));
}

TEST_F(TemplateTest, ScriptTextThatDoesNotParseGivesTheParsingErrorPage) {
    // Under this name the page text comes from the templ8 parameter and not from a file. Text with
    // unclosed elements gives a page that reports the parsing error, not null, so the caller has
    // something to show.
    const XmlDocument bad = fetchTemplate(".js", true, Template::Parameters{{"templ8", "<VYN><BOX>"}});
    ASSERT_TRUE(bad);
    EXPECT_TRUE(text(bad).contains("Template Parsing Error"));
    EXPECT_TRUE(hasLog("warning", "Template Parsing Error, likely invalid syntax"));
    // The same set of parameters carries the text and the values for it: v is put into the
    // template that templ8 brought.
    const XmlDocument good = fetchTemplate(
        ".js", true, Template::Parameters{{"templ8", R"(<VYN><TEXT value="{v}"/></VYN>)"}, {"v", "1"}});
    EXPECT_TRUE(text(good).contains(R"(value="1")"));
}

TEST_F(TemplateTest, TheLoaderGivesPagesTheirTemplates) {
    serve("/app/p.xml", R"(<VYN><TEXT value="{a}"/></VYN>)");
    RuntimeTemplateLoader loader;
    // The value has angle brackets, so it comes back whole only if it was escaped on the way into
    // the markup.
    const PageTemplate page = run(loader.fetch(address("/app/p.xml"), {{"a", "<1>"}}, false));
    ASSERT_TRUE(page.document);
    EXPECT_STREQ(page.document->child("VYN").child("TEXT").attribute("value").value(), "<1>");
    // Through the loader a missing page is an ERROR document and not null.
    const PageTemplate missing = run(loader.fetch(address("/app/q.xml"), {}, false));
    ASSERT_TRUE(missing.document);
    EXPECT_EQ(missing.document->document_element().name(), std::string("ERROR"));
}

TEST_F(TemplateTest, AMirroredApplicationKeepsItsOwnPagesOnDisk) {
    // Naming an inventory in the configuration is what makes this a mirrored application, which
    // the check after the launch confirms.
    serve("/app/config.xml", R"(<VYN><CONFIG><MIRROR_API value="inventory.xml"/></CONFIG></VYN>)");
    serve("/app/inventory.xml", "<ASSETS/>");
    serve("/app/global.xml", "<VYN/>");
    serve("/app/p.xml", R"(<VYN><TEXT value="kept"/></VYN>)");
    // A second server has another port and so counts as another origin, although both run on this
    // machine.
    vyn::test::HttpServer other;
    other.script("/q.xml", vyn::test::HttpResponse::text("<VYN/>"));
    launch("/app");
    ASSERT_TRUE(ApplicationModel::current()->mirror());
    fetchTemplate(address("/app/p.xml"));
    fetchTemplate(other.url("/q.xml").toString());
    const QString kept = *URI::parse(address("/app/p.xml"))->asFilePath();
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(*URI::parse(other.url("/q.xml").toString())->asFilePath()))
        << "another origin's template is not written to disk";
    // The application's own documents are kept beside its pages, though it read them before it was
    // current.
    EXPECT_EQ(QDir(QFileInfo(kept).absolutePath()).entryList(QDir::Files),
              QStringList({"config.xml", "global.xml", "p.xml"}))
        << "no temporary file is left behind";

    // After a restart with the server gone, the page comes from disk.
    TemplateManager::instance().clearMemory();
    connected = false;
    EXPECT_TRUE(text(fetchTemplate(address("/app/p.xml"))).contains("kept"));
}

} // namespace
