/*
 * Writes a fix out in two forms that treat absent fields differently: a row with every column
 * filled, and XML attributes for the present fields alone. Both walk one table of the real-valued
 * fields and derive the time text from the epoch.
 */
#include "datasources/gps/payload.h"

#include "helper/s.h"

#include <QDateTime>

#include <array>
#include <utility>

namespace vyn {

namespace {

using RealField = std::pair<const char*, std::optional<double> Payload::*>;

// Pairs each output name with its member, so a real added here reaches both map() and serialize();
// the count 7 must grow with it.
constexpr std::array<RealField, 7> kReals{{
    {"accuracy", &Payload::accuracy},
    {"latitude", &Payload::latitude},
    {"longitude", &Payload::longitude},
    {"altitude", &Payload::altitude},
    {"speed", &Payload::speed},
    {"speedaccuracy", &Payload::speedaccuracy},
    {"heading", &Payload::heading},
}};

void setAttribute(pugi::xml_node element, const char* name, const QString& value) {
    // Appends without looking for the name, so serializing twice into one element would repeat its
    // attributes.
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

} // namespace

QString Payload::timeText(qint64 epoch) {
    return QDateTime::fromMSecsSinceEpoch(epoch).toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

Value Payload::map() const {
    Value row = Value::map();
    ValueMap& fields = row.asMap();
    for (const auto& [name, field] : kReals)
        fields.insert(QLatin1String(name), Value(S::realToText((this->*field).value_or(0.0))));
    fields.insert(QStringLiteral("epoch"), Value(QString::number(epoch.value_or(0))));
    // Tells an absent epoch from a present 0: both read "0" above, but only the present one gets a
    // date here.
    fields.insert(QStringLiteral("time"), Value(epoch ? timeText(*epoch) : QString(QLatin1String(""))));
    fields.insert(QStringLiteral("user"), Value(user.value_or(QString(QLatin1String("")))));
    fields.insert(QStringLiteral("username"), Value(username.value_or(QString(QLatin1String("")))));
    return row;
}

void Payload::serialize(pugi::xml_node element) const {
    for (const auto& [name, field] : kReals)
        if (const std::optional<double>& value = this->*field)
            setAttribute(element, name, S::realToText(*value));
    if (epoch) {
        setAttribute(element, "epoch", QString::number(*epoch));
        setAttribute(element, "time", timeText(*epoch));
    }
    if (user)
        setAttribute(element, "user", *user);
    if (username)
        setAttribute(element, "username", *username);
}

} // namespace vyn
