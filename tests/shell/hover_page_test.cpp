// The hover tint of buttons on a page of a served application: it lies on the button under the pointer,
// also when a wheel turn moved the buttons (in a scroller, a list, a grid, a table) under a pointer that
// stayed put, and likewise on the pages of a pager and the names of a breadcrumb's trail.

#include "shell/shell_fixture.h"

#include "event/event.h"
#include "event/event_manager.h"
#include "navigation/navigation_manager.h"
#include "widgets/framework/framework_model.h"
#include "widgets/breadcrumb/breadcrumb_view.h"
#include "widgets/button/button_view.h"
#include "widgets/pager/pager_view.h"

namespace vyn {
namespace {

class HoverPageTest : public ShellTest {
protected:
    /// The button under the window point `at`, or null.
    ButtonView* buttonAt(QPoint at) const {
        for (QWidget* widget = shell->childAt(at); widget; widget = widget->parentWidget())
            if (auto* button = dynamic_cast<ButtonView*>(widget))
                return button;
        return nullptr;
    }
    std::vector<ButtonView*> buttons() const { return test::findViews<ButtonView>(shell->topView()); }
    /// Serves `markup` as the main page of an application and opens it from its tile.
    void openMainPage(const QByteArray& markup, const QString& shown) {
        serve(QStringLiteral("app/main.xml"), markup);
        start();
        ASSERT_NO_FATAL_FAILURE(launchFromTile(server.url(QStringLiteral("/app")).toString()));
        ASSERT_TRUE(waitFor([&] { return showsText(shown); }));
        settle();
    }
    /// Rests the pointer at the window point `at`.
    void restPointer(QPoint at) {
        QTest::mouseMove(shell.get(), at);
        QCoreApplication::processEvents();
    }
};

struct HoverPage {
    const char* name;
    const char* markup;
};

const HoverPage kHoverPages[] = {
    {"buttons in a scroller", R"X(<SCROLLER id="s" height="200" width="300"><COLUMN>
        <BUTTON id="b1" value="One" height="60" onclick="toast('One')"/>
        <BUTTON id="b2" value="Two" height="60" onclick="toast('Two')"/>
        <BUTTON id="b3" value="Three" height="60" onclick="toast('Three')"/>
        <BUTTON id="b4" value="Four" height="60" onclick="toast('Four')"/>
        <BUTTON id="b5" value="Five" height="60" onclick="toast('Five')"/>
        </COLUMN></SCROLLER>)X"},
    {"buttons in list items", R"X(<GET id="rows" url="rows.json" autoexecute="true"/>
        <LIST id="l" data="rows" height="200" width="300"><ITEM id="p" height="60">
        <BUTTON id="b" value="{p.data.name}" height="50" onclick="toast('row')"/></ITEM></LIST>)X"},
    {"buttons in grid items", R"X(<GET id="rows" url="rows.json" autoexecute="true"/>
        <GRID id="g" data="rows" height="200" width="300"><ITEM id="gi" height="60" width="300">
        <BUTTON value="{gi.data.name}" height="50" onclick="toast('item')"/></ITEM></GRID>)X"},
    {"buttons in table rows", R"X(<GET id="rows" url="rows.json" autoexecute="true"/>
        <TABLE id="t" data="rows" height="260" width="300"><TH><TD><TEXT value="Name"/></TD></TH>
        <TR><TD><BUTTON value="{data.name}" height="50" onclick="toast('row')"/></TD></TR></TABLE>)X"},
};

TEST_F(HoverPageTest, AfterAWheelTurnTheButtonUnderThePointerIsTheTintedOne) {
    serve(
        QStringLiteral("app/rows.json"),
        R"X([{"name":"One"},{"name":"Two"},{"name":"Three"},{"name":"Four"},{"name":"Five"},{"name":"Six"}])X");
    bool started = false;
    for (const HoverPage& page : kHoverPages) {
        SCOPED_TRACE(page.name);
        const QString file =
            QString::fromUtf8(page.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".xml");
        serve(QStringLiteral("app/") + file, QByteArray(R"X(<VYN><COLUMN><TEXT value="Page )X") + page.name +
                                                 "\"/>" + page.markup + "</COLUMN></VYN>");
        if (!std::exchange(started, true)) {
            start();
            ASSERT_NO_FATAL_FAILURE(launchFromTile(server.url(QStringLiteral("/app")).toString()));
        }
        System::instance().broadcastEvent(
            std::make_shared<Event>(EventTypes::open, Event::Parameters{{QStringLiteral("url"), file}}));
        ASSERT_TRUE(
            waitFor([&] { return showsText(QStringLiteral("Page ") + QString::fromUtf8(page.name)); }));
        ASSERT_TRUE(waitFor([&] { return buttons().size() >= 3; }));
        settle();

        // The pointer rests on the first button (one measured offstage is not under it).
        std::vector<ButtonView*> shown = buttons();
        ButtonView* first = nullptr;
        for (ButtonView* button : shown)
            if (WidgetView::isPresentTo(*button, shell.get()) &&
                buttonAt(button->mapTo(shell.get(), button->rect().center())) == button &&
                (!first ||
                 button->mapTo(shell.get(), QPoint()).y() < first->mapTo(shell.get(), QPoint()).y()))
                first = button;
        ASSERT_TRUE(first);
        const QPoint pointer = first->mapTo(shell.get(), first->rect().center());
        QTest::mouseMove(shell.get(), pointer);
        QCoreApplication::processEvents();
        ASSERT_TRUE(first->hovered());

        test::turnWheel(shell->childAt(pointer), shell->mapToGlobal(QPointF(pointer)), QPoint(0, -120));
        settle();
        ButtonView* now = buttonAt(pointer);
        ASSERT_TRUE(now);
        ASSERT_NE(now, first) << "the wheel moved the buttons";
        EXPECT_TRUE(now->hovered()) << "the button under the pointer";
        const auto onlyHovered = [&](ButtonView* hovered, const char* where) {
            for (ButtonView* button : buttons())
                EXPECT_EQ(button->hovered(), button == hovered) << where;
        };
        onlyHovered(now, "after the wheel turn");

        // The pointer goes on to the next button, and then off the buttons: no tint stays behind.
        const QPoint next = pointer + QPoint(0, 60);
        QTest::mouseMove(shell.get(), next);
        QCoreApplication::processEvents();
        ASSERT_TRUE(buttonAt(next));
        ASSERT_NE(buttonAt(next), now);
        onlyHovered(buttonAt(next), "on the next button");
        QTest::mouseMove(shell.get(), pointer + QPoint(400, 0));
        QCoreApplication::processEvents();
        onlyHovered(nullptr, "off the buttons");
    }
}

TEST_F(HoverPageTest, AfterAWheelTurnMovedThePagesOfAPagerTheButtonUnderThePointerIsTheTintedOne) {
    ASSERT_NO_FATAL_FAILURE(openMainPage(R"X(<VYN><COLUMN><TEXT value="Pages"/>
        <PAGER id="p" height="100" width="300">
          <PAGE><ROW><BUTTON id="one" value="One" height="60" width="150" onclick="toast('One')"/>
            <BUTTON id="onemore" value="One more" height="60" width="150" onclick="toast('One more')"/></ROW></PAGE>
          <PAGE><ROW><BUTTON id="two" value="Two" height="60" width="150" onclick="toast('Two')"/>
            <BUTTON id="twomore" value="Two more" height="60" width="150" onclick="toast('Two more')"/></ROW></PAGE>
        </PAGER></COLUMN></VYN>)X",
                                         QStringLiteral("Pages")));
    auto* one = viewWith<ButtonView>(QStringLiteral("one"));
    ASSERT_TRUE(one);
    // The pointer rests near the right end of the first page's first button.
    const QPoint pointer = one->mapTo(shell.get(), QPoint(one->width() - 20, one->height() / 2));
    restPointer(pointer);
    ASSERT_TRUE(one->hovered());

