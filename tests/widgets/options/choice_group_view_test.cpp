// The checkbox and radio groups on screen: which marks show chosen, clicks on marks and labels, locked
// groups, and how the options are laid out.

#include "widgets/input/field_view_fixture.h"

#include "views/view_theme.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/checkbox/checkbox_view.h"
#include "widgets/radio/radio_model.h"
#include "widgets/radio/radio_view.h"
#include "widgets/icon/icon_view.h"

#include <QTest>

namespace vyn::test {
namespace {

// Checks checkbox and radio groups by rendering them in an offscreen window and comparing three
// things: the model's value, the chosen flags of the view's items, and the colours of drawn
// pixels. A test calls show() with markup, takes mark and label rectangles from items(), and uses
// them both to aim clicks and to pick the pixels to sample. Those rectangles are in the view's own
// coordinates, so they are mapped to the window before a screenshot is read. Each show() drops the
// window and models of the one before, so a rectangle or colour needed for a later comparison has
// to be copied out first.
class ChoiceGroupViewTest : public FieldViewTest {
protected:
    /// The group of `xml`, shown in a column; the models shown before are disposed first.
    template <class V> V* show(const QString& xml, QSize size = QSize(400, 300)) {
        // The window goes before the models, so no view is still on screen for a model that is
        // being disposed.
        m_window.reset();
        for (const auto& model : m_models)
            model->dispose();
        m_models.clear();
        WidgetView* root = showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), size);
        // The root may itself be the wanted view; otherwise the first match below it is taken.
        // Null means that no such view was made, so callers assert the result before they use it.
        if (auto* own = dynamic_cast<V*>(root))
            return own;
        const auto views = findViews<V>(root);
        return views.empty() ? nullptr : views.front();
    }
    // The point is in the view's coordinates and the click is sent straight to the view, not to
    // whichever child lies under the point. The frame afterwards lets layout and drawing catch up
    // before a test reads items() or pixels again.
    void clickAt(ChoiceGroupView* view, QPointF at) {
        QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
        frame();
    }
    /// The colour at the centre of the mark of option `index`, on white.
    QColor markCentre(ChoiceGroupView* view, int index) {
        const QImage image = shotOnWhite();
        return image.pixelColor(view->mapTo(m_window.get(), view->items()[index].mark.center().toPoint()));
    }
    // A value that is no list gives an empty result, so comparing with a one-entry list also
    // proves that the value is a list. An entry without a text form stays in as an empty string,
    // which keeps the count right.
    static QStringList texts(const Value& value) {
        QStringList out;
        if (value.isList())
            for (const Value& v : value.asList())
                out.append(S::toStr(v).value_or(QString()));
        return out;
    }
};

// Allows for blending at drawn edges: each channel may differ by up to 39, so 200 against 239
// passes and 200 against 240 does not. Alpha is not compared.
bool nearColor(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(ChoiceGroupViewTest, ARadioShowsItsValueChosenAndATapAnswers) {
    auto* view = show<RadioView>(QStringLiteral(R"X(<RADIO id="r" value="b" onchange="changed()">
        <OPTION value="a">Apple</OPTION><OPTION value="b">Banana</OPTION></RADIO>)X"));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_FALSE(view->items()[0].chosen);
    EXPECT_TRUE(view->items()[1].chosen);
    EXPECT_TRUE(nearColor(markCentre(view, 1), view->chosenColor())) << "the chosen button has a dot";
    EXPECT_TRUE(nearColor(markCentre(view, 0), Qt::white)) << "an unchosen one is a ring";
    EXPECT_EQ(view->items()[0].text, QStringLiteral("Apple"));

    // A tap on the label chooses like a tap on the button.
    clickAt(view, view->items()[0].label.center());
    // The click has to reach the model as the option's value, "a", and not as its label, "Apple".
    EXPECT_EQ(view->radio()->value(), Value(QStringLiteral("a")));
    EXPECT_TRUE(view->radio()->dirty());
    // Comparing the whole list also proves that one tap runs the change event once and not twice.
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("r: changed()")});
    EXPECT_TRUE(view->items()[0].chosen);
    EXPECT_TRUE(nearColor(markCentre(view, 0), view->chosenColor()));
    EXPECT_TRUE(nearColor(markCentre(view, 1), Qt::white));
}

