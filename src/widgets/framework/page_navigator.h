#pragma once

#include "data/value.h"

#include <QCoroTask>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace vyn {

/// A page view on the page stack: told when a page comes to the top with returned values, asked for
/// its own page's return values when it is removed, and told after every change of the stack.
class INavigatorObserver {
public:
    virtual ~INavigatorObserver() = default;
    virtual void onNavigatorPush(const std::optional<ValueMap>& parameters) = 0;
    virtual ValueMap onNavigatorPop() = 0;
    virtual void onNavigatorChange() = 0;
};

/// The device orientations a page may be shown in, in the platform's order of preference.
enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

/// What page views ask of the page stack and the device. The navigation installs its implementation
/// (`PageNavigator::setInstance`); without one a page view counts as the only page, on top, and going
/// back does nothing.
class IPageNavigator {
public:
    virtual ~IPageNavigator() = default;
    /// The position from the top (0) of the stack page that holds `context`; none when it lies on no
    /// page of the stack.
    virtual std::optional<int> positionInStack(QObject* context) const;
    virtual int pageCount() const { return 1; }
    /// Closes `pages` pages from the top.
    virtual void back(int pages) { (void)pages; }
    /// Closes pages until the one `until` names (a page, or "[n]").
    virtual void backUntil(const QString& until) { (void)until; }
    /// Registers (once) and removes a page view that follows the stack.
    virtual void addObserver(INavigatorObserver* observer) { (void)observer; }
    virtual void removeObserver(INavigatorObserver* observer) { (void)observer; }
    /// Asked before the page whose model is `page` leaves the stack by going back (the back event, the
    /// Escape key, the swipe from the edge, the system's back button); an answer of false keeps it.
    using BackGuard = std::function<QCoro::Task<bool>()>;
    /// Registers `guard` for `owner` (a view), replacing the one it had.
    virtual void addBackGuard(const void* owner, const void* page, BackGuard guard) {
        (void)owner;
        (void)page;
        (void)guard;
    }
    virtual void removeBackGuard(const void* owner) { (void)owner; }
    /// A check the back button and the Escape key make before anything else, before the back guards
    /// too, on the page that holds `context`: an answer of false keeps the page and asks nothing more
    /// (the check did something else instead, such as closing a drawer). Answers an id for
    /// `removeLeaveCheck` (0 when checks are not kept).
    virtual int addLeaveCheck(QObject* context, std::function<bool()> mayLeave) {
        (void)context;
        (void)mayLeave;
        return 0;
    }
    virtual void removeLeaveCheck(int id) { (void)id; }
    /// The orientations the platform may turn the screen to.
    virtual void setPreferredOrientations(const std::vector<DeviceOrientation>& orientations) {
        (void)orientations;
    }
};

class PageNavigator {
public:
    /// The installed navigator, or the neutral one.
    static IPageNavigator& instance();
    /// Installs `navigator` (null restores the neutral one); the caller keeps ownership.
    static void setInstance(IPageNavigator* navigator);
    /// The orientations a page's orientation word allows: "landscape" the two landscapes, "portrait" the
    /// two portraits, anything else (none included) all four (trimmed, any case).
    static std::vector<DeviceOrientation> orientationsFor(const std::optional<QString>& orientation);
};

} // namespace vyn
