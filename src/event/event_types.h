#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vyn {

/// The kinds of request an `Event` carries. The name of a kind is the name of its event function in
/// event strings.
enum class EventTypes {
    alert,
    animate,
    back,
    build,
    clear,
    close,
    closeroute,
    complete,
    cont,
    copy,
    execute,
    export_,
    focusnode,
    home,
    keypress,
    signInWithJwt,
    logoff,
    signInWithFirebase,
    maximize,
    minimize,
    open,
    openjstemplate,
    openroute,
    post,
    quit,
    refresh,
    replace,
    replaceroute,
    reset,
    saveas,
    save,
    scroll,
    scrollto,
    set,
    showdebug,
    showlog,
    showtemplate,
    sort,
    sound,
    start,
    stash,
    stop,
    theme,
    toast,
    trigger,
    validate,
    wait,
};

namespace EventKinds {

/// Every kind, in declaration order.
const std::vector<EventTypes>& all();
/// The kind's name ("export" for `EventTypes::export_`).
QString name(EventTypes type);
/// "EventTypes." followed by the name.
QString toString(EventTypes type);
/// The kind whose name is exactly `name` (case-sensitive), none otherwise.
std::optional<EventTypes> fromName(const QString& name);

} // namespace EventKinds

} // namespace vyn
