/*
 * Checks how a TEXT element's attributes, body text and bindings become the values its model
 * reports, without drawing anything. Most tests build a model from a markup string with the
 * fixture's first<TextModel>() and read its getters, after asserting that the pointer is not null.
 * The others change something afterwards, through a setter, new layout constraints, an observable
 * in the model's scope or the application theme, and read the getters again. One test builds its
 * model directly from options.
 */
#include "text_fixture.h"

#include "observable/color.h"
#include "observable/observable.h"
#include "widgets/text/text_model.h"
#include "widgets/theme/theme_model.h"
#include "support/case_names.h"

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::TextModelTestBase;

class TextModelTest : public TextModelTestBase {};

// One markup source and the value expected from it. The optional is compared as a whole, so
// std::nullopt means that no value is set, which an empty string would not satisfy.
struct ValueCase {
    const char* markup;
    std::optional<QString> value;
};

class TextValueTest : public TextModelTestBase, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(TextValueTest, ValueThenLabelThenItsOwnText) {
    const TextModel* text = first<TextModel>(QString::fromUtf8(GetParam().markup));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), GetParam().value);
}

// The first two rows show precedence by removal: with value, label and body all present the result
// is "v"; without the value attribute it is "l", still ahead of the body "own". The remaining rows
// have neither attribute, so the value comes from a VALUE child or the element's own text.
INSTANTIATE_TEST_SUITE_P(
    Sources, TextValueTest,
    ::testing::Values(ValueCase{R"(<TEXT value="v" label="l">own</TEXT>)", QStringLiteral("v")},
                      ValueCase{R"(<TEXT label="l">own</TEXT>)", QStringLiteral("l")},
                      ValueCase{R"(<TEXT><VALUE>child</VALUE></TEXT>)", QStringLiteral("child")},
                      // Text and character data, each trimmed, joined with nothing between.
                      ValueCase{"<TEXT> a <BOX/> b <![CDATA[ c ]]></TEXT>", QStringLiteral("abc")},
                      ValueCase{"<txt>lower case name</txt>", QStringLiteral("lower case name")},
                      ValueCase{"<TEXT/>", std::nullopt}),
    ::vyn::test::CaseNames());

TEST_F(TextModelTest, AnUnsetValueThatIsBoundStillHasAnObservable) {
    // The second argument lists binding keys that count as in use, here t1.value, although the
    // markup gives the text no value.
    const TextModel* bound =
        first<TextModel>(QStringLiteral(R"(<TEXT id="t1"/>)"), {QStringLiteral("t1.value")});
    ASSERT_TRUE(bound);
    EXPECT_TRUE(bound->scope()->observable(QStringLiteral("t1.value")));
    EXPECT_FALSE(bound->value());

    // No key is passed this time, so nothing refers to t2.value and its observable is not created.
    const TextModel* unbound = first<TextModel>(QStringLiteral(R"(<TEXT id="t2"/>)"));
    ASSERT_TRUE(unbound);
    EXPECT_FALSE(unbound->scope()->observable(QStringLiteral("t2.value")));
}

