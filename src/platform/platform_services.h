#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace vyn {

/// Hands an address to the operating system (a browser, a mail program, a dialler).
class IUrlLauncher {
public:
    virtual ~IUrlLauncher() = default;
    /// True when the system accepted the address.
    virtual bool openUrl(const QUrl& url) = 0;
};

/// Opens a local file with the user's default application for its type.
class IFileOpener {
public:
    virtual ~IFileOpener() = default;
    virtual bool openFile(const QString& path) = 0;
};

/// The system clipboard's text.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

/// One dialog the runtime asks for: its type names the alert's picture ("error", "success", "info",
/// "warning"; "modal" is a plain dialog with a title only; anything else shows no picture).
struct DialogRequest {
    QString type;
    std::optional<QString> title;
    std::optional<QString> description;
    /// The button labels, in order; the answer is an index into this list.
    QStringList buttons;
};

/// Shows the runtime's dialogs.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    /// Answers the index of the pressed button, or -1 when the dialog was closed without one.
    /// `context` is the page (or any object of its window) the dialog belongs to, or null.
    virtual QCoro::Task<int> show(QObject* context, DialogRequest request) = 0;
};

enum class Orientation { Portrait, Landscape };

/// Space at the window's edges that the system covers (notches, bars), in logical pixels.
struct Insets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const Insets&) const = default;
};

/// What the runtime needs to know of the device it runs on.
class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    /// "ios", "android", "macos", "windows", "linux" or "fuchsia"; none on any other system.
    virtual std::optional<QString> platformName() const = 0;
    /// True on phones and tablets (Android and iOS).
    virtual bool isMobile() const = 0;
    virtual Insets insets() const = 0;
    virtual Orientation orientation() const = 0;
    /// Whether the system's own appearance is dark.
    virtual bool prefersDark() const = 0;
    /// Whether a mouse is connected now.
    virtual bool hasMouse() const = 0;
    /// `changed` runs whenever pointer devices come or go (empty: stop listening).
    virtual void setPointerListener(std::function<void()> changed) = 0;
};

/// The program's presence in the system: its entry in the task switcher, and leaving.
class IProgramControl {
public:
    virtual ~IProgramControl() = default;
    virtual void setTaskDescription(const QString& label, const QColor& color) = 0;
    virtual void quit() = 0;
};

/// Plays one sound at a time.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    /// Plays `source` (a local file or a web address), replacing what plays; true once playing has
    /// started, false when it cannot be played.
    virtual QCoro::Task<bool> play(QUrl source) = 0;
    virtual void stop() = 0;
};

/// Where the runtime reaches the platform. The program installs the real services at start-up; tests
/// install fakes (see platform_fakes.h). Until something is installed every service is a neutral one
/// that does nothing: launching and opening answer false, the clipboard is empty, dialogs answer -1,
/// sounds never start.
class PlatformServices {
public:
    static IUrlLauncher& urlLauncher();
    static IFileOpener& fileOpener();
    static IClipboard& clipboard();
    static IDialogs& dialogs();
    static IDeviceInfo& deviceInfo();
    static IProgramControl& programControl();
    static ISoundPlayer& soundPlayer();

    // Each installs its service (null restores the neutral one); the caller keeps ownership.
    static void setUrlLauncher(IUrlLauncher* service);
    static void setFileOpener(IFileOpener* service);
    static void setClipboard(IClipboard* service);
    static void setDialogs(IDialogs* service);
    static void setDeviceInfo(IDeviceInfo* service);
    static void setProgramControl(IProgramControl* service);
    static void setSoundPlayer(ISoundPlayer* service);

    /// The name of the system this program was built for, as `IDeviceInfo::platformName` gives it.
    static std::optional<QString> builtPlatformName();
    static bool builtForMobile();
};

} // namespace vyn
