/*
 * Holds the drag devices, the scroll bar switch and an optional platform name as a value: each
 * with-method changes one of them in a copy and leaves the original as it was. Without a name of
 * its own, a behaviour asks for the platform at each query, so its answer can change with the
 * system.
 */
#include "views/proper_scroll_behavior.h"

#include "platform/platform.h"
#include "system/system.h"

namespace vyn {

ProperScrollBehavior::ProperScrollBehavior()
    : m_dragDevices{PointerKind::touch, PointerKind::stylus, PointerKind::invertedStylus,
                    PointerKind::trackpad, PointerKind::unknown} {}

ProperScrollBehavior ProperScrollBehavior::withScrollbars(bool scrollbars) const {
    ProperScrollBehavior copy = *this;
    copy.m_scrollbars = scrollbars;
    return copy;
}

ProperScrollBehavior ProperScrollBehavior::withDragDevices(std::set<PointerKind> devices) const {
    ProperScrollBehavior copy = *this;
    copy.m_dragDevices = std::move(devices);
    return copy;
}

ProperScrollBehavior ProperScrollBehavior::withPlatform(QString name) const {
    ProperScrollBehavior copy = *this;
    copy.m_platform = std::move(name);
    return copy;
}

bool ProperScrollBehavior::showsScrollbarOn(const QString& platform) const {
    if (!m_scrollbars)
        return false;
    // Case and outer spaces don't count: " iOS " matches "ios". A name outside these three shows
    // the bar.
    const QString name = platform.trimmed().toLower();
    return name != QLatin1String("android") && name != QLatin1String("fuchsia") &&
           name != QLatin1String("ios");
}

QString ProperScrollBehavior::platform() {
    if (const System* system = System::existing())
        return system->useragent().value_or(QString());
    return Platform::useragent().value_or(QString());
}

} // namespace vyn
