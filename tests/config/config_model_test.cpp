/*
 * Checks how a configuration document becomes settings and parameters, and how it is fetched for
 * an application's address. The text tests parse small documents with fromText and need no server.
 * The fetch test runs on AppTest's server and its connected flag, and its steps build on each
 * other: a fetch while online leaves the memory copy that answers once the flag is off. The last
 * test guards the order of settings when there are many of them.
 */
#include "application/app_fixture.h"
#include "config/config_model.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

// One document and the setting read from it; nullopt means that the setting is not there, which is
// not the same as an empty text.
struct SettingCase {
    const char* name;
    const char* xml;
    const char* key;
    std::optional<QString> expected;
};

class ConfigSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ConfigSettingTest, ReadsTheSettingAsWritten) {
    const SettingCase& c = GetParam();
    const ConfigModel::Ptr config = ConfigModel::fromText(QString::fromUtf8(c.xml));
    // fromText gives null for a text it cannot parse, so the model is checked before it is used.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->setting(QString::fromUtf8(c.key)), c.expected);
}

// A value may stand in the attribute, in a value child or in the element's text. An empty
// attribute gives way to the text, which is trimmed: " start.xml " reads as "start.xml"; with no
// text either, the setting is absent. CONFIG is found in lower case too, but a setting's own name
// must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Settings, ConfigSettingTest,
    ::testing::Values(
        SettingCase{"Attribute", R"(<VYN><CONFIG><HOME_PAGE value="start.xml"/></CONFIG></VYN>)", "HOME_PAGE",
                    QString("start.xml")},
        SettingCase{"UpperAttribute", R"(<VYN><CONFIG><HOME_PAGE VALUE="start.xml"/></CONFIG></VYN>)",
                    "HOME_PAGE", QString("start.xml")},
        SettingCase{"Text", R"(<VYN><CONFIG><HOME_PAGE>start.xml</HOME_PAGE></CONFIG></VYN>)", "HOME_PAGE",
                    QString("start.xml")},
        SettingCase{"ValueChild",
                    R"(<VYN><CONFIG><HOME_PAGE><value>start.xml</value></HOME_PAGE></CONFIG></VYN>)",
                    "HOME_PAGE", QString("start.xml")},
        SettingCase{"LowerCaseConfig", R"(<VYN><config><REFRESH value="true"/></config></VYN>)", "REFRESH",
                    QString("true")},
        SettingCase{"NamesMatchExactly", R"(<VYN><CONFIG><home_page value="x.xml"/></CONFIG></VYN>)",
                    "HOME_PAGE", std::nullopt},
        SettingCase{"LaterReplacesEarlier",
                    R"(<VYN><CONFIG><FONT value="A"/><FONT value="B"/></CONFIG></VYN>)", "FONT",
                    QString("B")},
        SettingCase{"AnyOtherName", R"(<VYN><CONFIG><MY_FLAG value="on"/></CONFIG></VYN>)", "MY_FLAG",
                    QString("on")},
        SettingCase{"ParameterInsideConfigIsNoSetting",
                    R"(<VYN><CONFIG><PARAMETER key="a" value="1"/></CONFIG></VYN>)", "PARAMETER",
                    std::nullopt},
        SettingCase{"NoConfig", R"(<VYN><HOME_PAGE value="x.xml"/></VYN>)", "HOME_PAGE", std::nullopt},
        SettingCase{"EmptyAttributeWithoutText", R"(<VYN><CONFIG><HOME_PAGE value=""/></CONFIG></VYN>)",
                    "HOME_PAGE", std::nullopt},
        SettingCase{"NeitherAttributeNorText", R"(<VYN><CONFIG><HOME_PAGE/></CONFIG></VYN>)", "HOME_PAGE",
                    std::nullopt},
        SettingCase{"EmptyAttributeBesideText",
                    R"(<VYN><CONFIG><HOME_PAGE value=""> start.xml </HOME_PAGE></CONFIG></VYN>)", "HOME_PAGE",
                    QString("start.xml")}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameters follow other rules than settings: the element's name is accepted in lower case, and a
// key without a value is kept as an empty text. An entry without a key is dropped, and so is one
// inside CONFIG.
TEST(ConfigModelTest, ParametersComeFromTheRootOnlyWithAConfig) {
    const auto config = ConfigModel::fromText(R"(<VYN><CONFIG/>
        <parameter key="lower" value="1"/>
        <PARAMETER key="upper">from text</PARAMETER>
        <PARAMETER key="empty"/>
        <PARAMETER value="no key"/>
        <CONFIG><PARAMETER key="inside" value="x"/></CONFIG>
    </VYN>)");
    ASSERT_TRUE(config);
    const ConfigModel::Entries expected{
        {"lower", QString("1")}, {"upper", QString("from text")}, {"empty", QString("")}};
    EXPECT_EQ(config->parameters(), expected);

    // The document is still accepted without a CONFIG element, but its parameters are not taken.
    const auto without = ConfigModel::fromText(R"(<VYN><PARAMETER key="a" value="1"/></VYN>)");
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->parameters().isEmpty());
}

