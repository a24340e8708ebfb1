#pragma once

#include <QString>

#include <pugixml.hpp>

#include <optional>

namespace vyn {

/// Where, when and by whom a field was last answered: the position known then, the time in
/// milliseconds since the epoch, and the signed-in user's claims "key" and "name". Each part may be
/// absent.
struct AnswerStamp {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<qint64> epoch;
    std::optional<QString> user;
    std::optional<QString> username;

    /// A stamp of now: the system's last location and the current application's user.
    static AnswerStamp now();
    /// The stamp a stored answer carries in its attributes "latitude", "longitude", "altitude" and
    /// "epoch".
    static AnswerStamp fromAttributes(const pugi::xml_node& element);

    /// Appends to `element`, each only when known and in this order: "latitude", "longitude",
    /// "altitude", "epoch", "time" (the epoch as local "yyyy-MM-dd HH:mm:ss.zzz"), "user" and
    /// "username". Attributes already there are left alone.
    void serialize(pugi::xml_node element) const;

    bool operator==(const AnswerStamp&) const = default;
};

} // namespace vyn
