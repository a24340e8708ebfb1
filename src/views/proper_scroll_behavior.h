#pragma once

#include <QString>

#include <optional>
#include <set>

namespace vyn {

/// The kinds of pointer that can drag a scrolled area.
enum class PointerKind { touch, mouse, stylus, invertedStylus, trackpad, unknown };

/// How scrolled areas behave: which pointers drag their content, and whether they show a scroll bar
/// of their own. On desktop systems every scrolled area shows one, along either axis; on phone
/// systems none does. The mouse drags content only when a caller lets it (a copy with other drag
/// devices).
class ProperScrollBehavior {
public:
    /// Every kind of pointer but the mouse drags; scroll bars where the platform shows them.
    ProperScrollBehavior();

    const std::set<PointerKind>& dragDevices() const { return m_dragDevices; }
    bool canDrag(PointerKind kind) const { return m_dragDevices.count(kind) > 0; }
    /// Whether scroll bars are shown automatically at all (a copy may switch them off).
    bool scrollbars() const { return m_scrollbars; }

    /// A copy with scroll bars switched on or off.
    ProperScrollBehavior withScrollbars(bool scrollbars) const;
    /// A copy whose content these pointers drag.
    ProperScrollBehavior withDragDevices(std::set<PointerKind> devices) const;
    /// A copy for the platform `name` instead of the one the theme is for.
    ProperScrollBehavior withPlatform(QString name) const;
    /// The platform this behaviour shows scroll bars for.
    QString targetPlatform() const { return m_platform.value_or(platform()); }
    /// Whether a scrolled area shows a scroll bar of its own under this behaviour on its platform.
    bool showsScrollbar() const { return showsScrollbarOn(targetPlatform()); }

    /// Touch and the mouse.
    static std::set<PointerKind> touchAndMouse() { return {PointerKind::touch, PointerKind::mouse}; }

    /// Whether a scrolled area shows a scroll bar under this behaviour on `platform` (a system name
    /// such as "linux", "windows", "android"): never on Android, Fuchsia and iOS.
    bool showsScrollbarOn(const QString& platform) const;
    /// The system the current theme is for: SYSTEM's user agent when set, else this system.
    static QString platform();

private:
    std::set<PointerKind> m_dragDevices;
    bool m_scrollbars = true;
    std::optional<QString> m_platform;
};

} // namespace vyn
