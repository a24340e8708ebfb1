/*
 * Checks how a seed colour and a brightness word become a colour scheme, and how the result
 * reaches the theme model and the stored settings. The fixture registers a fresh database, clears
 * static theme state and creates the application theme that the notifiers work on. Its notifier
 * tests mostly run setTheme to completion and then compare the notifier's theme with the
 * ThemeModel or the settings. The tests without the fixture exercise ColorScheme and MyTheme
 * directly.
 */
#include "theme/theme_notifier.h"

#include "observable/color.h"
#include "platform/platform_fakes.h"
#include "store/database.h"
#include "store/records.h"
#include "support/temp_root.h"
#include "widgets/theme/theme_model.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Tones run from 0 to 100 and swap sides with the brightness: primary sits near 40 when light and
// 80 when dark, while onprimary goes from 100 to 20 and background from 99 to 10.
TEST(ColorSchemeTest, ASeedGivesItsHueToPrimaryAndTheTonesFollowTheBrightness) {
    const struct {
        QColor seed;
        bool dark;
    } cases[] = {{QColor(255, 0, 0), false}, {QColor(255, 0, 0), true},     {QColor(0, 255, 0), false},
                 {QColor(0, 0, 255), true},  {QColor(96, 125, 139), false}, {QColor(128, 128, 128), true}};
    for (const auto& c : cases) {
        const ColorScheme scheme = ColorScheme::fromSeed(c.seed, c.dark);
        const auto lch = [](const QColor& color) { return TonalPalette::toLch(color); };
        const double primaryTone = lch(scheme.primary()).l;
        EXPECT_NEAR(primaryTone, c.dark ? 80 : 40, 1.0) << c.seed.name().toStdString();
        EXPECT_NEAR(lch(*scheme.role(QStringLiteral("onprimary"))).l, c.dark ? 20 : 100, 1.0);
        EXPECT_NEAR(lch(*scheme.role(QStringLiteral("background"))).l, c.dark ? 10 : 99, 1.0);
        // A grey such as (128, 128, 128) has almost no chroma, which makes its hue meaningless, so
        // only seeds with chroma above 20 are held to their hue.
        if (TonalPalette::toLch(c.seed).c > 20) {
            double diff = std::abs(lch(scheme.primary()).h - lch(c.seed).h);
            // Hue is an angle: 358 and 3 differ by 355 as numbers but lie only 5 degrees apart.
            diff = std::min(diff, 360 - diff);
            EXPECT_LT(diff, 8) << c.seed.name().toStdString();
        }
        EXPECT_EQ(*scheme.role(QStringLiteral("shadow")), QColor(0, 0, 0));
    }
}

