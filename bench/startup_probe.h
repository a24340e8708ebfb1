#pragma once

// Ends a program started by the start-up benchmark once it has painted what it shows first: it prints
// the monotonic time of that paint in nanoseconds and the number of shared libraries mapped by then, and
// leaves at once, so the parent reads the start-up
// time and the peak memory of the start alone.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace vyn::bench {

inline long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

/// How many shared libraries the process has mapped (the program itself not counted).
inline int mappedLibraryCount() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray path = line.mid(line.lastIndexOf(' ') + 1);
        if (path.startsWith('/') && path.contains(".so"))
            paths.insert(path);
    }
    return int(paths.size());
}

/// Watches the application's paint events for the first one `isTarget` accepts.
class FirstPaintProbe final : public QObject {
public:
    explicit FirstPaintProbe(std::function<bool(QObject*)> isTarget, QObject* parent)
        : QObject(parent)
        , m_isTarget(std::move(isTarget)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && m_isTarget(watched)) {
            m_seen = true;
            const long long at = monotonicNs();
            // After this paint has been drawn and shown.
            QTimer::singleShot(0, [at] {
                std::printf("painted %lld libraries %d\n", at, mappedLibraryCount());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QObject*)> m_isTarget;
    bool m_seen = false;
};

inline void installFirstPaintProbe(std::function<bool(QObject*)> isTarget) {
    QCoreApplication::instance()->installEventFilter(
        new FirstPaintProbe(std::move(isTarget), QCoreApplication::instance()));
}

} // namespace vyn::bench
