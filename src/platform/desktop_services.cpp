/*
 * Implements the platform services with Qt's desktop classes and registers them with
 * PlatformServices. DesktopServices owns one object of each kind and hands out plain pointers to
 * them, so they are reachable just as long as it lives. Most calls pass straight to Qt;
 * DesktopDeviceInfo alone keeps state: the appearance read at construction, and whether a real
 * mouse has been seen. Create it after the QGuiApplication, or the appearance stays at its light
 * default.
 */
#include "platform/desktop_services.h"

#include "helper/log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPointingDevice>
#include <QScreen>

#include <algorithm>

namespace vyn {

bool DesktopUrlLauncher::openUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

// fromLocalFile turns the path into a file URL, so characters such as # or % in a file name are
// not read as URL syntax.
bool DesktopFileOpener::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString GuiClipboard::text() const {
    // The clipboard belongs to the GUI application; in a console program, or with no application
    // object, the text is empty and setText does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    return QGuiApplication::clipboard()->text();
}

void GuiClipboard::setText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(text);
}

DesktopDeviceInfo::DesktopDeviceInfo(QObject* parent)
    : QObject(parent) {
    // Read before the program sets its own palette from its theme, which would otherwise answer here.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

DesktopDeviceInfo::~DesktopDeviceInfo() {
    // An empty listener takes the event filter off the application.
    setPointerListener({});
}

std::optional<QString> DesktopDeviceInfo::platformName() const {
    return PlatformServices::builtPlatformName();
}

bool DesktopDeviceInfo::isMobile() const {
    return PlatformServices::builtForMobile();
}

Orientation DesktopDeviceInfo::orientation() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Orientation::Landscape;
    const QSize size = screen->size();
    // A 1080 x 1920 screen is portrait; a square one counts as landscape, as does having no
    // screen.
    return size.height() > size.width() ? Orientation::Portrait : Orientation::Landscape;
}

bool DesktopDeviceInfo::prefersDark() const {
    // The desktop's palette follows its appearance; a dark window background means a dark desktop.
    return m_dark;
}

bool DesktopDeviceInfo::hasMouse() const {
    if (m_sawMouse)
        return true;
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* device) {
        // A device named "core pointer" can be listed with no mouse attached, so it does not count
        // as one.
        return device->type() == QInputDevice::DeviceType::Mouse && !device->name().contains(u"core pointer");
    });
}

void DesktopDeviceInfo::setPointerListener(std::function<void()> changed) {
    m_listener = std::move(changed);
    const bool filter = bool(m_listener);
    // m_filtering records whether the filter is installed, so swapping one listener for another
    // does not install it again. Without an application it stays unchanged, and a later call can
    // still install the filter.
    if (filter == m_filtering || !QCoreApplication::instance())
        return;
    m_filtering = filter;
    if (filter)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DesktopDeviceInfo::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of the whole application, so the cheap tests come first; the type
    // test also makes the cast below valid.
    if (!m_sawMouse && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Touches that the system or Qt turns into mouse events do not prove a mouse.
        if (mouse->source() == Qt::MouseEventNotSynthesized && mouse->device() &&
            mouse->device()->type() == QInputDevice::DeviceType::Mouse) {
            m_sawMouse = true;
            if (m_listener) {
                // Calls a copy, because the listener may call setPointerListener and replace
                // m_listener while it runs. With m_sawMouse already set, it is not called a second
                // time.
                const std::function<void()> listener = m_listener;
                listener();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopProgramControl::setTaskDescription(const QString& label, const QColor&) {
    // Desktop task switchers show the window title; the colour has no place there.
    QGuiApplication::setApplicationDisplayName(label);
}

void DesktopProgramControl::quit() {
    QCoreApplication::quit();
}

DesktopServices::DesktopServices() {
    PlatformServices::setUrlLauncher(&m_urlLauncher);
    PlatformServices::setFileOpener(&m_fileOpener);
    PlatformServices::setClipboard(&m_clipboard);
    PlatformServices::setDeviceInfo(&m_deviceInfo);
    PlatformServices::setProgramControl(&m_programControl);
}

// Clears the pointers before the members they point to are destroyed. It does so whoever set them
// last, so keep one such object at a time.
DesktopServices::~DesktopServices() {
    PlatformServices::setUrlLauncher(nullptr);
    PlatformServices::setFileOpener(nullptr);
    PlatformServices::setClipboard(nullptr);
    PlatformServices::setDeviceInfo(nullptr);
    PlatformServices::setProgramControl(nullptr);
}

} // namespace vyn
