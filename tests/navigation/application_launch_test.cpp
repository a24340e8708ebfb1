/*
 * Launches an application whose global.xml declares two data sources, one with autoexecute off,
 * and checks by the server's request counts that initializing fetches neither and launching
 * fetches just the other.
 */
#include "datasources/datasource/data_source_elements.h"
#include "navigation/navigation_fixture.h"
#include "widgets/widget/data_source_model_interface.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

class ApplicationLaunchTest : public vyn::test::NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        registerDataSourceElements();
        serve("/app/config.xml", "<VYN><CONFIG/></VYN>");
        serve("/app/global.xml", R"(<VYN><GET id="auto" url="auto.json"/>)"
                                 R"(<GET id="manual" url="manual.json" autoexecute="false"/></VYN>)");
        serve("/app/auto.json", "[]");
        serve("/app/manual.json", "[]");
    }
};

TEST_F(ApplicationLaunchTest, LaunchingStartsOnlyTheSourcesThatExecuteOnTheirOwn) {
    auto app = ApplicationModel::create(system.get(), address("/app"));
    run(app->initialized());
    ASSERT_EQ(app->datasources().size(), 2u);
    EXPECT_EQ(hits("/app/auto.json"), 0) << "nothing runs before the launch";
    ApplicationModel::launchApplication(app, nullptr, false);
    ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 1));
    EXPECT_EQ(hits("/app/auto.json"), 1);
    EXPECT_EQ(hits("/app/manual.json"), 0);
    // The manual source must be initialized as well: autoexecute="false" holds back its request,
    // not its set-up.
    for (const auto& source : app->datasources())
        EXPECT_TRUE(dynamic_cast<IDataSourceModel*>(source.get())->initialized());
    // Launching null leaves no current application, so this one does not stay current after the
    // test.
    ApplicationModel::launchApplication(nullptr, nullptr, false);
    EXPECT_FALSE(ApplicationModel::current());
}

} // namespace
