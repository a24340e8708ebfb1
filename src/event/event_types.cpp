/*
 * Translates event kinds to their names and back through a single ordered list. A kind's numeric
 * value is its index in that list, so both directions and the list of all kinds depend on the same
 * order.
 */
#include "event/event_types.h"

#include <QStringList>

namespace vyn::EventKinds {

namespace {

// In the order of the enumeration.
const QStringList& names() {
    // Position is meaning here: value 0 is "alert" and value 10 is "execute". A name inserted on
    // one side only, list or enumeration, shifts every later kind to a wrong name.
    static const QStringList list = {
        "alert",        "animate",
        "back",         "build",
        "clear",        "close",
        "closeroute",   "complete",
        "cont",         "copy",
        "execute",      "export",
        "focusnode",    "home",
        "keypress",     "signInWithJwt",
        "logoff",       "signInWithFirebase",
        "maximize",     "minimize",
        "open",         "openjstemplate",
        "openroute",    "post",
        "quit",         "refresh",
        "replace",      "replaceroute",
        "reset",        "saveas",
        "save",         "scroll",
        "scrollto",     "set",
        "showdebug",    "showlog",
        "showtemplate", "sort",
        "sound",        "start",
        "stash",        "stop",
        "theme",        "toast",
        "trigger",      "validate",
        "wait",
    };
    return list;
}

} // namespace

const std::vector<EventTypes>& all() {
    static const std::vector<EventTypes> kinds = [] {
        std::vector<EventTypes> list;
        for (int i = 0; i < names().size(); ++i)
            list.push_back(EventTypes(i));
        return list;
    }();
    return kinds;
}

QString name(EventTypes type) {
    const int index = int(type);
    // A value outside the list gives an empty string, so the prefixed form is then just
    // "EventTypes.".
    return index >= 0 && index < names().size() ? names().at(index) : QString();
}

QString toString(EventTypes type) {
    return QStringLiteral("EventTypes.") + name(type);
}

std::optional<EventTypes> fromName(const QString& name) {
    // The match is exact and case-sensitive: "signInWithJwt" is found, "signinwithjwt" gives none.
    const qsizetype index = names().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return EventTypes(index);
}

} // namespace vyn::EventKinds
