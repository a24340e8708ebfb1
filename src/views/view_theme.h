#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace vyn {

/// The colours of the current theme that views fall back to: the role's value in the scope THEME of the
/// current application when it reads as a colour, else the colour of the built-in light scheme.
class ViewTheme {
public:
    /// A role by its lower-case name ("primary", "oninversesurface", ...); black for an unknown role.
    static QColor color(const QString& role);
    /// The built-in light scheme's colour of `role`, or none.
    static std::optional<QColor> defaultColor(const QString& role);
};

} // namespace vyn
