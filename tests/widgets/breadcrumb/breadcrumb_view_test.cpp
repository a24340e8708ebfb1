// The breadcrumb's trail: the short name of each page of the stack, and how far a tap on a name goes
// back (the top page's name reloads it).

#include "navigation/navigation_fixture.h"
#include "template/runtime_template_loader.h"
#include "widgets/breadcrumb/breadcrumb_view.h"
#include "widgets/framework/template_loader.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <QTest>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

struct NameCase {
    const char* name;
    const char* url;
    std::optional<QString> title;
    const char* expected;
};

class CrumbNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CrumbNameTest, TheTitleOrTheLastSegmentBeforeXml) {
    const NameCase& c = GetParam();
    PageConfiguration configuration;
    configuration.url = QString::fromUtf8(c.url);
    configuration.title = c.title;
    EXPECT_EQ(BreadcrumbView::crumbName(configuration), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, CrumbNameTest,
    ::testing::Values(NameCase{"Main", "main.xml", std::nullopt, "main"},
                      NameCase{"QueryAfterXml", "/shop/Orders.xml?id=3", std::nullopt, "orders"},
                      NameCase{"NoXmlKeepsTheQuery", "/shop/list?id=3", std::nullopt, "list?id=3"},
                      NameCase{"TitleWins", "/shop/orders.xml", QStringLiteral("Main Menu"), "main menu"},
                      NameCase{"Empty", "", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class BreadcrumbTapTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        TemplateLoader::setInstance(&loader);
        for (const char* page : {"main", "p1", "p2"})
            serve(QString("/app/%1.xml").arg(page), QString(R"(<VYN id="%1"/>)").arg(page).toUtf8());
        serve("/app/config.xml", "<VYN><CONFIG/></VYN>");
        app = launchApp("/app");
        run(nav().setNewRoutePath({"/"}));
        run(nav().setNewRoutePath({"main.xml"}, "store"));
        open("p1.xml");
        open("p2.xml");
    }
    void TearDown() override {
        TemplateLoader::setInstance(nullptr);
        NavigationTest::TearDown();
    }

    /// Taps the name at `index` of a trail made from the stack as it is now.
    void tapName(int index) {
        QStringList names;
        for (const auto& page : nav().pages())
            names << BreadcrumbView::crumbName(page->configuration);
        BreadcrumbTrailView trail;
        trail.setTrail(names, Qt::black);
        trail.resize(1000, 25);
        QTest::mouseClick(&trail, Qt::LeftButton, Qt::NoModifier, trail.crumbRect(index).center().toPoint());
    }

    RuntimeTemplateLoader loader;
    ApplicationModel::Ptr app;
};

TEST_F(BreadcrumbTapTest, ANameGoesBackToItsPageAndTheTopNameReloads) {
    ASSERT_EQ(nav().pages().size(), 4u) << "the launcher, main, p1 and p2";
    // The top page's name reloads it: nothing is removed.
    tapName(3);
    EXPECT_EQ(nav().pages().size(), 4u);
    // The second name removes the two pages above it.
    tapName(1);
    EXPECT_EQ(nav().pages().size(), 2u);
    EXPECT_EQ(BreadcrumbView::crumbName(nav().pages().back()->configuration), QStringLiteral("main"));
    // The first name would go back past the bottom page, which is never removed.
    tapName(0);
    EXPECT_EQ(nav().pages().size(), 1u);
}

} // namespace
} // namespace vyn::test
