// Local sources and transforms on pages of a served application, driven through the whole program:
// what the user stashes, writes and filters shows in the lists and texts bound to those sources.

#include "shell/shell_fixture.h"

#include "store/records.h"
#include "widgets/button/button_view.h"

namespace vyn {
namespace {

class DataPageTest : public ShellTest {
protected:
    /// Connects the served application and opens its home page.
    void openServedApp() {
        if (!shell)
            start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        settle();
    }

    void press(const QString& id) {
        // Presses closer together than a double click would be one press.
        clock.advance(400);
        ButtonView* view = nullptr;
        ASSERT_TRUE(waitFor([&] { return (view = viewWith<ButtonView>(id)) != nullptr; }));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
};

TEST_F(DataPageTest, AStashSourceListsWhatTheApplicationStashed) {
    const QByteArray stashList = R"X(<STASH id="st" autoexecute="true"/>
        <LIST id="l" data="st" height="120"><ITEM id="i" height="30"><TEXT value="{i.data.key}={i.data.value}"/></ITEM></LIST>)X";
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">)X" + stashList + R"X(
        <BUTTON id="keep" value="Keep" onclick="stash('colour', 'blue');st.start()"/>
        <BUTTON id="more" value="More" onclick="open('more.xml')"/></VYN>)X");
    serve(QStringLiteral("app/more.xml"), R"X(<VYN id="more"><TEXT value="More"/>)X" + stashList + "</VYN>");
    openServedApp();
    press(QStringLiteral("keep"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("colour=blue")); }));

    // Another page's stash source, started with the page, reads the same stash.
    press(QStringLiteral("more"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("More")); }));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("colour=blue")); }));
}

TEST_F(DataPageTest, AnApplicationWideStashSourceReadsTheStashWhenTheApplicationLaunches) {
    serve(QStringLiteral("app/global.xml"), R"X(<VYN><STASH id="kept"/></VYN>)X");
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><TEXT value="kept {GLOBAL.kept.data.key}={GLOBAL.kept.data.value}"/></VYN>)X");
    // What an earlier run stashed: the store is open once the program has started.
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    ASSERT_TRUE(Stash(address, {{QStringLiteral("colour"), Value(QStringLiteral("green"))}}).upsert());
    openServedApp();
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("kept colour=green")); }));
}

} // namespace
} // namespace vyn
