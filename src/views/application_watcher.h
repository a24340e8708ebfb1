#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace vyn {

/// Puts one `Watcher`, an event filter that watches every event of the program without taking any, on
/// the application the first time it is called while an application exists. The application owns it.
template <class Watcher> void watchApplicationOnce() {
    static QPointer<Watcher> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new Watcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

} // namespace vyn
