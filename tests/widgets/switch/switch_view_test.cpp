// The switch: what it starts as, flipping it with the mouse and the keyboard, the locked switch, and its
// caption and width.

#include "widgets/input/field_view_fixture.h"

#include "views/view_theme.h"
#include "widgets/switch/switch_model.h"
#include "widgets/switch/switch_view.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace vyn::test {
namespace {

// Each test shows one switch through showSwitch, acts on the widget, then checks the model behind
// it and the pixels of the window. The helpers dereference trackRect(), so the switch has to be
// shown before they are used.
class SwitchViewTest : public FieldViewTest {
protected:
    /// The switch of `xml`, shown in a column; the models shown before are disposed first.
    SwitchView* showSwitch(const QString& xml, QSize size = QSize(300, 200)) {
        // The window goes before the models are disposed, so that no view is left showing a
        // disposed model. This lets a test call showSwitch several times in a loop.
        m_window.reset();
        for (const auto& model : m_models)
            model->dispose();
        m_models.clear();
        WidgetView* root = showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), size);
        const auto views = findViews<SwitchView>(root);
        // The root is tested first because it may itself be the switch; otherwise the first switch
        // below it is taken. Null means none was built, which callers assert on.
        if (auto* own = dynamic_cast<SwitchView*>(root))
            return own;
        return views.empty() ? nullptr : views.front();
    }
    void click(SwitchView* view) {
        // Aims at the track rather than the middle of the widget, since a caption takes up room
        // above the track.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->trackRect()->center().toPoint());
        frame();
    }
    /// The colour drawn at the thumb's place: the right end of the track when on, the left when off.
    QColor thumbPixel(SwitchView* view, bool on) {
        const QImage image = shotOnWhite();
        const QRectF track = *view->trackRect();
        // The thumb's centre lies half the track's height in from its end. A track 56 wide and 28
        // high would be read at x 42 when on and at x 14 when off.
        const QPoint local(int(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2),
                           int(track.center().y()));
        // The image is of the whole window, so the point is moved from the switch's coordinates to
        // the window's.
        const QPoint at = view->mapTo(m_window.get(), local);
        return image.pixelColor(at);
    }
};

// Each channel may differ by up to 29, which leaves room for smoothed edges and blending.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 30 && std::abs(a.green() - b.green()) < 30 &&
           std::abs(a.blue() - b.blue()) < 30;
}

TEST_F(SwitchViewTest, StartsFromValueElseDefault) {
    // A given value beats the default, so "no" wins over "yes" in the last case. Words are read in
    // any case and with spaces around them, and an unknown word such as "maybe" counts as off.
    // TOGGLE is shown by the same view as SWITCH.
    struct Case {
        const char* markup;
        bool on;
    } cases[] = {
        {R"(<SWITCH id="s"/>)", false},
        {R"(<SWITCH id="s" default="yes"/>)", true},
        {R"(<SWITCH id="s" default=" TRUE "/>)", true},
        {R"(<SWITCH id="s" default="maybe"/>)", false},
        {R"(<SWITCH id="s" value="1"/>)", true},
        {R"(<TOGGLE id="s" value="no" default="yes"/>)", false},
    };
    for (const Case& c : cases) {
        SwitchView* view = showSwitch(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view) << c.markup;
        EXPECT_EQ(view->switchModel()->isOn(), c.on) << c.markup;
        EXPECT_TRUE(near(thumbPixel(view, c.on), view->thumbColor())) << c.markup;
        EXPECT_TRUE(view->switchModel()->answered()) << "a switch always counts as answered";
    }
}

TEST_F(SwitchViewTest, AClickFlipsItMarksItDirtyAndRunsOnchangeOnce) {
    // The raw string needs its own X delimiter: the )" in changed()" would end a plain one.
    SwitchView* view = showSwitch(QStringLiteral(R"X(<SWITCH id="s" onchange="changed()"/>)X"));
    ASSERT_TRUE(view);
    SwitchModel* model = view->switchModel();
    EXPECT_FALSE(model->dirty());
    EXPECT_FALSE(model->touched());
    click(view);
    EXPECT_TRUE(model->isOn());
    EXPECT_TRUE(model->dirty());
    EXPECT_TRUE(model->answerStamp().has_value());
    // The list is compared whole, so a second run from the same click would fail here. Each entry
    // holds the model's id and the script.
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("s: changed()")});
    EXPECT_EQ(view->thumbColor(), ViewTheme::color(QStringLiteral("primary")));
    EXPECT_TRUE(near(thumbPixel(view, true), ViewTheme::color(QStringLiteral("primary"))));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    frame();
    EXPECT_FALSE(model->isOn()) << "the space key flips it back";
    // Two runs in total: one from the click and one from the key. Flipping back to the starting
    // state still runs onchange.
    EXPECT_EQ(runtime.runs.size(), 2);
    EXPECT_TRUE(near(thumbPixel(view, false), view->thumbColor()));
}

