/*
 * Checks the models behind spans and icons from markup to property values, with no view involved.
 * `first` builds a page around a snippet and returns its first child as the wanted type, or null,
 * which is why the tests assert the pointer before using it. The fixture keeps the pages, so these
 * raw pointers stay valid until the test ends. Tests that compare actual icons call `loadIcons`
 * first, because the icon table fills while events are processed.
 */
#include "text_fixture.h"

#include "observable/color.h"
#include "observable/icon.h"
#include "widgets/icon/icon_model.h"
#include "widgets/span/span_model.h"
#include "widgets/text/text_model.h"

#include <QCoreApplication>

namespace vyn {
namespace {

using test::TextModelTestBase;

class SpanModelTest : public TextModelTestBase {};

// The icon between the two texts is skipped without disturbing their order, and `TXT` builds a
// text just as `TEXT` does. The last two checks cover defaults, as neither attribute is written.
TEST_F(SpanModelTest, KeepsItsTextChildrenOnlyInOrder) {
    SpanModel* span = first<SpanModel>(QStringLiteral(
        R"(<SPAN value="not shown"><TEXT id="a">Hello</TEXT><ICON icon="home"/><TXT id="b">world</TXT></SPAN>)"));
    ASSERT_TRUE(span);
    const auto texts = span->texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(texts[1]->id(), QStringLiteral("b"));
    EXPECT_EQ(span->halign(), QStringLiteral("start"));
    EXPECT_EQ(span->letterSpace(), 0);
}

TEST_F(SpanModelTest, ReadsTheSharedStyleAttributes) {
    SpanModel* span = first<SpanModel>(QStringLiteral(
        R"(<SPAN halign="center" bold="true" elevation="-2" overflow="ellipses" decoration="overline"
                 wordspace="3" lineheight="2" selectable="true"><TEXT>x</TEXT></SPAN>)"));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->halign(), QStringLiteral("center"));
    EXPECT_TRUE(span->bold());
    EXPECT_EQ(span->elevation(), -2);
    EXPECT_EQ(span->overflow(), QStringLiteral("ellipses"));
    EXPECT_EQ(span->decoration(), QStringLiteral("overline"));
    EXPECT_EQ(span->wordSpace(), 3);
    EXPECT_EQ(span->lineHeight(), 2);
    EXPECT_TRUE(span->selectable());
}

TEST_F(SpanModelTest, ATextTakenOutByATreeEditLeavesTheSpan) {
    SpanModel* span = first<SpanModel>(QStringLiteral(R"(<SPAN><TEXT>a</TEXT><TEXT>b</TEXT></SPAN>)"));
    ASSERT_TRUE(span);
    // `texts()` is asked again after the edit, since the list has to follow the children.
    span->removeChildAt(0);
    const auto texts = span->texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->value(), QStringLiteral("b"));
}

class IconModelTest : public TextModelTestBase {
protected:
    // Handles events for at most 100 rounds until the table is loaded. The ASSERT ends this helper
    // alone, not the test that called it. The table's state is static, so a later call may find it
    // loaded already.
    static void loadIcons() {
        IconTable::load();
        for (int i = 0; i < 100 && IconTable::state() != IconTable::State::Loaded; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(IconTable::state(), IconTable::State::Loaded);
    }
};

// The 24 is a fallback of `size()` and is not written back, so width and height stay empty.
TEST_F(IconModelTest, WithoutASizeItDrawsAt24AndLeavesItsSizesUnset) {
    IconModel* icon = first<IconModel>(QStringLiteral(R"(<ICON icon="home"/>)"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), 24);
    EXPECT_FALSE(icon->width());
    EXPECT_FALSE(icon->height());
    EXPECT_EQ(icon->rotation(), 0);
}

// Setting the width changes the size but not the height: 30 against 48. Setting the size changes
// both, and the text "20" is read as a number.
TEST_F(IconModelTest, TheSizeIsTheWidthAndSizesBothWays) {
    IconModel* icon =
        first<IconModel>(QStringLiteral(R"(<ICON id="i" icon="home" size="48" rotation="90"/>)"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), 48);
    EXPECT_EQ(icon->width(), 48);
    EXPECT_EQ(icon->height(), 48);
    EXPECT_EQ(icon->rotation(), 90);
    icon->setWidth(Value(30));
    EXPECT_EQ(icon->size(), 30);
    EXPECT_EQ(icon->height(), 48);
    icon->setSize(Value(QStringLiteral("20")));
    EXPECT_EQ(icon->width(), 20);
    EXPECT_EQ(icon->height(), 20);
    // Bindings read the size through the width.
    EXPECT_EQ(icon->scope()->observable(QStringLiteral("i.size"))->get(), Value(20.0));
}

TEST_F(IconModelTest, NamesMatchInAnyCaseAndUnknownNamesDrawNothing) {
    loadIcons();
    const IconModel* lower = first<IconModel>(QStringLiteral(R"(<ICON icon="home"/>)"));
    const IconModel* title = first<IconModel>(QStringLiteral(R"(<ICON icon="Home"/>)"));
    const IconModel* upper = first<IconModel>(QStringLiteral(R"(<ICON icon="HOME"/>)"));
    const IconModel* unknown = first<IconModel>(QStringLiteral(R"(<ICON icon="no_such_icon"/>)"));
    ASSERT_TRUE(lower && title && upper && unknown);
    // Makes sure the first icon was really found; otherwise the comparisons below could pass with
    // three empty values.
    ASSERT_TRUE(Icon::of(lower->icon()));
    EXPECT_EQ(title->icon(), lower->icon());
    EXPECT_EQ(upper->icon(), lower->icon());
    EXPECT_TRUE(unknown->icon().isNone());
}

TEST_F(IconModelTest, AValueThatIsNeitherTextNorIconLeavesTheIcon) {
    loadIcons();
    IconModel* icon = first<IconModel>(QStringLiteral(R"(<ICON icon="home"/>)"));
    ASSERT_TRUE(icon);
    const Value before = icon->icon();
    // A number names no icon, so the old one stays. An unknown name behaves differently and yields
    // none, as the test above shows.
    icon->setIcon(Value(42));
    EXPECT_EQ(icon->icon(), before);
    icon->setIcon(IconTable::lookup(QStringLiteral("pause")));
    EXPECT_EQ(Icon::of(icon->icon())->name(), QStringLiteral("pause"));
}

// Builds the model directly, with no parent and no markup. The single size of 65 has to reach the
// height too, and the colour name has to resolve as it would from markup, while the opacity that
// was not given stays empty.
TEST_F(IconModelTest, IconsBuiltByCode) {
    IconModel play(nullptr, {},
                   IconModel::Options{QStringLiteral("white"), Value(QStringLiteral("pause")), 65});
    EXPECT_EQ(play.size(), 65);
    EXPECT_EQ(play.height(), 65);
    EXPECT_EQ(Color::of(play.color()), ColorHelper::named(QStringLiteral("white")));
    EXPECT_FALSE(play.opacity());
}

} // namespace
} // namespace vyn