    // A sideways turn moves the pages a little: the button beside it comes under the pointer, while the
    // next page, which comes into view, lies off it.
    test::turnWheel(shell->childAt(pointer), shell->mapToGlobal(QPointF(pointer)), QPoint(-120, 0));
    settle();
    ButtonView* now = buttonAt(pointer);
    ASSERT_TRUE(now);
    ASSERT_NE(now, one) << "the wheel moved the pages";
    for (ButtonView* button : buttons())
        EXPECT_EQ(button->hovered(), button == now) << button->model()->id().toStdString();
}

TEST_F(HoverPageTest, AfterAWheelTurnMovedABreadcrumbsTrailTheNameUnderThePointerIsTheUnderlinedOne) {
    ASSERT_NO_FATAL_FAILURE(openMainPage(R"X(<VYN title="The main page of the app"><COLUMN>
        <BREADCRUMB width="120"/><TEXT value="A narrow trail"/></COLUMN></VYN>)X",
                                         QStringLiteral("A narrow trail")));
    BreadcrumbView* crumbs = test::findViews<BreadcrumbView>(shell->topView()).front();
    ASSERT_TRUE(waitFor([&] { return crumbs->trail() && crumbs->trail()->names().size() >= 2; }));
    BreadcrumbTrailView* trail = crumbs->trail();
    const QPoint pointer = trail->mapTo(shell.get(), trail->crumbRect(0).center().toPoint());
    restPointer(pointer);
    ASSERT_EQ(trail->hovered(), 0);

