#pragma once

#include "data/value.h"

#include <pugixml.hpp>

#include <QString>

#include <optional>

namespace vyn {

/// One GPS fix. A field the position service did not give stays absent, never zero.
class Payload {
public:
    std::optional<double> accuracy;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> speed;
    std::optional<double> speedaccuracy;
    std::optional<double> heading;
    /// Milliseconds since the epoch when the fix reached the program.
    std::optional<qint64> epoch;
    /// The claims "key" and "name" of the current application's signed-in user.
    std::optional<QString> user;
    std::optional<QString> username;

    /// The fix as one row of texts: absent reals read "0.0", an absent epoch "0", absent texts "".
    Value map() const;
    /// Appends the present fields to `element` as attributes ("time" with the epoch); the element's
    /// own attributes are left alone.
    void serialize(pugi::xml_node element) const;

    /// The epoch as local "yyyy-MM-dd HH:mm:ss.zzz".
    static QString timeText(qint64 epoch);
};

} // namespace vyn
