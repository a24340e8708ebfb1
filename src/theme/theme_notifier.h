#pragma once

#include "theme/color_scheme.h"

#include <QCoroTask>
#include <QPalette>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace vyn {

class ThemeModel;

/// The program's theme: brightness, seed colour, font family and the colour scheme they give.
struct ThemeData {
    bool dark = false;
    std::optional<QColor> seed;
    QString font = QStringLiteral("Roboto");
    /// The font family the font service found for `font`; none while the service has not loaded.
    std::optional<QString> textFont;
    ColorScheme scheme = ColorScheme::fallback(false);

    /// The widgets' palette for this theme.
    QPalette palette() const;
};

/// The start theme and the brightness the THEME model asks for.
class MyTheme {
public:
    /// The theme for a colour text (blue-grey when it gives no colour) in `getBrightness`.
    static ThemeData deriveTheme(const std::optional<QString>& colorText, ThemeModel* theme);
    /// True for dark: "dark" is dark, "light" or none light, "system"/"platform" the platform's own;
    /// any other text repeats the last decision. Each decision is remembered.
    static bool getBrightness(const std::optional<QString>& brightness);
    /// Forgets the last decision (tests).
    static void reset();
};

/// Holds the current theme and tells its listeners when it changes. The THEME model mirrors it: its
/// brightness, colour scheme and font are the inputs, its 25 colour roles the outputs.
class ThemeNotifier {
public:
    /// `theme` is the THEME model (none: the System's).
    explicit ThemeNotifier(ThemeData start, ThemeModel* theme = nullptr);
    ~ThemeNotifier();
    ThemeNotifier(const ThemeNotifier&) = delete;
    ThemeNotifier& operator=(const ThemeNotifier&) = delete;

    const ThemeData& theme() const { return m_theme; }

    /// Applies a brightness ("light", "dark", anything else: the remembered one) and, when given, a
    /// colour scheme text, remembers the brightness text, and notifies.
    QCoro::Task<> setTheme(QString brightness, std::optional<QString> colorscheme = std::nullopt);
    /// Copies the 25 colour roles into THEME as "Color(0x...)" texts.
    void mapSystemThemeBindables();

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    /// Whether the font service has loaded (it loads once, when the first notifier is made).
    static bool fontServiceLoaded();
    /// The installed family named `family` (matched without regard to case), spelled as the system
    /// spells it; none when it is not installed or there is no GUI application.
    static std::optional<QString> installedFamily(const QString& family);
    /// Forgets the font service's load (tests).
    static void resetFontService();

private:
    ThemeModel* model() const;
    void notify();

    ThemeData m_theme;
    ThemeModel* m_model;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// A theme from `scheme` in which the colour roles the model sets (as colour texts) replace the
/// scheme's; dark when the model's brightness is "dark".
ThemeData applyCustomizations(const ColorScheme& scheme, const ThemeModel& model);

} // namespace vyn
