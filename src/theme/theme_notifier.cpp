/*
 * Builds colour themes from a colour text and a brightness, and swaps the current one while
 * telling listeners. A colour text becomes a seed, the seed a ColorScheme, and the scheme a
 * QPalette when widgets need one. setTheme is where the inputs meet: it reads the model and the
 * settings, writes the inputs back, replaces the theme and then notifies. The last brightness
 * decision and the state of the font load are shared by the whole process, so they outlive a
 * single notifier.
 */
#include "theme/theme_notifier.h"

#include "helper/log.h"
#include "observable/color.h"
#include "platform/platform_services.h"
#include "store/records.h"
#include "system/system.h"
#include "widgets/theme/theme_model.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTimer>

namespace vyn {

namespace {

// lastDark is empty until getBrightness has decided something; the two font flags differ between
// scheduling the load and the timer firing.
struct ThemeGlobals {
    std::optional<bool> lastDark;
    bool fontLoadStarted = false;
    bool fontLoaded = false;
};

ThemeGlobals& themeGlobals() {
    static ThemeGlobals g;
    return g;
}

// Gives none both for a missing text and for one that is no colour, so callers need only one
// fallback. The top byte of the number is the alpha: 0x80FF0000 gives a half-transparent red.
std::optional<QColor> colorOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const std::optional<quint32> argb = ColorHelper::toColor(*text);
    if (!argb)
        return std::nullopt;
    return QColor::fromRgba(*argb);
}

ColorScheme schemeFor(const std::optional<QColor>& seed, bool dark) {
    return seed ? ColorScheme::fromSeed(*seed, dark) : ColorScheme::fallback(dark);
}

} // namespace

QPalette ThemeData::palette() const {
    // The result is dereferenced at once, so each name used below has to be a role the scheme
    // knows.
    const auto c = [this](const char* role) { return *scheme.role(QLatin1String(role)); };
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c("background"));
        p.setColor(group, QPalette::WindowText, c("onbackground"));
        p.setColor(group, QPalette::Base, c("surface"));
        p.setColor(group, QPalette::AlternateBase, c("surfacevariant"));
        p.setColor(group, QPalette::Text, c("onsurface"));
        p.setColor(group, QPalette::Button, c("surface"));
        p.setColor(group, QPalette::ButtonText, c("primary"));
        p.setColor(group, QPalette::Highlight, c("primary"));
        p.setColor(group, QPalette::HighlightedText, c("onprimary"));
        p.setColor(group, QPalette::ToolTipBase, c("inversesurface"));
        p.setColor(group, QPalette::ToolTipText, c("oninversesurface"));
        p.setColor(group, QPalette::Link, c("primary"));
        p.setColor(group, QPalette::PlaceholderText, c("onsurfacevariant"));
        p.setColor(group, QPalette::BrightText, c("error"));
        p.setColor(group, QPalette::Shadow, c("shadow"));
        p.setColor(group, QPalette::Mid, c("outline"));
    }
    // The loop gave the Disabled group full-strength colours; these three text roles are
    // overwritten afterwards, so this has to stay behind the loop. At 0.38 the alpha is about 97
    // of 255.
    QColor disabled = c("onsurface");
    disabled.setAlphaF(0.38);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

ThemeData MyTheme::deriveTheme(const std::optional<QString>& colorText, ThemeModel* theme) {
    ThemeData data;
    data.seed = colorOf(colorText);
    if (!data.seed)
        data.seed = colorOf(QStringLiteral("bluegrey"));
    // Last resort if even the named colour is not understood: from here on the seed is set, which
    // the dereference below relies on.
    if (!data.seed)
        data.seed = QColor(0x60, 0x7d, 0x8b);
    data.dark = getBrightness(theme ? theme->brightness() : std::nullopt);
    data.scheme = ColorScheme::fromSeed(*data.seed, data.dark);
    return data;
}

bool MyTheme::getBrightness(const std::optional<QString>& brightness) {
    ThemeGlobals& g = themeGlobals();
    std::optional<bool> dark;
    if (!brightness)
        dark = false;
    else if (*brightness == QLatin1String("system") || *brightness == QLatin1String("platform"))
        dark = PlatformServices::deviceInfo().prefersDark();
    else if (*brightness == QLatin1String("dark"))
        dark = true;
    else if (*brightness == QLatin1String("light"))
        dark = false;
    else
        dark = g.lastDark;
    // An unknown text takes over lastDark as it stands: after "dark" it gives dark, and with no
    // decision yet the value stays empty and the answer is light.
    g.lastDark = dark;
    return dark.value_or(false);
}

void MyTheme::reset() {
    themeGlobals().lastDark.reset();
}

