// The split view as a user sees it: the panes' widths by the ratio, the divider between them, the
// panes that stand in for missing or unfit children, and a drag of the divider.

#include "widgets/modal/panel_fixture.h"

#include "widgets/splitview/split_model.h"
#include "widgets/splitview/split_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

namespace vyn::test {
namespace {

class SplitViewTest : public PanelTest {
protected:
    SplitView* showSplit(const QString& split, QSize size = QSize(1000, 400)) {
        showPage(QStringLiteral("<VYN>%1</VYN>").arg(split), size);
        // Views declare no meta-object of their own: they are told apart by their type.
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<SplitView*>(widget))
                return view;
        return nullptr;
    }
    QRect paneRect(SplitView* view, int pane) {
        WidgetView* shown = viewOf(view->panes().at(size_t(pane)).get());
        return shown ? shown->geometry() : QRect();
    }
};

TEST_F(SplitViewTest, TwoPanesSideBySideShareTheRestByTheRatio) {
    SplitView* view = showSplit(QStringLiteral(
        R"(<SPLITVIEW id="s" dividerwidth="8" dividercolor="#FF0000"><VIEW id="a" color="#0000FF"/><VIEW id="b" color="#00FF00"/></SPLITVIEW>)"));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->panes().size(), 2u);
    EXPECT_EQ(view->panes()[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(view->panes()[0]->flex(), 250);
    EXPECT_EQ(view->panes()[1]->flex(), 750);
    // 992 pixels beside the divider, shared 250 to 750.
    WidgetView* divider = view->divider();
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->geometry(), QRect(248, 0, 8, 400));
    const QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(100, 200), QColor(Qt::blue), 10));
    EXPECT_TRUE(near(image.pixelColor(252, 300), QColor(Qt::red), 10));
    EXPECT_TRUE(near(image.pixelColor(600, 200), QColor(Qt::green), 10));
}

TEST_F(SplitViewTest, DraggingTheDividerWritesTheRatio) {
    SplitView* view =
        showSplit(QStringLiteral(R"(<SPLITVIEW id="s" dividerwidth="6"><VIEW/><VIEW/></SPLITVIEW>)"));
    ASSERT_TRUE(view && view->divider());
    auto* split = dynamic_cast<SplitModel*>(model(QStringLiteral("s")));
    const QPoint start = view->divider()->geometry().center();
    press(start);
    moveTo(start + QPoint(20, 0));
    moveTo(start + QPoint(50, 0));
    release(start + QPoint(50, 0));
    frame();
    EXPECT_DOUBLE_EQ(split->ratio(), 0.3);
    EXPECT_EQ(view->panes()[0]->flex(), 300);
    // 994 pixels beside the divider, 300 of 1000 of them before it.
    EXPECT_EQ(view->divider()->geometry().left(), 298);
}

TEST_F(SplitViewTest, StackedPanesAndPanesThatStandIn) {
    registerTextElements();
    registerTextViews();
    SplitView* view = showSplit(QStringLiteral(
        R"(<SPLITVIEW direction="vertical" ratio="0.5" dividerwidth="10"><TEXT value="never drawn"/><VIEW/></SPLITVIEW>)"));
    ASSERT_TRUE(view);
    // The text is no pane: the only box is the first pane and an empty box stands in for the second.
    ASSERT_EQ(view->panes().size(), 2u);
    EXPECT_TRUE(view->panes()[0]->id() != view->panes()[1]->id());
    EXPECT_EQ(view->divider()->geometry(), QRect(0, 195, 1000, 10));
    for (QWidget* widget : m_window->findChildren<QWidget*>())
        EXPECT_FALSE(dynamic_cast<TextView*>(widget));
    // The divider of a split without boxes still moves.
    const QPoint start = view->divider()->geometry().center();
    press(start);
    moveTo(start + QPoint(0, 40));
    release(start + QPoint(0, 40));
    frame();
    EXPECT_DOUBLE_EQ(dynamic_cast<SplitModel*>(view->model())->ratio(), 0.6);
}

struct SplitShareCase {
    const char* what;
    const char* panes;
    const char* ratio;
    int dividerLeft;
};

TEST_F(SplitViewTest, PanesFillTheirSharesWhateverTheyHoldAndTheRatioIsKeptWithinTheEnds) {
    registerTextElements();
    registerTextViews();
    // 1000 wide, a divider of 8: 992 to share.
    const SplitShareCase cases[] = {
        {"columns of little text",
         R"(<COLUMN color="#0000FF"><TEXT value="a"/></COLUMN><COLUMN color="#00FF00"><TEXT value="b"/></COLUMN>)",
         "0.5", 496},
        {"a ratio above 1 is 1", R"(<VIEW color="#0000FF"/><VIEW color="#00FF00"/>)", "1.5", 992},
        {"a ratio below 0 is 0", R"(<VIEW color="#0000FF"/><VIEW color="#00FF00"/>)", "-0.5", 0},
    };
    for (const SplitShareCase& c : cases) {
        SplitView* view = showSplit(
            QStringLiteral(
                R"(<SPLITVIEW id="s" dividerwidth="8" ratio="%1" dividercolor="#FF0000">%2</SPLITVIEW>)")
                .arg(QLatin1String(c.ratio), QLatin1String(c.panes)));
        ASSERT_TRUE(view && view->divider()) << c.what;
        EXPECT_EQ(view->divider()->geometry(), QRect(c.dividerLeft, 0, 8, 400)) << c.what;
        EXPECT_EQ(paneRect(view, 0).width(), c.dividerLeft) << c.what;
        EXPECT_EQ(paneRect(view, 1).width(), 992 - c.dividerLeft) << c.what;
        const QImage image = shot();
        EXPECT_TRUE(near(image.pixelColor(c.dividerLeft + 4, 200), QColor(Qt::red), 10)) << c.what;
        if (c.dividerLeft > 0)
            EXPECT_TRUE(near(image.pixelColor(c.dividerLeft / 2, 300), QColor(Qt::blue), 10)) << c.what;
        if (c.dividerLeft < 992)
            EXPECT_TRUE(near(image.pixelColor((c.dividerLeft + 1000) / 2 + 4, 300), QColor(Qt::green), 10))
                << c.what;
    }
    // A split of its own width holds to it.
    SplitView* sized = showSplit(QStringLiteral(
        R"(<SPLITVIEW id="s" width="600" dividerwidth="8" ratio="0.25"><COLUMN><TEXT value="a"/></COLUMN><COLUMN/></SPLITVIEW>)"));
    ASSERT_TRUE(sized && sized->divider());
    EXPECT_EQ(sized->divider()->geometry().left(), 148);
    EXPECT_EQ(paneRect(sized, 1).right(), 599);
}

} // namespace
} // namespace vyn::test
