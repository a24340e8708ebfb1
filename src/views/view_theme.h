#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

/// The colours of the current theme that views fall back to: the role's value in the scope THEME of the
/// current application (with none current, the program's THEME) when it reads as a colour, else the
/// colour of the built-in light scheme.
class ViewTheme {
public:
    /// The colour a theme element gives a role, or none to leave it to the theme around it.
    using Resolver = std::function<std::optional<QColor>(const QString& role)>;

    /// While it lives, `color` asks `resolver` first (the innermost override first). Theme elements
    /// hold one while the views below them build.
    class Override {
    public:
        explicit Override(Resolver resolver);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;
    };

    /// A role by its lower-case name ("primary", "oninversesurface", ...); black for an unknown role.
    static QColor color(const QString& role);
    /// The built-in light scheme's colour of `role`, or none.
    static std::optional<QColor> defaultColor(const QString& role);
};

} // namespace vyn
