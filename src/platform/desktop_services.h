#pragma once

#include "platform/platform_services.h"

#include <QObject>

#include <memory>

namespace vyn {

/// The system's own handler for an address.
class DesktopUrlLauncher final : public IUrlLauncher {
public:
    bool openUrl(const QUrl& url) override;
};

class DesktopFileOpener final : public IFileOpener {
public:
    bool openFile(const QString& path) override;
};

class GuiClipboard final : public IClipboard {
public:
    QString text() const override;
    void setText(const QString& text) override;
};

/// The device as the window system describes it. The pointer listener hears the first real mouse event
/// of a program that knew no mouse, which is when a desktop learns that one is there.
class DesktopDeviceInfo final : public QObject, public IDeviceInfo {
public:
    explicit DesktopDeviceInfo(QObject* parent = nullptr);
    ~DesktopDeviceInfo() override;

    std::optional<QString> platformName() const override;
    bool isMobile() const override;
    Insets insets() const override { return {}; }
    Orientation orientation() const override;
    bool prefersDark() const override;
    bool hasMouse() const override;
    void setPointerListener(std::function<void()> changed) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_listener;
    bool m_dark = false;
    bool m_filtering = false;
    bool m_sawMouse = false;
};

class DesktopProgramControl final : public IProgramControl {
public:
    void setTaskDescription(const QString& label, const QColor& color) override;
    void quit() override;
};

/// The real services that need no widgets, installed for the lifetime of this object.
class DesktopServices {
public:
    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

private:
    DesktopUrlLauncher m_urlLauncher;
    DesktopFileOpener m_fileOpener;
    GuiClipboard m_clipboard;
    DesktopDeviceInfo m_deviceInfo;
    DesktopProgramControl m_programControl;
};

} // namespace vyn
