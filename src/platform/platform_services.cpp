/*
 * Keeps one slot per platform service and hands out whatever sits in it. A setter stores a plain
 * pointer, and the matching getter returns that service, or the slot's built-in neutral one when
 * the pointer is null. Callers therefore get a usable reference even before anything is installed.
 * The slots are shared by the whole program, so an installed service must outlive its stay there.
 */
#include "platform/platform_services.h"

namespace vyn {

namespace {

class NeutralUrlLauncher final : public IUrlLauncher {
public:
    bool openUrl(const QUrl&) override { return false; }
};

class NeutralFileOpener final : public IFileOpener {
public:
    bool openFile(const QString&) override { return false; }
};

class NeutralClipboard final : public IClipboard {
public:
    QString text() const override { return {}; }
    void setText(const QString&) override {}
};

// Answers like a dialog closed without a button, so awaiting code needs no case of its own for a
// missing service.
class NeutralDialogs final : public IDialogs {
public:
    QCoro::Task<int> show(QObject*, DialogRequest) override { co_return -1; }
};

// The name and the mobile flag come from the build target; the rest are fixed values. The pointer
// listener is dropped, so it never runs.
class NeutralDeviceInfo final : public IDeviceInfo {
public:
    std::optional<QString> platformName() const override { return PlatformServices::builtPlatformName(); }
    bool isMobile() const override { return PlatformServices::builtForMobile(); }
    Insets insets() const override { return {}; }
    Orientation orientation() const override { return Orientation::Landscape; }
    bool prefersDark() const override { return false; }
    bool hasMouse() const override { return false; }
    void setPointerListener(std::function<void()>) override {}
};

class NeutralProgramControl final : public IProgramControl {
public:
    void setTaskDescription(const QString&, const QColor&) override {}
    void quit() override {}
};

class NeutralSoundPlayer final : public ISoundPlayer {
public:
    QCoro::Task<bool> play(QUrl) override { co_return false; }
    void stop() override {}
};

// Pairs a service with its fallback. The fallback lives inside the slot, so going back to it only
// takes a null `installed`; nothing is created or freed.
template <typename Service, typename Neutral> struct Slot {
    Neutral neutral;
    Service* installed = nullptr;
    Service& get() { return installed ? *installed : neutral; }
};

Slot<IUrlLauncher, NeutralUrlLauncher> g_urlLauncher;
Slot<IFileOpener, NeutralFileOpener> g_fileOpener;
Slot<IClipboard, NeutralClipboard> g_clipboard;
Slot<IDialogs, NeutralDialogs> g_dialogs;
Slot<IDeviceInfo, NeutralDeviceInfo> g_deviceInfo;
Slot<IProgramControl, NeutralProgramControl> g_programControl;
Slot<ISoundPlayer, NeutralSoundPlayer> g_soundPlayer;

} // namespace

// Looks the slot up on each call. A reference kept by the caller does not follow a later
// `setUrlLauncher`; the same holds for the getters below.
IUrlLauncher& PlatformServices::urlLauncher() {
    return g_urlLauncher.get();
}
IFileOpener& PlatformServices::fileOpener() {
    return g_fileOpener.get();
}
IClipboard& PlatformServices::clipboard() {
    return g_clipboard.get();
}
IDialogs& PlatformServices::dialogs() {
    return g_dialogs.get();
}
IDeviceInfo& PlatformServices::deviceInfo() {
    return g_deviceInfo.get();
}
IProgramControl& PlatformServices::programControl() {
    return g_programControl.get();
}
ISoundPlayer& PlatformServices::soundPlayer() {
    return g_soundPlayer.get();
}

// Replaces the pointer without deleting or notifying the previous service, as do the setters
// below.
void PlatformServices::setUrlLauncher(IUrlLauncher* service) {
    g_urlLauncher.installed = service;
}
void PlatformServices::setFileOpener(IFileOpener* service) {
    g_fileOpener.installed = service;
}
void PlatformServices::setClipboard(IClipboard* service) {
    g_clipboard.installed = service;
}
void PlatformServices::setDialogs(IDialogs* service) {
    g_dialogs.installed = service;
}
void PlatformServices::setDeviceInfo(IDeviceInfo* service) {
    g_deviceInfo.installed = service;
}
void PlatformServices::setProgramControl(IProgramControl* service) {
    g_programControl.installed = service;
}
void PlatformServices::setSoundPlayer(ISoundPlayer* service) {
    g_soundPlayer.installed = service;
}

std::optional<QString> PlatformServices::builtPlatformName() {
#if defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_ANDROID)
    // Tested before Linux because Qt defines `Q_OS_LINUX` on Android too; in the other order
    // Android would report "linux".
    return QStringLiteral("android");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return std::nullopt;
#endif
}

bool PlatformServices::builtForMobile() {
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

} // namespace vyn
