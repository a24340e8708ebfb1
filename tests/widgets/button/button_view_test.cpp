// The button: its face (label or children), its kinds and sizes, the press guard, and presses that
// reach or do not reach `onclick`.

#include "widgets/input/field_view_fixture.h"

#include "support/page_window.h"

#include "views/view_theme.h"
#include "widgets/button/button_model.h"
#include "widgets/button/button_view.h"
#include "widgets/icon/icon_view.h"

#include <QGraphicsOpacityEffect>
#include <QTest>

#include "support/text_printer.h"

namespace vyn::test {
namespace {

// Shows one button at a time from markup and offers the three steps the tests repeat: find it,
// press it, and read the texts on its face.
class ButtonViewTest : public FieldViewTest {
protected:
    // The markup's root may be the button itself or a container around it; in a container the
    // first button found is taken, and null means there is none. Tests finish reading one button
    // before they show the next.
    ButtonView* showButton(const QString& xml, QSize size = QSize(300, 200)) {
        WidgetView* root = showMarkup(xml, size);
        if (auto* button = dynamic_cast<ButtonView*>(root))
            return button;
        const auto buttons = findViews<ButtonView>(root);
        return buttons.empty() ? nullptr : buttons.front();
    }
    void click(ButtonView* button) {
        // Aims at the middle of the drawn shape and not of the widget, since some kinds keep a
        // margin around the shape. The button must have been laid out, because shapeRect() is
        // dereferenced.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
    }
    // Reads the text the views show and not the model's label, so it also tells whether a change
    // has reached the face.
    QStringList texts(ButtonView* button) const {
        QStringList out;
        for (const TextView* text : findViews<TextView>(button))
            out.append(text->visibleText());
        return out;
    }
};

TEST_F(ButtonViewTest, PressesWithinTheGuardTimeAreIgnored) {
    // The raw strings need the X delimiter: the markup contains go()" and a plain raw string would
    // end at that bracket and quote.
    ButtonView* button = showButton(QStringLiteral(R"X(<BUTTON id="b" value="Go" onclick="go()"/>)X"));
    ASSERT_TRUE(button);
    click(button);
    // The test moves its own clock, so no real time has to pass. Presses fall at 0, 100, 300, 400
    // and 800: those at 0, 300 and 800 run the event, while 100 and 400 each come 100 after an
    // accepted press and are dropped.
    clock.advance(100);
    click(button);
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("b: go()")});
    clock.advance(200);
    click(button);
    EXPECT_EQ(runtime.runs.size(), 2) << "the window counts from the accepted press";
    clock.advance(100);
    click(button);
    EXPECT_EQ(runtime.runs.size(), 2);
    clock.advance(400);
    click(button);
    EXPECT_EQ(runtime.runs.size(), 3);
}

TEST_F(ButtonViewTest, ALabelIsTheFaceAndFollowsItsChanges) {
    ButtonView* button = showButton(QStringLiteral(R"X(<BUTTON id="b" onclick="go()">Save</BUTTON>)X"));
    ASSERT_TRUE(button);
    EXPECT_EQ(texts(button), QStringList{QStringLiteral("Save")});
    auto* model = button->button();
    model->setLabel(Value(QStringLiteral("Saved :smile:")));
    // The model hands the label back with the :smile: code already replaced by its emoji.
    EXPECT_EQ(model->label(), QStringLiteral("Saved ") + S::emoji(QStringLiteral("smile")));
    model->setLabel(Value(QStringLiteral("Saved")));
    // The model can be read at once, but the face is read only after a frame, which gives the view
    // its chance to take up the new label.
    frame();
    EXPECT_EQ(texts(button), QStringList{QStringLiteral("Saved")});
}