TEST(ColorSchemeTest, RoleTextReadsBackAsTheSameColour) {
    const ColorScheme scheme = ColorScheme::fromSeed(QColor(0x21, 0x96, 0xf3), false);
    for (const QColor& color : scheme.colors) {
        const QString text = ColorScheme::toText(color);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Color(0xff"))) << text.toStdString();
        EXPECT_EQ(ColorHelper::toColor(text), color.rgba()) << text.toStdString();
    }
}

class ThemeNotifierTest : public ::testing::Test {
protected:
    // MyTheme remembers its last brightness decision and ThemeNotifier its font service state in
    // statics, so both are cleared; otherwise an earlier test could decide the outcome of this
    // one.
    void SetUp() override {
        Database::setInstance(&db);
        ASSERT_TRUE(db.initialize(root.path()));
        MyTheme::reset();
        ThemeNotifier::resetFontService();
        theme = ThemeModel::createApplicationTheme(nullptr);
    }
    void TearDown() override {
        // The theme is disposed while the database is still registered. The instance pointer is
        // cleared afterwards because db dies with the fixture.
        theme->dispose();
        Database::setInstance(nullptr);
    }
    // Hands on setTheme's task without awaiting it, so callers wrap the call in QCoro::waitFor,
    // which runs an event loop until the task ends.
    QCoro::Task<> set(ThemeNotifier& n, const QString& brightness,
                      std::optional<QString> scheme = std::nullopt) {
        return n.setTheme(brightness, scheme);
    }

    // Members are destroyed in reverse order, so db goes before the directory it was initialized
    // in.
    test::TempRoot root;
    Database db;
    PlatformFakes fakes;
    std::shared_ptr<ThemeModel> theme;
};

TEST_F(ThemeNotifierTest, BrightnessWordsDecideTheThemeAndTheThemeModel) {
    ThemeNotifier notifier(MyTheme::deriveTheme(std::nullopt, theme.get()), theme.get());
    const struct {
        QString asked;
        std::optional<QString> remembered;
        bool dark;
        std::optional<QString> themeBrightness;
    } cases[] = {
        {QStringLiteral("DARK"), std::nullopt, true, QStringLiteral("dark")},
        {QStringLiteral("light"), std::nullopt, false, QStringLiteral("light")},
        // Another word keeps THEME's brightness and follows what was remembered.
        {QStringLiteral("system"), QStringLiteral("dark"), true, QStringLiteral("light")},
        {QStringLiteral("system"), QStringLiteral("light"), false, QStringLiteral("light")},
    };
    // The rows share one notifier and depend on their order: the light expected from the model in
    // the last two rows is left there by the second.
    for (const auto& c : cases) {
        // Each call stores the asked word, so the remembered one has to be written again
        // beforehand. In the third row dark is stored and system is asked: the notifier's theme
        // turns dark, the model stays light and the setting ends as system.
        if (c.remembered)
            Settings::instance().set(QStringLiteral("brightness"), Value(*c.remembered));
        QCoro::waitFor(set(notifier, c.asked));
        EXPECT_EQ(notifier.theme().dark, c.dark) << c.asked.toStdString();
        EXPECT_EQ(theme->brightness(), c.themeBrightness) << c.asked.toStdString();
        EXPECT_TRUE(Settings::instance().get(QStringLiteral("brightness")).deepEquals(Value(c.asked)));
    }
}

TEST_F(ThemeNotifierTest, AColourSchemeBecomesTheSeedAndIsKeptInTheThemeModel) {
    ThemeNotifier notifier(MyTheme::deriveTheme(std::nullopt, theme.get()), theme.get());
    int notified = 0;
    notifier.addListener([&] { ++notified; });
    QCoro::waitFor(set(notifier, QStringLiteral("light"), QStringLiteral("#ff0000")));
    EXPECT_EQ(notifier.theme().seed, QColor(255, 0, 0));
    EXPECT_EQ(theme->colorscheme(), QStringLiteral("#ff0000"));
    // Brightness and colour arrive in one call, and the listener hears of both through a single
    // notification.
    EXPECT_EQ(notified, 1);
    // Only a colour changes nothing of the brightness, and a word that is no colour gives no seed.
    QCoro::waitFor(set(notifier, QStringLiteral("dark")));
    EXPECT_EQ(notifier.theme().seed, QColor(255, 0, 0));
    QCoro::waitFor(set(notifier, QStringLiteral("dark"), QStringLiteral("notacolour")));
    // Leaving the scheme out kept the red seed above, whereas a given word that is no colour
    // clears it; the brightness is still applied.
    EXPECT_EQ(notifier.theme().seed, std::nullopt);
    EXPECT_TRUE(notifier.theme().dark);
}

TEST_F(ThemeNotifierTest, RolesAreMirroredIntoTheThemeModelAsColourTexts) {
    ThemeNotifier notifier(MyTheme::deriveTheme(std::nullopt, theme.get()), theme.get());
    QCoro::waitFor(set(notifier, QStringLiteral("light"), QStringLiteral("#ff0000")));
    notifier.mapSystemThemeBindables();
    for (const char* role : ColorScheme::roles()) {
        const auto text = theme->role(QLatin1String(role));
        // Fatal on failure, because the text is dereferenced on the next line.
        ASSERT_TRUE(text) << role;
        EXPECT_EQ(ColorHelper::toColor(*text), notifier.theme().scheme.role(QLatin1String(role))->rgba())
            << role;
    }
}

TEST_F(ThemeNotifierTest, TheStartThemeIsLightBlueGreyAndTheFontServiceAppliesLightBlueOnce) {
    const ThemeData start = MyTheme::deriveTheme(std::nullopt, theme.get());
    EXPECT_FALSE(start.dark);
    EXPECT_EQ(start.seed, QColor::fromRgba(*ColorHelper::toColor(QStringLiteral("bluegrey"))));
    ThemeNotifier first(start, theme.get());
    ThemeNotifier second(start, theme.get());
    int notified = 0;
    second.addListener([&] { ++notified; });
    // Lets pending events run before the checks. The listener is already attached by then, so a
    // notification from the second notifier would be counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ThemeNotifier::fontServiceLoaded());
    EXPECT_EQ(theme->colorscheme(), QStringLiteral("lightblue"));
    EXPECT_EQ(theme->brightness(), QStringLiteral("light"));
    EXPECT_EQ(notified, 0);
}

TEST_F(ThemeNotifierTest, ThemeElementRolesOverrideTheSurroundingScheme) {
    const ColorScheme around = ColorScheme::fromSeed(QColor(0, 0, 255), false);
    auto element = std::make_shared<ThemeModel>(nullptr);
    element->setRole(QStringLiteral("primary"), Value(QStringLiteral("#00ff00")));
    const ThemeData data = applyCustomizations(around, *element);
    EXPECT_EQ(data.scheme.primary(), QColor(0, 255, 0));
    // A role the element does not set comes through unchanged from the surrounding scheme.
    EXPECT_EQ(data.scheme.role(QStringLiteral("secondary")), around.role(QStringLiteral("secondary")));
    EXPECT_FALSE(data.dark);
    element->setBrightness(Value(QStringLiteral("dark")));
    // The element's own brightness wins over the light scheme around it.
    EXPECT_TRUE(applyCustomizations(around, *element).dark);
    element->dispose();
}

TEST(MyThemeTest, AnUnknownWordRepeatsTheLastDecision) {
    PlatformFakes fakes;
    fakes.deviceInfo.dark = true;
    MyTheme::reset();
    // After a reset the remembered decision is light, so an unknown word gives false.
    EXPECT_FALSE(MyTheme::getBrightness(QStringLiteral("sepia")));
    // The word platform takes the faked device's dark setting and becomes the new remembered
    // decision, which the next call repeats.
    EXPECT_TRUE(MyTheme::getBrightness(QStringLiteral("platform")));
    EXPECT_TRUE(MyTheme::getBrightness(QStringLiteral("sepia")));
    // No word at all means light and is remembered too, so sepia now gives false where it gave
    // true before.
    EXPECT_FALSE(MyTheme::getBrightness(std::nullopt));
    EXPECT_FALSE(MyTheme::getBrightness(QStringLiteral("sepia")));
}

} // namespace
} // namespace vyn