TEST_F(SwitchViewTest, ALockedSwitchIgnoresTheUserAndSaysSo) {
    // Either attribute alone locks the switch, and both must give the same result: no flip, no
    // dirty mark, no script, and the same tooltip and cursor.
    for (const char* markup : {R"X(<SWITCH id="s" editable="false" onchange="changed()"/>)X",
                               R"X(<SWITCH id="s" enabled="false" onchange="changed()"/>)X"}) {
        SwitchView* view = showSwitch(QString::fromUtf8(markup));
        ASSERT_TRUE(view);
        click(view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_FALSE(view->switchModel()->isOn()) << markup;
        EXPECT_FALSE(view->switchModel()->dirty()) << markup;
        EXPECT_TRUE(runtime.runs.isEmpty()) << markup;
        EXPECT_EQ(view->toolTip(), QStringLiteral("Locked"));
        EXPECT_EQ(view->cursor().shape(), Qt::ForbiddenCursor);
    }
}

TEST_F(SwitchViewTest, TheLockedTooltipShowsAboveTheSwitch) {
    SwitchView* view = showSwitch(QStringLiteral(R"X(<SWITCH id="s" editable="false"/>)X"));
    ASSERT_TRUE(view);
    // Well away from the screen's top edge, which would push the tip down.
    m_window->move(200, 300);
    // Lets the move take effect before positions on the screen are computed from it.
    QApplication::processEvents();
    const QRectF track = *view->trackRect();
    // The pointer rests on the switch's lower right.
    const QPoint pointer = track.bottomRight().toPoint() - QPoint(2, 2);
    // The event is sent by hand with both the local and the global position, so the test does not
    // wait for Qt's hover delay.
    QHelpEvent hover(QEvent::ToolTip, pointer, view->mapToGlobal(pointer));
    QApplication::sendEvent(view, &hover);
    QWidget* tip = nullptr;
    // Qt shows tooltips in a private top-level widget, so it can only be found by its class name.
    // Hidden ones are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    ASSERT_TRUE(tip);
    const QRect onScreen = tip->geometry();
    const QPoint top = view->mapToGlobal(track.topLeft().toPoint());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge itself.
    EXPECT_NEAR(onScreen.bottom() + 1, top.y() - 12, 3) << "12 above the switch";
    // The tip is centred on the track, although the pointer is near its right end.
    EXPECT_NEAR(onScreen.center().x(), view->mapToGlobal(track.center().toPoint()).x(), 2.5);
    // The tip is a window of its own and would otherwise stay up into the next test.
    QToolTip::hideText();
}

TEST_F(SwitchViewTest, ACaptionSitsAboveTheSwitchWithinItsWidth) {
    SwitchView* plain = showSwitch(QStringLiteral(R"(<SWITCH id="s"/>)"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->layoutRect()->width, 56);
    // Without a label there is no caption rectangle at all, rather than an empty one.
    EXPECT_FALSE(plain->captionRect());

    SwitchView* view =
        showSwitch(QStringLiteral(R"(<SWITCH id="s" label="Notify me by mail" value="true"/>)"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->layoutRect()->width, 56);
    const QRectF caption = *view->captionRect();
    const QRectF track = *view->trackRect();
    EXPECT_LE(caption.bottom(), track.top());
    EXPECT_GT(caption.height(), 8);
    // Something of the caption is drawn above the track, and nothing of it past the switch's width.
    const QImage image = shotOnWhite();
    const QPoint origin = view->mapTo(m_window.get(), QPoint(0, 0));
    int inked = 0;
    for (int y = int(caption.top()); y < int(caption.bottom()); ++y) {
        // Each comparison adds 0 or 1, so inked counts the pixels of the caption that are not
        // white.
        for (int x = 0; x < 56; ++x)
            inked += image.pixelColor(origin + QPoint(x, y)) != QColor(Qt::white);
        // Column 56, right at the edge, is left unchecked; from 57 on everything must be white.
        for (int x = 57; x < 120; ++x)
            EXPECT_EQ(image.pixelColor(origin + QPoint(x, y)), QColor(Qt::white)) << x << "," << y;
    }
    EXPECT_GT(inked, 10);

    // A width in the markup replaces the 56 a switch has by itself.
    SwitchView* wide = showSwitch(QStringLiteral(R"(<SWITCH id="s" label="Notify" width="120"/>)"));
    EXPECT_EQ(wide->layoutRect()->width, 120);
}

} // namespace
} // namespace vyn::test
