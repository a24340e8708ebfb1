#include "views/pointer_hover.h"

#include "views/frame_scheduler.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vyn {

void hoverUnderPointer(QWidget& area) {
    if (!area.underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    QWindow* window = area.window()->windowHandle();
    if (!window)
        return;
    // A move where the pointer rests: the window sends the leave and the enter as for a real one.
    const QPointF global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

void hoverUnderPointerAfterFrame(QWidget& area) {
    FrameScheduler::instance().addPostFrameCallback([area = QPointer<QWidget>(&area)] {
        if (area)
            hoverUnderPointer(*area);
    });
}

} // namespace vyn
