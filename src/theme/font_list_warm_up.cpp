/*
 * Asks for the font families once on a pool thread and drops the answer, since only the toolkit's
 * filled list matters.
 */
#include "theme/font_list_warm_up.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace vyn {

FontListWarmUp::FontListWarmUp() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_listed = QtConcurrent::run([] { QFontDatabase::families(); });
}

FontListWarmUp::~FontListWarmUp() {
    m_listed.waitForFinished();
}

} // namespace vyn
