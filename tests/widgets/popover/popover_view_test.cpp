// The popover on a real page: its entries written as items or made from data rows, the menu it opens
// and the event strings its entries run, and what it draws when it has no entries or is disabled.

#include "support/page_window.h"

#include "widgets/popover/item/popover_item_model.h"
#include "widgets/popover/popover_model.h"
#include "widgets/popover/popover_view.h"

#include "observable/icon.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace vyn::test {
namespace {

// Shows small XML pages in a window and checks the widget with the id "p" from outside, by
// clicking it, reading its menu, triggering entries and sampling pixels. A test calls showPage
// first, because the helpers find view and model by that id, then openMenu, and then choose, which
// acts on the menu openMenu left open. The entries' event strings write to "seen", so its value
// tells which one ran last.
class PopoverTest : public PageWindowTest {
protected:
    PopoverView* popoverView() { return dynamic_cast<PopoverView*>(viewOf(QStringLiteral("p"))); }
    PopoverModel* popover() { return dynamic_cast<PopoverModel*>(find(QStringLiteral("p"))); }

    /// Taps the button and answers the labels of the menu that opens, as the menu shows them.
    QStringList openMenu() {
        click(rectOf(QStringLiteral("p")).center());
        frame();
        // With no view or no menu the list stays empty, so an empty answer means that nothing
        // opened.
        QMenu* menu = popoverView() ? popoverView()->menu() : nullptr;
        // An action's iconText defaults to its text with the mnemonic marks resolved, "&&"
        // becoming "&", so the labels compare as a user reads them.
        QStringList labels;
        if (menu)
            for (QAction* action : menu->actions())
                labels << action->iconText();
        return labels;
    }
    // `index` counts from 0 in menu order and must lie within the open menu's actions.
    void choose(int index) {
        // Triggering an action may delete the menu. The QPointer then turns null and the close
        // below is skipped.
        QPointer<QMenu> menu = popoverView()->menu();
        ASSERT_TRUE(menu);
        menu->actions().at(index)->trigger();
        if (menu)
            menu->close();
        frame();
    }
};

TEST_F(PopoverTest, WrittenItemsAreTheEntriesAndAChoiceRunsItsEventString) {
    showPage(
        QStringLiteral(R"x(<VYN><POPOVER id="p" label="More"><ITEM label="One" onclick="set('seen', 'one')"/>
        <ITEM label="Two"/><POPOVERITEM label="Three" onclick="set('seen', 'three')"/>
        <ITEM label="Fish &amp; Chips &amp;&amp; more"/></POPOVER></VYN>)x"));
    ASSERT_TRUE(popoverView());
    EXPECT_EQ(rectOf(QStringLiteral("p")).height(), 50);
    EXPECT_EQ(popoverView()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(openMenu(), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                                       QStringLiteral("Fish & Chips && more")}));
    choose(0);
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("one"));
    openMenu();
    choose(1);
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("one"))
        << "an entry without onclick only closes";
    openMenu();
    choose(2);
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("three"));
}

TEST_F(PopoverTest, WithDataTheFirstItemIsTheTemplateOfOneEntryPerRow) {
    showPage(
        QStringLiteral(R"x(<VYN><DATA id="rows" value='[{"name":"Alpha"},{"name":"Beta"},{"name":"Gamma"}]'/>
        <POPOVER id="p" data="rows"><ITEM label="{data.name}" onclick="set('seen', '{data.name}')"/>
        <ITEM label="Static"/><ITEM label="Other"/></POPOVER></VYN>)x"));
    ASSERT_TRUE(popover());
    EXPECT_FALSE(popover()->prototype().isNull());
    EXPECT_EQ(openMenu(),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}))
        << "each delivery replaces the written entries";
    choose(1);
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("Beta"));
    // A new delivery replaces them all.
    Data more(Value::list({Value(QStringLiteral("row"))}));
    // One row handed straight to the model stands for a new delivery. One entry must remain, not
    // the three old ones plus one.
    result(popover()->onDataSourceSuccess(nullptr, more));
    frame();
    EXPECT_EQ(popoverView()->entryLabels().size(), 1);
}

TEST_F(PopoverTest, APopoverWithoutEntriesDrawsNothingAndADisabledOneOpensNothing) {
    showPage(QStringLiteral(R"(<VYN><COLUMN><POPOVER id="p"/><BOX id="after" height="10"/></COLUMN></VYN>)"));
    EXPECT_TRUE(rectOf(QStringLiteral("p")).isEmpty());
    EXPECT_EQ(rectOf(QStringLiteral("after")).top(), 0) << "it takes no room";

    showPage(QStringLiteral(
        R"(<VYN><POPOVER id="p" enabled="false" color="#000000"><ITEM label="One"/></POPOVER></VYN>)"));
    EXPECT_TRUE(openMenu().isEmpty());
    // The icon ("more_vert" without one) is drawn at half opacity.
    for (int i = 0; i < 100 && IconTable::state() != IconTable::State::Loaded; ++i)
        frame();
    // The icon can be measured only once the table has loaded, which takes a varying number of
    // frames, at most 100 here.
    ASSERT_EQ(IconTable::state(), IconTable::State::Loaded);
    const QImage image = shot();
    const QRect button = rectOf(QStringLiteral("p"));
    // Keeps the lowest lightness found. Black at half opacity over white gives about 127, full
    // black would fall below 60, and a bare light background would stay above 200.
    int darkest = 255;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    EXPECT_GT(darkest, 60);
    EXPECT_LT(darkest, 200);
}

} // namespace
} // namespace vyn::test
