/*
 * Gathers where, when and by whom an answer was given, writes it to XML attributes and reads part
 * of it back. now() fills a stamp from the system's location, the clock and the current user, and
 * serialize() appends the parts that are known. fromAttributes() restores only the position and
 * the epoch: "time" is derived from the epoch on writing, and user and username are not read.
 */
#include "widgets/field/answer_stamp.h"

#include "application/application_model.h"
#include "helper/clock.h"
#include "helper/s.h"
#include "system/system.h"
#include "user/user_model.h"

#include <QDateTime>

#include <limits>

namespace vyn {

namespace {

void append(pugi::xml_node element, const char* name, const QString& value) {
    // pugixml copies the text, so the temporary UTF-8 buffer need only last for this statement.
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

std::optional<double> real(const pugi::xml_node& element, const char* name) {
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? S::toDouble(Value(QString::fromUtf8(attribute.value()))) : std::nullopt;
}

/// The instant as local "yyyy-MM-dd HH:mm:ss.zzz". A document stamps many answers of the same quarter of
/// an hour: the offset from UTC is asked of the time zone (which reads the zone's file) once per quarter,
/// the boundary at which zones change their offset.
QString localTime(qint64 epoch) {
    constexpr qint64 kQuarterMs = 15 * 60 * 1000;
    struct Offset {
        // No epoch divides down to this value, so the first call on a thread cannot match it and
        // looks the offset up.
        qint64 quarter = std::numeric_limits<qint64>::min();
        qint64 seconds = 0;
    };
    static thread_local Offset cached;
    // Integer division truncates towards zero, so negative epochs are shifted first to round down:
    // -1 gives -900000 / 900000 = -1, where plain division would put it in quarter 0.
    const qint64 quarter = epoch >= 0 ? epoch / kQuarterMs : (epoch - kQuarterMs + 1) / kQuarterMs;
    if (cached.quarter != quarter)
        cached = {quarter, QDateTime::fromMSecsSinceEpoch(epoch).offsetFromUtc()};
    // The offset is added and the sum read as UTC, which yields the local clock without another
    // zone lookup: epoch 0 at 3600 s reads 01:00:00.000.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epoch + cached.seconds * 1000, Qt::UTC);
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec());
}

} // namespace

AnswerStamp AnswerStamp::now() {
    AnswerStamp stamp;
    // Without a system or a known location the three coordinates stay none.
    if (const System* system = System::existing())
        if (const auto& location = system->lastLocation()) {
            stamp.latitude = location->latitude;
            stamp.longitude = location->longitude;
            stamp.altitude = location->altitude;
        }
    stamp.epoch = Clock::instance().nowMillis();
    if (const ApplicationModel::Ptr application = ApplicationModel::current()) {
        stamp.user = application->user().claim(QStringLiteral("key"));
        stamp.username = application->user().claim(QStringLiteral("name"));
    }
    return stamp;
}

AnswerStamp AnswerStamp::fromAttributes(const pugi::xml_node& element) {
    AnswerStamp stamp;
    stamp.latitude = real(element, "latitude");
    stamp.longitude = real(element, "longitude");
    stamp.altitude = real(element, "altitude");
    if (const pugi::xml_attribute epoch = element.attribute("epoch"))
        stamp.epoch = S::toInt(Value(QString::fromUtf8(epoch.value())));
    return stamp;
}

// The node is a handle, so the appends reach the caller's element; a second call on the same
// element adds a second set of attributes.
void AnswerStamp::serialize(pugi::xml_node element) const {
    if (latitude)
        append(element, "latitude", S::realToText(*latitude));
    if (longitude)
        append(element, "longitude", S::realToText(*longitude));
    if (altitude)
        append(element, "altitude", S::realToText(*altitude));
    if (epoch) {
        append(element, "epoch", QString::number(*epoch));
        append(element, "time", localTime(*epoch));
    }
    if (user)
        append(element, "user", *user);
    if (username)
        append(element, "username", *username);
}

} // namespace vyn
