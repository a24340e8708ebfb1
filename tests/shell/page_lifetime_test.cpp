// Pages of a served application opened and left again through the whole program: whatever a page holds,
// leaving it takes its views down while the page's model is still there, and the program goes on.

#include "shell/shell_fixture.h"

#include "navigation/navigation_manager.h"
#include "support/view_host.h"
#include "widgets/button/button_view.h"

namespace vyn {
namespace {

class PageLifetimeTest : public ShellTest {
protected:
    /// Connects the served application and opens its home page, which has a button per page to open.
    void openServedApp() {
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
        home = NavigationManager::instance().pages().size();
    }

    /// Presses the home page's button `id` and waits for the page it opens to show `shown`.
    void openFromHome(const QString& id, const QString& shown) {
        ButtonView* button = viewWith<ButtonView>(id);
        ASSERT_TRUE(button) << id.toStdString();
        // A button ignores a second press within 300 ms.
        clock.advance(400);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        ASSERT_TRUE(waitFor([&] { return showsText(shown); })) << id.toStdString();
        settle();
        // What a user sees: the page is painted.
        shell->grab();
    }

    /// Leaves the top page with `key` and waits for the home page to show again.
    void leaveWith(Qt::Key key) {
        QTest::keyClick(shell.get(), key);
        ASSERT_TRUE(waitFor([this] { return NavigationManager::instance().pages().size() == home; }));
        ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Home")); }));
        settle();
        shell->grab();
    }

    size_t home = 0;
};

TEST_F(PageLifetimeTest, PagesWithViewsThatListenToThePageAreLeftAndOpenedAgain) {
    struct Case {
        const char* name;
        const char* markup;
    };
    const Case cases[] = {
        {"table", R"X(<TABLE id="t" data="rows" height="200">
            <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"},
        {"list", R"X(<LIST id="l" data="rows" height="200"><ITEM id="i" height="30">
            <TEXT value="{i.data.name}"/></ITEM></LIST>)X"},
        {"grid", R"X(<GRID id="g" data="rows" height="200"><ITEM id="i" width="90" height="40">
            <TEXT value="{i.data.name}"/></ITEM></GRID>)X"},
        {"menu", R"X(<MENU id="m" height="200"><ITEM title="Tile"/></MENU>)X"},
        {"scroller", R"X(<SCROLLER id="s" height="200"><TEXT value="Scrolled"/></SCROLLER>)X"},
        {"tree", R"X(<TREEVIEW id="tr" height="120"><NODE id="n" label="Node"/></TREEVIEW>)X"},
        {"tabs", R"X(<TABVIEW id="tv" height="200"/>)X"},
        {"tooltip",
         R"X(<BOX><TEXT value="a"/><TOOLTIP openMethod="tap"><TEXT value="tip"/></TOOLTIP></BOX>)X"},
    };
    serve(QStringLiteral("app/rows.json"), R"X([{"name":"Ada"},{"name":"Bo"}])X");
    QByteArray buttons;
    for (const Case& c : cases) {
        buttons +=
            QStringLiteral(R"X(<BUTTON id="%1" value="%1" onclick="open('%1.xml')"/>)X").arg(c.name).toUtf8();
        serve(QStringLiteral("app/%1.xml").arg(c.name),
              QByteArray(R"X(<VYN><GET id="rows" url="rows.json" autoexecute="true"/><COLUMN>
                  <TEXT value="Page )X") +
                  c.name + "\"/>" + c.markup + "</COLUMN></VYN>");
    }
    serve(QStringLiteral("app/main.xml"),
          "<VYN><TEXT value=\"Home\"/><COLUMN>" + buttons + "</COLUMN></VYN>");
    openServedApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = QStringLiteral("Page ") + QString::fromLatin1(c.name);
        openFromHome(QString::fromLatin1(c.name), shown);
        leaveWith(Qt::Key_Escape);
        openFromHome(QString::fromLatin1(c.name), shown);
        leaveWith(Qt::Key_Back);
    }
}

} // namespace
} // namespace vyn