    // The name under the pointer, in the trail's place of the moment.
    const auto nameUnderPointer = [&] {
        const QPointF at = trail->mapFrom(shell.get(), QPointF(pointer));
        for (int i = 0; i < int(trail->names().size()); ++i)
            if (trail->crumbRect(i).contains(at))
                return i;
        return -1;
    };
    // Turn by turn to the trail's end: the underline follows the names under the resting pointer.
    bool moved = false;
    for (int turn = 0; turn < 20; ++turn) {
        const double before = crumbs->controller().offset();
        test::turnWheel(trail, shell->mapToGlobal(QPointF(pointer)), QPoint(0, -120));
        settle();
        if (crumbs->controller().offset() == before)
            break;
        moved = moved || nameUnderPointer() != 0;
        EXPECT_EQ(trail->hovered(), nameUnderPointer()) << "after turn " << turn;
    }
    EXPECT_TRUE(moved) << "the wheel took the first name away from the pointer";
}

TEST_F(HoverPageTest, AButtonShowsTheFocusOnlyWhenTheKeyboardMovedIt) {
    // The toolkit hands the focus on in Tab's order when the focused widget goes (a field hidden, a
    // dialog closed): the button it lands on looked tabbed to, tinted as under the pointer.
    openMainPage(R"X(<VYN><VAR id="shown" value="true"/><COLUMN><TEXT value="Focus"/>
        <INPUT id="field" visible="{shown}"/>
        <BUTTON id="b1" value="One" onclick="toast('One')"/>
        <BUTTON id="b2" value="Two" onclick="toast('Two')"/></COLUMN></VYN>)X",
                 QStringLiteral("Focus"));
    auto* editor = shell->topView()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor->hasFocus(); }));
    FrameworkModel* page = NavigationManager::instance().frameworkOf();
    ASSERT_TRUE(page);
    [](WidgetModel::Ptr held) -> QCoro::Task<> {
        co_await EventManager::execute(held.get(), QStringLiteral("set('shown', 'false')"));
    }(page->shared_from_this());
    ASSERT_TRUE(waitFor([&] { return !editor->isVisible(); }));
    settle();
    const auto showingFocus = [&] {
        ButtonView* showing = nullptr;
        for (ButtonView* button : buttons())
            if (button->showsFocus())
                showing = button;
        return showing;
    };
    EXPECT_EQ(showingFocus(), nullptr) << "the focus was handed on, not moved by the keyboard";

    // Tab moves it from button to button, and the button that has it shows it.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ButtonView* showing = showingFocus();
        ASSERT_TRUE(showing) << "after Tab " << press;
        EXPECT_TRUE(showing->hasFocus());
    }
}

} // namespace
} // namespace vyn
