#pragma once

#include <QCoroTask>
#include <QString>

namespace vyn {

/// Short sounds for the sound event function, through the one platform sound player. A sound with a
/// number of seconds above 0 is stopped that long after it started, whatever plays by then.
class Sound {
public:
    /// Plays the file at `path`.
    static QCoro::Task<> playLocal(QString path, qint64 seconds);
    /// Plays the sound at the web address `address`.
    static QCoro::Task<> playRemote(QString address, qint64 seconds);
};

} // namespace vyn