TEST_F(ChoiceGroupViewTest, CheckboxesKeepTheOrderOfChecking) {
    auto* view = show<CheckboxView>(QStringLiteral(R"X(<CHECKBOX id="c">
        <OPTION value="a"/><OPTION value="b"/><OPTION value="c"/></CHECKBOX>)X"));
    ASSERT_TRUE(view);
    // Clicked against the order of the markup, c before a, so a value sorted by option would come
    // out as a, c and fail.
    clickAt(view, view->items()[2].mark.center());
    clickAt(view, view->items()[0].mark.center());
    EXPECT_EQ(texts(view->checkbox()->value()), (QStringList{"c", "a"}));
    // Off the tick, inside the box: the fill of a checked box.
    const QImage shot = shotOnWhite();
    const QPoint fill =
        view->mapTo(m_window.get(), (view->items()[0].mark.topLeft() + QPointF(4, 4)).toPoint());
    EXPECT_TRUE(nearColor(shot.pixelColor(fill), view->chosenColor()));
    EXPECT_TRUE(nearColor(markCentre(view, 1), Qt::white));
    // A second click on a checked box takes its value out and leaves the rest of the list as it
    // was.
    clickAt(view, view->items()[2].mark.center());
    EXPECT_EQ(texts(view->checkbox()->value()), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(view->checkbox()->dirty());
}

TEST_F(ChoiceGroupViewTest, ADefaultChecksTheValuesItListsAndNoOthers) {
    // The default is split at the comma and its parts are trimmed and compared whole. A plain
    // substring search in "12, 3" would also find 1 and 2 and check all four boxes.
    auto* view = show<CheckboxView>(QStringLiteral(R"X(<CHECKBOX id="c" default="12, 3">
        <OPTION value="1"/><OPTION value="2"/><OPTION value="3"/><OPTION value="12"/></CHECKBOX>)X"));
    ASSERT_TRUE(view);
    QStringList checked;
    for (const auto& item : view->items())
        if (item.chosen)
            checked.append(item.text);
    // The loop walks the options in markup order, so 3 comes before 12 although the default names
    // 12 first. Options without a label show their value as text, which is why the texts can stand
    // for the values here.
    EXPECT_EQ(checked, (QStringList{"3", "12"}));
    EXPECT_TRUE(nearColor(markCentre(view, 0), Qt::white)) << "1 is no value of the default";
}

TEST_F(ChoiceGroupViewTest, LockedGroupsIgnoreClicksAndAreDrawnFaded) {
    // Two separate attributes lock a group, and each has to block the click by itself.
    for (const char* markup : {R"X(<RADIO id="g" enabled="false"><OPTION value="a"/></RADIO>)X",
                               R"X(<RADIO id="g" editable="false"><OPTION value="a"/></RADIO>)X"}) {
        auto* view = show<RadioView>(QString::fromUtf8(markup));
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->clickable());
        clickAt(view, view->items()[0].mark.center());
        EXPECT_EQ(view->radio()->value(), Value()) << markup;
        EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    }
    // A checked box of a locked group is drawn lighter than the same box of an open one.
    const auto fillOf = [this](CheckboxView* view) {
        // Near the corner, so that the sample hits the fill of the box and not the tick.
        const QPointF spot = view->items()[0].mark.topLeft() + QPointF(3, 3);
        return shotOnWhite().pixelColor(view->mapTo(m_window.get(), spot.toPoint()));
    };
    auto* open = show<CheckboxView>(
        QStringLiteral(R"X(<CHECKBOX id="h"><VALUE>a</VALUE><OPTION value="a"/></CHECKBOX>)X"));
    ASSERT_TRUE(open);
    // Sampled now because the next show() destroys this view.
    const QColor full = fillOf(open);
    auto* locked = show<CheckboxView>(QStringLiteral(
        R"X(<CHECKBOX id="g" enabled="false"><VALUE>a</VALUE><OPTION value="a"/></CHECKBOX>)X"));
    ASSERT_TRUE(locked);
    // The box starts checked, so a click that got through would uncheck it and leave the list
    // empty.
    clickAt(locked, locked->items()[0].mark.center());
    EXPECT_EQ(texts(locked->checkbox()->value()), QStringList{QStringLiteral("a")});
    // On white, fading raises the lightness. The margin of 15 keeps a small rounding difference
    // from passing as faded.
    EXPECT_GT(fillOf(locked).lightness(), full.lightness() + 15);
}

TEST_F(ChoiceGroupViewTest, OptionsGoDownAcrossOrWrapOntoLines) {
    const QString options = QStringLiteral("<OPTION value=\"alpha\"/><OPTION value=\"bravo\"/><OPTION "
                                           "value=\"charlie\"/><OPTION value=\"delta\"/>");
    auto* column = show<RadioView>(QStringLiteral("<RADIO id=\"r\">") + options + QStringLiteral("</RADIO>"));
    ASSERT_TRUE(column);
    // A copy of the items, which stays valid when the next show() replaces the view.
    const auto down = column->items();
    for (std::size_t i = 1; i < down.size(); ++i) {
        EXPECT_EQ(down[i].mark.left(), down[0].mark.left());
        // Neighbours may touch but not overlap; the half pixel allows for fractional positions.
        EXPECT_GE(down[i].bounds().top(), down[i - 1].bounds().bottom() - 0.5);
    }

    auto* row = show<RadioView>(QStringLiteral("<RADIO id=\"r\" layout=\"row\">") + options +
                                QStringLiteral("</RADIO>"));
    const auto across = row->items();
    for (std::size_t i = 1; i < across.size(); ++i) {
        EXPECT_EQ(across[i].mark.top(), across[0].mark.top());
        EXPECT_GE(across[i].bounds().left(), across[i - 1].bounds().right() - 0.5);
    }

    // The same four options as in the row above, in a window only 160 wide, which they do not fit
    // on one line.
    auto* wrapped = show<RadioView>(QStringLiteral("<RADIO id=\"r\" layout=\"row\" wrap=\"true\">") +
                                        options + QStringLiteral("</RADIO>"),
                                    QSize(160, 300));
    const auto lines = wrapped->items();
    EXPECT_GT(lines.back().mark.top(), lines.front().mark.top()) << "later options wrap onto a new line";
    for (const auto& item : lines)
        EXPECT_LE(item.bounds().right(), 160.5);

    // A negative size is not used as a width; the mark comes out 24 wide.
    auto* sized =
        show<RadioView>(QStringLiteral("<RADIO id=\"r\" size=\"-5\"><OPTION value=\"a\"/></RADIO>"));
    EXPECT_EQ(sized->items()[0].mark.width(), 24);
}

TEST_F(ChoiceGroupViewTest, TheErrorTextShowsUnderTheOptions) {
    auto* view = show<CheckboxView>(QStringLiteral(
        R"X(<CHECKBOX id="c" error="true" errortext="Pick one"><OPTION value="a"/></CHECKBOX>)X"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->errorText(), QStringLiteral("Pick one"));
    EXPECT_EQ(view->unchosenColor(), ViewTheme::color(QStringLiteral("error")));
    // The height must reach more than 8 below the only option, which shows that the layout itself
    // makes room for the error line.
    EXPECT_GT(view->layoutRect()->height, view->items()[0].bounds().bottom() + 8);
}

TEST_F(ChoiceGroupViewTest, LabelsAreDrawnByTheirOwnViews) {
    for (const char* element : {"CHECKBOX", "RADIO"}) {
        SCOPED_TRACE(element);
        const QString tag = QString::fromLatin1(element);
        // Asking for the common base class lets one body test both elements; arg() fills in both
        // places of %1, the opening and the closing tag.
        ChoiceGroupView* view = show<ChoiceGroupView>(QStringLiteral("<%1 id=\"g\"><OPTION value=\"r\"><LABEL>"
                                                                     "<ICON icon=\"star\" color=\"#0000ff\"/>"
                                                                     "<TEXT value=\"Red\" color=\"#ff0000\"/>"
                                                                     "</LABEL></OPTION></%1>")
                                                          .arg(tag));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->items().size(), 1u);
        EXPECT_FALSE(findViews<IconView>(view).empty()) << "the label's icon has its own view";
        const QRectF label = view->items()[0].label;
        EXPECT_GT(label.width(), 24) << "room for the icon and the text";
        const QImage image = shotOnWhite();
        bool red = false, blue = false;
        // One pixel of each colour is enough. The limits shut out edges blended with white:
        // half-covered red is about 255, 128, 128, and its green of 128 is over the limit of 80.
        for (int y = int(label.top()); y < int(label.bottom()); ++y)
            for (int x = int(label.left()); x < int(label.right()); ++x) {
                const QColor c = image.pixelColor(view->mapTo(m_window.get(), QPoint(x, y)));
                red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
                blue = blue || (c.blue() > 200 && c.red() < 80 && c.green() < 80);
            }
        EXPECT_TRUE(red) << "the text in its colour";
        EXPECT_TRUE(blue) << "the icon in its colour";
        // A click on the label chooses the option, as on the mark.
        clickAt(view, label.center());
        EXPECT_TRUE(view->items()[0].chosen);
    }
}

TEST_F(ChoiceGroupViewTest, TheCheckboxTakesItsMarginsSizeAndAlignment) {
    const QString options = QStringLiteral(R"X(<OPTION value="a"/><OPTION value="b"/>)X");
    auto* plain = show<CheckboxView>(QStringLiteral("<CHECKBOX id=\"c\">") + options + QStringLiteral("</CHECKBOX>"));
    ASSERT_TRUE(plain);
    // The mark's place without margin or alignment, kept as the reference for the cases below.
    const QRectF start = plain->items()[0].mark;

    auto* spaced = show<CheckboxView>(QStringLiteral("<CHECKBOX id=\"c\" margin=\"20\">") + options +
                                      QStringLiteral("</CHECKBOX>"));
    EXPECT_EQ(spaced->items()[0].mark.topLeft(), start.topLeft() + QPointF(20, 20));

    // The share is the part of the free width that lies to the left of the options: 0.5 when
    // centred, 1 when at the right.
    struct Case {
        const char* attributes;
        double share;
    } cases[] = {{R"X(halign="center")X", 0.5}, {R"X(center="true")X", 0.5}, {R"X(halign="right")X", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* aligned = show<CheckboxView>(QStringLiteral("<CHECKBOX id=\"c\" width=\"300\" %1>").arg(c.attributes) +
                                           options + QStringLiteral("</CHECKBOX>"));
        ASSERT_TRUE(aligned);
        EXPECT_EQ(aligned->layoutRect()->width, 300);
        // The option spans its mark's padding on the left and its label on the right.
        const QRectF option = aligned->items()[0].bounds().adjusted(-start.left(), 0, 0, 0);
        // For example, an option 60 wide leaves 240 of the 300 free, so it starts at 120 when
        // centred and at 240 when at the right.
        EXPECT_NEAR(option.left(), (300 - option.width()) * c.share, 1.5);
    }

    // The text of size 40 makes the second option the taller one, so the line has spare height in
    // which the first can move down.
    auto* rowCentred = show<RadioView>(QStringLiteral(R"X(<RADIO id="r" layout="row" valign="bottom">
        <OPTION value="a"/><OPTION value="b"><LABEL><TEXT value="Tall" size="40"/></LABEL></OPTION></RADIO>)X"));
    ASSERT_TRUE(rowCentred);
    const auto across = rowCentred->items();
    EXPECT_NEAR(across[0].bounds().bottom(), across[1].bounds().bottom(), 0.5) << "options sit at the line's foot";
    // With equal bottoms, a lower top shows that the first option is really shorter; two options
    // of one height would pass the check above under any alignment.
    EXPECT_GT(across[0].bounds().top(), across[1].bounds().top());
}

} // namespace
} // namespace vyn::test