TEST_F(TextModelTest, DefaultsOfAnUnstyledText) {
    const TextModel* text = first<TextModel>(QStringLiteral("<TEXT>x</TEXT>"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->size());
    EXPECT_FALSE(text->bold());
    EXPECT_FALSE(text->italic());
    EXPECT_FALSE(text->raw());
    EXPECT_FALSE(text->selectable());
    EXPECT_EQ(text->elevation(), 0);
    // The shadow offsets default to 2 even though the elevation defaults to 0.
    EXPECT_EQ(text->shadowX(), 2);
    EXPECT_EQ(text->shadowY(), 2);
    EXPECT_EQ(text->letterSpace(), 0);
    EXPECT_FALSE(text->shadowColor());
    EXPECT_EQ(text->font(), QStringLiteral("Roboto"));
    EXPECT_EQ(text->flexFit(), FlexFit::loose);
    EXPECT_FALSE(text->leadingSpace());
    EXPECT_FALSE(text->sizeIsPercent());
}

TEST_F(TextModelTest, EveryAttributeIsReadAndBindable) {
    const TextModel* text = first<TextModel>(QStringLiteral(
        R"(<TEXT id="t" value="v" size="18" outlinecolor="red" outline="2" shadowcolor="#112233" elevation="4"
                 shadowx="3" shadowy="-1" font="Inconsolata" weight="600" bold="true" italic="true" theme="dark"
                 decoration="underline" decorationcolor="blue" decorationstyle="wavy" decorationweight="2"
                 wordspace="5" letterspace="1.5" lineheight="1.4" overflow="ellipsis" style="h1" raw="false"
                 selectable="true" flexfit="tight"/>)"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 18);
    EXPECT_EQ(text->outlineColor(), ColorHelper::named(QStringLiteral("red")));
    EXPECT_EQ(text->outline(), 2);
    // Six hex digits carry no alpha, so the colour is made opaque: #112233 becomes 0xFF112233.
    EXPECT_EQ(text->shadowColor(), 0xFF112233u);
    EXPECT_EQ(text->elevation(), 4);
    EXPECT_EQ(text->shadowX(), 3);
    EXPECT_EQ(text->shadowY(), -1);
    EXPECT_EQ(text->font(), QStringLiteral("Inconsolata"));
    EXPECT_EQ(text->weight(), 600);
    EXPECT_TRUE(text->bold());
    EXPECT_TRUE(text->italic());
    EXPECT_EQ(text->theme(), QStringLiteral("dark"));
    EXPECT_EQ(text->decoration(), QStringLiteral("underline"));
    EXPECT_EQ(text->decorationColor(), ColorHelper::named(QStringLiteral("blue")));
    EXPECT_EQ(text->decorationStyle(), QStringLiteral("wavy"));
    EXPECT_EQ(text->decorationWeight(), 2);
    EXPECT_EQ(text->wordSpace(), 5);
    EXPECT_EQ(text->letterSpace(), 1.5);
    EXPECT_EQ(text->lineHeight(), 1.4);
    EXPECT_EQ(text->overflow(), QStringLiteral("ellipsis"));
    EXPECT_EQ(text->style(), QStringLiteral("h1"));
    EXPECT_FALSE(text->raw());
    EXPECT_TRUE(text->selectable());
    EXPECT_EQ(text->flexFit(), FlexFit::tight);
    // Attributes the view does not draw can still be read through bindings.
    for (const char* key : {"t.weight", "t.theme", "t.outline", "t.outlinecolor", "t.value", "t.size"})
        EXPECT_TRUE(text->scope()->observable(QString::fromLatin1(key))) << key;
}

TEST_F(TextModelTest, APercentageSizeIsTakenOfTheLargerReference) {
    TextModel* text = first<TextModel>(QStringLiteral(R"(<TEXT size="50%">x</TEXT>)"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->sizeIsPercent());
    // Width base 300, height base 200: the larger share wins.
    text->setLayoutConstraints(BoxConstraints{0, 300, 0, 200});
    // Half of 300 is 150 and half of 200 is 100, so 150 is taken.
    EXPECT_EQ(text->size(), 150);
    // Now the height gives the larger share, 200 against 50. The percentage is worked out from the
    // current constraints, so the earlier 150 does not stick.
    text->setLayoutConstraints(BoxConstraints{0, 100, 0, 400});
    EXPECT_EQ(text->size(), 200);
}

TEST_F(TextModelTest, AValueThatDoesNotConvertIsIgnored) {
    // The valid elevation of 3 differs from the default of 0, so the last check can tell a kept
    // value from one that was reset.
    TextModel* text =
        first<TextModel>(QStringLiteral(R"(<TEXT size="big" bold="maybe" elevation="3">x</TEXT>)"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->size());
    EXPECT_FALSE(text->bold());
    text->setElevation(Value(QStringLiteral("high")));
    EXPECT_EQ(text->elevation(), 3) << "a refused value keeps the previous one";
}

// Listener that notes the names of changed properties in the order they arrive and ignores their
// values. It stands in for a view, so it has no build context to offer.
class Recorder final : public IModelListener {
public:
    void onModelChange(const QString& property, const Value&) override { changes.append(property); }
    QObject* buildContext() const override { return nullptr; }
    QStringList changes;
};

TEST_F(TextModelTest, ChangesOfBoundAttributesReachTheViews) {
    // The page stays in a local because the text found below is a raw pointer into its children.
    // The text is picked by type, so its position beside the VARIABLE does not matter.
    const auto p = page(QStringLiteral(
        R"(<VYN><VARIABLE id="b" value="false"/><TEXT id="t" bold="{b.value}" value="x"/></VYN>)"));
    TextModel* text = nullptr;
    for (const auto& child : p->children())
        if (auto* t = dynamic_cast<TextModel*>(child.get()))
            text = t;
    ASSERT_TRUE(text);
    Recorder recorder;
    text->registerListener(&recorder);
    EXPECT_FALSE(text->bold());
    // Writes to the variable, not to the text: the binding {b.value} carries the string "true"
    // over, where it converts to a bool.
    text->scope()->observable(QStringLiteral("b.value"))->set(Value(QStringLiteral("true")));
    EXPECT_TRUE(text->bold());
    // Asks only that some change was reported, not which property or how many times.
    EXPECT_FALSE(recorder.changes.isEmpty());
    // The recorder is declared after the page and so is destroyed before it; without this call the
    // model would be left with a dangling listener.
    text->removeListener(&recorder);
}

TEST_F(TextModelTest, TheThemeFontComesFromTheApplicationTheme) {
    // The theme is created and given its font before the texts that should pick it up.
    const auto theme = ThemeModel::createApplicationTheme(nullptr);
    theme->setFont(Value(QStringLiteral("Inconsolata")));
    const TextModel* text = first<TextModel>(QStringLiteral("<TEXT>x</TEXT>"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->font(), QStringLiteral("Inconsolata"));
    // With the theme set to Inconsolata, Roboto can only come from the text's own attribute, which
    // therefore wins over the theme.
    const TextModel* own = first<TextModel>(QStringLiteral(R"(<TEXT font="Roboto">x</TEXT>)"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->font(), QStringLiteral("Roboto"));
    // The theme is application-wide, and DefaultsOfAnUnstyledText expects Roboto, so this font
    // must not outlast the test.
    theme->dispose();
}

TEST_F(TextModelTest, CaptionsBuiltByCode) {
    // Built without a parent or markup. The options are given in the order colour, style, value,
    // as the checks below show.
    TextModel caption(
        nullptr, {},
        TextModel::Options{QStringLiteral("red"), QStringLiteral("caption"), QStringLiteral("OK")});
    EXPECT_EQ(caption.value(), QStringLiteral("OK"));
    EXPECT_EQ(Color::of(caption.color()), ColorHelper::named(QStringLiteral("red")));
    EXPECT_EQ(caption.style(), QStringLiteral("caption"));
    // The caption was given no id in markup, so it carries a generated one, of which only the
    // prefix is checked.
    EXPECT_TRUE(caption.id().startsWith(QStringLiteral("auto")));
}

} // namespace
} // namespace vyn