TEST(ConfigModelTest, KeepsTheDocumentTextAndRefusesNoDocument) {
    const auto config = ConfigModel::fromText(R"(<VYN><CONFIG><FONT value="Roboto"/></CONFIG></VYN>)");
    ASSERT_TRUE(config);
    // The text is compared up to the closing quote, leaving the spacing before "/>" to the XML
    // writer.
    EXPECT_TRUE(config->xml().contains("<FONT value=\"Roboto\""));
    // An unclosed document and a null node both give no model, rather than an empty one.
    EXPECT_FALSE(ConfigModel::fromText("<VYN><CONFIG>"));
    EXPECT_FALSE(ConfigModel::fromXml(pugi::xml_node()));
}

class ConfigFetchTest : public vyn::test::AppTest {};

TEST_F(ConfigFetchTest, FetchesConfigBesideTheAddressFromTheServerFirst) {
    serve("/app/config.xml", R"(<VYN><CONFIG><HOME_PAGE value="one.xml"/></CONFIG></VYN>)");
    // The address names a page, and the configuration is taken from the page's folder. The later
    // "/app" names the folder itself and leads to the same /app/config.xml, as the hit count
    // shows.
    auto first = run(ConfigModel::fromUrl(address("/app/main.xml")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->setting("HOME_PAGE"), QString("one.xml"));

    // Read again with refresh: a changed document on the server wins over the memory copy.
    serve("/app/config.xml", R"(<VYN><CONFIG><HOME_PAGE value="two.xml"/></CONFIG></VYN>)");
    auto second = run(ConfigModel::fromUrl(address("/app")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->setting("HOME_PAGE"), QString("two.xml"));
    // Two reads, two requests: the second did not stop at the copy in memory.
    EXPECT_EQ(hits("/app/config.xml"), 2);

    // Offline, the memory copy answers.
    connected = false;
    // The provider installed by AppTest reads the connected flag when it is asked, so changing the
    // member is enough. The hit count stays at 2 below.
    auto offline = run(ConfigModel::fromUrl(address("/app")));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->setting("HOME_PAGE"), QString("two.xml"));
    EXPECT_EQ(hits("/app/config.xml"), 2);

    // Still offline here: an address with no copy in memory and a blank address both end in no
    // model.
    EXPECT_FALSE(run(ConfigModel::fromUrl(address("/none"))));
    EXPECT_FALSE(run(ConfigModel::fromUrl("   ")));
}

} // namespace

// A configuration comes from the application's server and every launch reads it on the window's thread:
// its settings are found through their positions (one pass over the settings read so far per setting
// once held the window for seconds at 10,000 settings; BM_ConfigOfManySettings times it). A setting
// given again keeps its first place and takes the last value.
TEST(ConfigModelTest, ManySettingsKeepTheirOrderAndTheLastValueOfOneGivenTwice) {
    QString xml = QStringLiteral("<VYN><CONFIG>");
    // Both %1 places take the same number, so the setting K7 has the value "7".
    for (int i = 0; i < 10'000; ++i)
        xml += QStringLiteral("<K%1 value=\"%1\"/>").arg(i);
    xml += QStringLiteral("<K0 value=\"last\"/></CONFIG></VYN>");
    const auto config = ConfigModel::fromText(xml);
    ASSERT_TRUE(config);
    // 10,001 elements give 10,000 settings, because the second K0 replaces the first one's value.
    EXPECT_EQ(config->settings().size(), 10'000);
    EXPECT_EQ(config->settings().first(), qMakePair(QString("K0"), std::optional<QString>("last")));
    // K1 still follows K0, so the repeated setting was changed in place and not moved to the end.
    EXPECT_EQ(config->settings().at(1), qMakePair(QString("K1"), std::optional<QString>("1")));
    EXPECT_EQ(config->setting("K0"), QString("last"));
    EXPECT_EQ(config->setting("K9999"), QString("9999"));
}