TEST_F(ButtonViewTest, ChildrenAreTheFaceInTheButtonsLayout) {
    ButtonView* row = showButton(QStringLiteral(R"X(<BUTTON id="b" label="ignored" onclick="go()">
        <TEXT id="one" value="One"/><TEXT id="two" value="Two"/></BUTTON>)X"));
    ASSERT_TRUE(row);
    // Two texts and no "ignored": as soon as the button has children they replace the label
    // instead of joining it.
    EXPECT_EQ(texts(row).size(), 2);
    EXPECT_FALSE(texts(row).contains(QStringLiteral("ignored")));
    const auto rowTexts = findViews<TextView>(row);
    EXPECT_EQ(rowTexts[0]->layoutRect()->top, rowTexts[1]->layoutRect()->top) << "a row by default";

    ButtonView* column = showButton(QStringLiteral(R"X(<BUTTON id="c" layout="column" onclick="go()">
        <TEXT value="One"/><TEXT value="Two"/></BUTTON>)X"));
    const auto columnTexts = findViews<TextView>(column);
    // Checked before the list is indexed, so a missing text ends the test here instead of reading
    // past the end.
    ASSERT_EQ(columnTexts.size(), 2);
    EXPECT_GT(columnTexts[1]->layoutRect()->top, columnTexts[0]->layoutRect()->top);
}

TEST_F(ButtonViewTest, KindsShapesAndSizes) {
    ButtonView* elevated =
        showButton(QStringLiteral(R"X(<BUTTON id="e" type="elevated" value="E" onclick="x()"/>)X"));
    EXPECT_EQ(elevated->kind(), ButtonView::Kind::elevated);
    const QRectF shape = *elevated->shapeRect();
    EXPECT_EQ(shape.topLeft(), QPointF(3, 3)) << "margins of 3";
    // The label "E" is far narrower than this, so the check is about the least size of 64 by 40.
    // The radius of 20 is half that height, which makes the ends of the smallest button half
    // circles.
    EXPECT_GE(shape.width(), 64);
    EXPECT_GE(shape.height(), 40);
    EXPECT_EQ(elevated->button()->radius(), QStringLiteral("20"));
    const QColor primary = ViewTheme::color(QStringLiteral("primary"));
    EXPECT_EQ(elevated->background(), primary);
    // At rest: no pointer over it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(elevated, &leave);
    const QImage image = shot();
    // Samples 4 pixels in from the left edge at mid-height, where the fill shows and the label in
    // the middle does not reach.
    EXPECT_EQ(image.pixelColor(QPoint(int(shape.left()) + 4, int(shape.center().y()))).rgb(), primary.rgb())
        << "filled with the primary colour";
    // One pixel in from the corner lies outside the curve: with a radius of 20 the point is about
    // 27 away from the arc's centre, so the fill must not cover it fully.
    EXPECT_EQ(image.pixelColor(QPoint(int(shape.left()) + 1, int(shape.top()) + 1)).alpha() < 255, true)
        << "the corner is rounded away";

    ButtonView* outlined =
        showButton(QStringLiteral(R"X(<BUTTON id="o" type="outlined" value="O" color="#00ff00"
        onclick="x()"/>)X"));
    EXPECT_EQ(outlined->shapeRect()->topLeft(), QPointF(0, 0)) << "no margins";
    // On an outlined button the color attribute colours the ring.
    EXPECT_EQ(outlined->outline(), QColor(0, 255, 0));
    const QRectF edge = *outlined->shapeRect();
    EXPECT_EQ(shot().pixelColor(QPoint(int(edge.center().x()), int(edge.top()))).green(), 255);

    // The word "raised" does not select the elevated kind: the button comes out as a text button,
    // with a background of alpha 0.
    ButtonView* flat =
        showButton(QStringLiteral(R"X(<BUTTON id="t" type="raised" value="T" onclick="x()"/>)X"));
    EXPECT_EQ(flat->kind(), ButtonView::Kind::text);
    EXPECT_EQ(flat->background().alpha(), 0);
}

TEST_F(ButtonViewTest, AButtonKeepsToItsFaceUnlessItExpands) {
    struct Case {
        const char* markup;
        // Whether the shape takes the full width of the 400 pixel window.
        bool fills;
    } cases[] = {
        {R"X(<COLUMN><BUTTON id="b" value="Go" onclick="x()"/></COLUMN>)X", false},
        {R"X(<ROW><BUTTON id="b" value="Go" onclick="x()"/></ROW>)X", false},
        {R"X(<COLUMN><BUTTON id="b" value="Go" onclick="x()" expand="true"/></COLUMN>)X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // Drops the window of the previous turn, so the button found next belongs to this case's
        // markup.
        m_window.reset();
        ButtonView* button = showButton(QString::fromUtf8(c.markup), QSize(400, 300));
        ASSERT_TRUE(button);
        // Fails only if a button that should keep to its face reports that it expands; for the
        // expanding case the condition holds whatever expand() says.
        EXPECT_FALSE(button->button()->expand() && !c.fills);
        const QRectF shape = *button->shapeRect();
        // Compares against 399 and not 400 to leave a pixel for rounding. The bounds of 60 and 150
        // below are loose in the same way: they tell a snug button from a stretched one and do not
        // pin its size.
        EXPECT_EQ(shape.width() >= 399, c.fills) << shape.width();
        if (!c.fills) {
            EXPECT_LT(shape.height(), 60) << "as tall as its face";
            EXPECT_LT(shape.width(), 150);
        }
    }
}

TEST_F(ButtonViewTest, AButtonWithoutOnclickIsFadedAndTakesNoPress) {
    ButtonView* button = showButton(QStringLiteral(R"X(<BUTTON id="b" value="Nothing"/>)X"));
    EXPECT_FALSE(button->pressable());
    // Without onclick the fading sits on the button itself, so the whole widget is drawn at 0.9.
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.9);
    click(button);
    EXPECT_TRUE(runtime.runs.isEmpty());

    ButtonView* disabled =
        showButton(QStringLiteral(R"X(<BUTTON id="d" value="Off" enabled="false" onclick="go()"/>)X"));
    EXPECT_FALSE(disabled->pressable());
    // A disabled button has its effect on the face view instead, at 0.8. It does have an onclick,
    // so the empty list of runs after the press shows that enabled="false" alone stops the event.
    auto* face = dynamic_cast<QGraphicsOpacityEffect*>(disabled->faceView()->graphicsEffect());
    ASSERT_TRUE(face);
    EXPECT_DOUBLE_EQ(face->opacity(), 0.8);
    click(disabled);
    EXPECT_TRUE(runtime.runs.isEmpty());
}

// Buttons on a page loaded from its template, whose id files its scope with the application.
class ButtonPageTest : public PageWindowTest {
protected:
    // The base set-up comes first, then the form elements and their views are registered, so both
    // are known before a test shows its page.
    void SetUp() override {
        PageWindowTest::SetUp();
        registerFormElements();
        registerFormViews();
    }
    // Gives an empty list when no view has this id, so a missing button fails the comparison
    // instead of crashing the test.
    QStringList faceOf(const QString& id) const {
        QStringList out;
        if (WidgetView* button = viewOf(id))
            for (const TextView* text : findViews<TextView>(button))
                out.append(text->visibleText());
        return out;
    }
    /// How many pixels of `view` show `color` in the window.
    int inkOf(const QWidget* view, const QColor& color) {
        // The picture is of the whole window, so the view's corner is mapped into window
        // coordinates first. QRect's bottom() and right() are the last pixels inside, hence the <=
        // in the loops.
        const QRect area(view->mapTo(m_window.get(), QPoint()), view->size());
        const QImage image = shot();
        // Only exact matches count. Pixels blended at the smooth edge of a letter differ from the
        // colour, which is why callers ask for little more than 10.
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == color)
                    ++ink;
        return ink;
    }
};

TEST_F(ButtonPageTest, AButtonNamedLikeAScopeShowsItsLabelAndFollowsIt) {
    // The button has the same id as its page. Its label must still come from the title variable
    // and not be mixed up with the scope called "home".
    showPage(QStringLiteral(R"X(<VYN id="home"><VAR id="title" value="Home"/><COLUMN>
        <BUTTON id="home" label="{title.value}" onclick="go()"/>
        <BUTTON id="other" value="Other" onclick="go()"/></COLUMN></VYN>)X"));
    // Makes sure the clash really exists; without a scope of that name the checks below would
    // prove nothing.
    ASSERT_TRUE(app.currentScopeManager()->hasScope(QStringLiteral("home")));
    EXPECT_EQ(faceOf(QStringLiteral("home")), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(faceOf(QStringLiteral("other")), QStringList{QStringLiteral("Other")});

    // Changes the variable and not the button, so the new text can reach the face only through the
    // binding.
    run(QStringLiteral("set('title', 'Back home')"));
    EXPECT_EQ(faceOf(QStringLiteral("home")), QStringList{QStringLiteral("Back home")});
}

TEST_F(ButtonPageTest, ButtonsOnAHeaderInThePrimaryColourTakeTheOnPrimaryColour) {
    const QColor primary = ViewTheme::color(QStringLiteral("primary"));
    const QColor onPrimary = ViewTheme::color(QStringLiteral("onprimary"));
    // The header is given the theme's own primary colour through %1, so a button keeping its usual
    // primary foreground would vanish into it.
    showPage(QStringLiteral(R"X(<VYN><HEADER height="60" color="%1"><ROW>
        <BUTTON id="flat" value="Menu" onclick="go()"/>
        <BUTTON id="outlined" type="outlined" value="Ring" onclick="go()"/>
        <BUTTON id="own" value="Own" color="#ff0000" onclick="go()"/></ROW></HEADER>
        <COLUMN><BUTTON id="body" value="Body" onclick="go()"/></COLUMN></VYN>)X")
                 .arg(primary.name()),
             QSize(400, 300));
    // The header's models lie outside the page's children: its views are found by their models' ids.
    const auto button = [this](const char* id) -> ButtonView* {
        for (ButtonView* view : findViews<ButtonView>(m_window.get()))
            if (view->button()->id() == QLatin1String(id))
                return view;
        return nullptr;
    };
    // The lambda returns null for an unknown id, and the lines below dereference its result.
    ASSERT_TRUE(button("flat") && button("outlined") && button("own") && button("body"));
    EXPECT_EQ(button("flat")->foreground(), onPrimary);
    EXPECT_EQ(button("outlined")->foreground(), onPrimary);
    // The ring changes together with the label, since it would be just as invisible in the primary
    // colour.
    EXPECT_EQ(button("outlined")->outline(), onPrimary);
    EXPECT_EQ(button("own")->foreground(), QColor(255, 0, 0)) << "a colour of its own stays";
    EXPECT_EQ(button("body")->foreground(), primary) << "off the header the primary colour shows";

    // The label can be read: its letters are drawn in the on-primary colour on the header.
    EXPECT_GT(inkOf(button("flat"), onPrimary), 10);
}

TEST_F(ButtonPageTest, AnIconOnTheFaceTakesTheButtonsForeground) {
    const QColor primary = ViewTheme::color(QStringLiteral("primary"));
    const QColor onPrimary = ViewTheme::color(QStringLiteral("onprimary"));
    showPage(QStringLiteral(R"X(<VYN><COLUMN>
        <BUTTON id="raised" type="elevated" onclick="go()"><ICON id="i1" icon="home" size="24"/></BUTTON>
        <BUTTON id="flat" onclick="go()"><ICON id="i2" icon="home" size="24"/></BUTTON>
        <BUTTON id="own" onclick="go()"><ICON id="i3" icon="home" size="24" color="#ff0000"/></BUTTON>
        </COLUMN></VYN>)X"),
             QSize(300, 300));
    // Null when the id has no view or its view is no icon; the assertion below catches both before
    // the pointers are used.
    const auto icon = [this](const char* id) -> IconView* {
        return dynamic_cast<IconView*>(viewOf(QLatin1String(id)));
    };
    ASSERT_TRUE(icon("i1") && icon("i2") && icon("i3"));
    EXPECT_EQ(icon("i1")->glyphColor(), onPrimary) << "on the primary fill of a raised button";
    EXPECT_EQ(icon("i2")->glyphColor(), primary) << "a flat button's foreground";
    EXPECT_EQ(icon("i3")->glyphColor(), QColor(255, 0, 0)) << "a colour of its own stays";
    // Remembered to prove that the change below really builds the icon again; otherwise the colour
    // check after it could pass on the old glyph.
    const int builds = icon("i1")->buildCount();
    // Touches the icon's own attribute and nothing on the button, so the foreground must be found
    // again without the button being the one that changed.
    run(QStringLiteral("set('i1.icon', 'star')"));
    EXPECT_GT(icon("i1")->buildCount(), builds);
    EXPECT_EQ(icon("i1")->glyphColor(), onPrimary) << "also once the icon alone was built again";

    // The glyph on the raised button can be seen: it is drawn in the on-primary colour.
    EXPECT_GT(inkOf(icon("i1"), onPrimary), 10);
}

} // namespace
} // namespace vyn::test
