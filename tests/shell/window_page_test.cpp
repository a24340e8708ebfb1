// In-page windows of a served application's page while the program's window changes its size: a window
// is never larger than the program's window, and a maximized one keeps its header buttons in reach.

#include "shell/shell_fixture.h"

#include "widgets/modal/modal_view.h"

namespace vyn {
namespace {

using Button = ModalView::Button;

class WindowPageTest : public ShellTest {
protected:
    ModalView* windowView() const {
        const std::vector<ModalView*> views = test::findViews<ModalView>(shell->topView());
        return views.empty() ? nullptr : views.front();
    }
    /// Where a header button of the window lies in the program's window.
    QPoint buttonAt(Button button) const {
        ModalView* view = windowView();
        return view->mapTo(shell.get(), view->buttonRect(button).center().toPoint());
    }
    /// Clicks the program's window at `at` where the pointer finds the widget there.
    void clickAt(QPoint at) {
        QWidget* target = shell->childAt(at);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(shell.get(), at));
    }
};

struct ShrunkWindow {
    const char* name;
    /// The button that opens the window.
    const char* opener;
    /// Maximized by its button before the program's window shrinks.
    bool maximize;
};

const ShrunkWindow kShrunkWindows[] = {
    {"a window wider and higher than the shrunk program", "openlarge", false},
    {"a maximized window", "opensmall", true},
};

TEST_F(WindowPageTest, AWindowFitsTheProgramsWindowAfterItShrinks) {
    serve(QStringLiteral("app/main.xml"), R"X(<VYN><COLUMN><TEXT value="Windows"/>
        <BUTTON id="openlarge" value="Open large" onclick="large.open()"/>
        <BUTTON id="opensmall" value="Open small" onclick="small.open()"/></COLUMN>
        <MODAL id="large" modal="false" width="800" height="500"><TEXT value="In the window"/></MODAL>
        <MODAL id="small" modal="false" width="300" height="200"><TEXT value="In the window"/></MODAL></VYN>)X");
    start();
    ASSERT_NO_FATAL_FAILURE(launchFromTile(server.url(QStringLiteral("/app")).toString()));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("Windows")); }));
    for (const ShrunkWindow& c : kShrunkWindows) {
        SCOPED_TRACE(c.name);
        shell->resize(1000, 700);
        settle();
        auto* open = viewWith<WidgetView>(QString::fromUtf8(c.opener));
        ASSERT_TRUE(open);
        ASSERT_NO_FATAL_FAILURE(clickAt(open->mapTo(shell.get(), open->rect().center())));
        ASSERT_TRUE(
            waitFor([&] { return windowView() && windowView()->shown() == ModalView::Shown::frame; }));
        if (c.maximize) {
            ASSERT_NO_FATAL_FAILURE(clickAt(buttonAt(Button::maximize)));
            settle();
            ASSERT_TRUE(windowView()->windowGeometry().maximized());
        }

        shell->resize(600, 400);
        settle();
        const QRect frame(windowView()->mapTo(shell.get(), QPoint()), windowView()->size());
        EXPECT_LE(frame.width(), 600 - 30) << "no wider than the program's window less the allowance";
        EXPECT_LE(frame.height(), 400);
        if (c.maximize) {
            // At the top left corner, its close button is in reach and closes it.
            ASSERT_TRUE(shell->rect().contains(buttonAt(Button::close)));
            ASSERT_NO_FATAL_FAILURE(clickAt(buttonAt(Button::close)));
        } else {
            QTest::keyClick(shell.get(), Qt::Key_Escape);
        }
        ASSERT_TRUE(waitFor([&] { return !windowView(); }));
    }
}

} // namespace
} // namespace vyn
