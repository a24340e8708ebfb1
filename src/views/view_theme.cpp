/*
 * Turns the name of a colour role into a colour by asking several sources in turn. Live overrides
 * come first, then the theme scope, then a fixed table, and black ends the chain, so a caller gets
 * a colour in every case. The overrides form one stack for the whole program, which grows and
 * shrinks with the lifetime of the Override objects.
 */
#include "views/view_theme.h"

#include "observable/application_context.h"
#include "observable/color.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "system/system.h"
#include "widgets/theme/theme_model.h"

#include <QHash>

#include <optional>
#include <vector>

namespace vyn {

namespace {
std::vector<ViewTheme::Resolver>& overrides() {
    static std::vector<ViewTheme::Resolver> stack;
    return stack;
}

// A current application without a THEME scope also falls through to the program's own theme. The
// answer may be null, and color then goes straight to the built-in scheme.
std::shared_ptr<Scope> themeScope() {
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        if (auto scope = manager->of(QStringLiteral("THEME")))
            return scope;
    // With no application current (the launcher) the program's own theme is the current one.
    if (System* system = System::existing())
        if (ThemeModel* theme = system->theme())
            return theme->scope();
    return nullptr;
}
} // namespace

ViewTheme::Override::Override(Resolver resolver) {
    overrides().push_back(std::move(resolver));
}

// Takes off the newest resolver, whichever it is, so overrides must end in the reverse order of
// their making, as nested blocks do.
ViewTheme::Override::~Override() {
    overrides().pop_back();
}

std::optional<QColor> ViewTheme::defaultColor(const QString& role) {
    // A light scheme built from a violet seed.
    static const QHash<QString, quint32> scheme{
        {QStringLiteral("background"), 0xFFFFFBFE},
        {QStringLiteral("onbackground"), 0xFF1C1B1F},
        {QStringLiteral("shadow"), 0xFF000000},
        {QStringLiteral("outline"), 0xFF79747E},
        {QStringLiteral("surface"), 0xFFFFFBFE},
        {QStringLiteral("onsurface"), 0xFF1C1B1F},
        {QStringLiteral("surfacevariant"), 0xFFE7E0EC},
        {QStringLiteral("onsurfacevariant"), 0xFF49454F},
        {QStringLiteral("inversesurface"), 0xFF313033},
        {QStringLiteral("oninversesurface"), 0xFFF4EFF4},
        {QStringLiteral("primary"), 0xFF6750A4},
        {QStringLiteral("onprimary"), 0xFFFFFFFF},
        {QStringLiteral("primarycontainer"), 0xFFEADDFF},
        {QStringLiteral("onprimarycontainer"), 0xFF21005D},
        {QStringLiteral("inverseprimary"), 0xFFD0BCFF},
        {QStringLiteral("secondary"), 0xFF625B71},
        {QStringLiteral("onsecondary"), 0xFFFFFFFF},
        {QStringLiteral("secondarycontainer"), 0xFFE8DEF8},
        {QStringLiteral("onsecondarycontainer"), 0xFF1D192B},
        {QStringLiteral("tertiarycontainer"), 0xFFFFD8E4},
        {QStringLiteral("ontertiarycontainer"), 0xFF31111D},
        {QStringLiteral("error"), 0xFFB3261E},
        {QStringLiteral("onerror"), 0xFFFFFFFF},
        {QStringLiteral("errorcontainer"), 0xFFF9DEDC},
        {QStringLiteral("onerrorcontainer"), 0xFF410E0B},
    };
    // Names are matched as written, so a role with capitals finds nothing.
    const auto it = scheme.constFind(role);
    if (it == scheme.constEnd()) {
        return std::nullopt;
    }
    // The numbers hold alpha, red, green and blue: 0xFF6750A4 gives an opaque 103, 80, 164.
    return QColor::fromRgba(*it);
}

QColor ViewTheme::color(const QString& role) {
    const auto& stack = overrides();
    // Goes from the newest override back; one that answers none passes the role on. The stack is
    // walked in place, so a resolver must not make or end an override of its own that outlasts or
    // precedes this call.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (const auto color = (*it)(role)) {
            return *color;
        }
    }
    if (const auto scope = themeScope()) {
        // The role primary is looked up as primary.value; a missing value, or one that does not
        // read as a colour, falls through to the built-in scheme.
        if (const auto observable = scope->observable(role + QStringLiteral(".value"))) {
            const Value v = observable->get();
            if (const auto argb = Color::of(v)) {
                return QColor::fromRgba(*argb);
            }
            // The theme keeps its roles as the printed form of a colour ("Color(0xff006493)").
            if (v.isText()) {
                if (const auto argb = ColorHelper::toRoleColor(v.toText())) {
                    return QColor::fromRgba(*argb);
                }
            }
        }
    }
    return defaultColor(role).value_or(QColor(Qt::black));
}

} // namespace vyn