ThemeNotifier::ThemeNotifier(ThemeData start, ThemeModel* theme)
    : m_theme(std::move(start))
    , m_model(theme) {
    ThemeGlobals& g = themeGlobals();
    if (g.fontLoadStarted)
        return;
    g.fontLoadStarted = true;
    const std::weak_ptr<bool> alive = m_alive;
    // The font service loads on the event loop's next turn; the first notifier then applies the
    // THEME values (or the program's defaults) with the service's fonts.
    QTimer::singleShot(0, [this, alive] {
        // Set before the check, so the load counts as done even if the notifier went before the
        // timer fired. m_alive is released with the notifier, which expires the weak pointer.
        themeGlobals().fontLoaded = true;
        if (alive.expired())
            return;
        ThemeModel* model = this->model();
        const QString brightness =
            model ? model->brightness().value_or(QStringLiteral("light")) : QStringLiteral("light");
        const QString scheme =
            model ? model->colorscheme().value_or(QStringLiteral("lightblue")) : QStringLiteral("lightblue");
        setTheme(brightness, scheme);
    });
}

ThemeNotifier::~ThemeNotifier() {
    *m_alive = false;
}

bool ThemeNotifier::fontServiceLoaded() {
    return themeGlobals().fontLoaded;
}

std::optional<QString> ThemeNotifier::installedFamily(const QString& family) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    for (const QString& known : QFontDatabase::families())
        if (known.compare(family, Qt::CaseInsensitive) == 0)
            return known;
    return std::nullopt;
}

void ThemeNotifier::resetFontService() {
    themeGlobals().fontLoadStarted = false;
    themeGlobals().fontLoaded = false;
}

ThemeModel* ThemeNotifier::model() const {
    if (m_model)
        return m_model;
    System* system = System::existing();
    return system ? system->theme() : nullptr;
}

// Awaits nothing, so the theme is already replaced and the listeners told when the caller gets the
// task back.
QCoro::Task<> ThemeNotifier::setTheme(QString brightness, std::optional<QString> colorscheme) {
    // Read before the new text is stored under the same key further down; otherwise the old choice
    // would be lost.
    const Value remembered = Settings::instance().get(QStringLiteral("brightness"));
    const bool rememberedDark = remembered.isText() && remembered.toText() == QLatin1String("dark");
    ThemeModel* theme = model();

    ThemeData next;
    next.font = theme ? theme->font() : QStringLiteral("Roboto");
    if (fontServiceLoaded())
        next.textFont = installedFamily(next.font);

    const QString lower = brightness.toLower();
    if (lower == QLatin1String("light")) {
        next.dark = false;
        if (theme)
            theme->setBrightness(Value(QStringLiteral("light")));
    } else if (lower == QLatin1String("dark")) {
        next.dark = true;
        if (theme)
            theme->setBrightness(Value(QStringLiteral("dark")));
    } else {
        next.dark = rememberedDark;
    }
    Settings::instance().set(QStringLiteral("brightness"), Value(brightness));

    // A given text goes to the model even if it is no colour; the seed is then empty and schemeFor
    // uses the fallback scheme of that brightness.
    if (colorscheme) {
        next.seed = colorOf(colorscheme);
        if (theme)
            theme->setColorscheme(Value(*colorscheme));
    } else {
        next.seed = colorOf(theme ? theme->colorscheme() : std::nullopt);
    }
    next.scheme = schemeFor(next.seed, next.dark);
    m_theme = std::move(next);
    notify();
    co_return;
}

void ThemeNotifier::mapSystemThemeBindables() {
    ThemeModel* theme = model();
    if (!theme)
        return;
    const auto& roles = ColorScheme::roles();
    // Names and colours are paired by index, so roles() and scheme.colors have to keep the same
    // order and length.
    for (std::size_t i = 0; i < roles.size(); ++i)
        theme->setRole(QLatin1String(roles[i]), Value(ColorScheme::toText(m_theme.scheme.colors[i])));
}

int ThemeNotifier::addListener(std::function<void()> listener) {
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ThemeNotifier::removeListener(int id) {
    m_listeners.erase(id);
}

void ThemeNotifier::notify() {
    // Iterates over a copy, because a listener may add or remove listeners. One removed during the
    // round is still called in it, and one added waits for the next.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        if (listener)
            listener();
}

ThemeData applyCustomizations(const ColorScheme& scheme, const ThemeModel& model) {
    ThemeData data;
    try {
        data.dark = model.brightness() == QStringLiteral("dark");
        data.scheme = scheme;
        data.scheme.dark = data.dark;
        for (const char* role : ColorScheme::roles())
            if (auto color = colorOf(model.role(QLatin1String(role))))
                data.scheme.setRole(QLatin1String(role), *color);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("applyCustomizations"));
        // Discards roles already replaced, so a failure midway gives the plain scheme and not a
        // mixture.
        data = ThemeData{};
        data.scheme = scheme;
    }
    return data;
}

} // namespace vyn
