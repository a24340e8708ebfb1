#pragma once

#include "event/event.h"
#include "system/runtime_services.h"
#include "system/system.h"
#include "widgets/iframe/web_view.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace vyn {

class DesktopServices;
class DialogManager;
class SystemPickerDialogs;
class FrameworkModel;
class IBleScanner;
class ICameraComponent;
class IPositionService;
class ISoundPlayer;
class ShellSourceServices;
class SnackBarWidget;
class SplashWidget;
class StoreView;
class ThemeNotifier;
class PageStackWidget;

/// The program's window: the splash while the System starts, then the page stack of the navigation
/// manager with the launcher at its bottom. It installs the runtime's services, registers the elements
/// and views, turns the open and theme events that reach the System into navigation and theme changes
/// (the navigation manager takes close, refresh and script pages), keeps SYSTEM screenwidth and
/// screenheight at its size, and shows toasts as a snack bar.
class ApplicationShell final : public QWidget {
public:
    struct Options {
        /// Installs the platform's own services (tests install fakes instead).
        bool platformServices = true;
        System::Startup startup;
        /// What inline frames host their pages in (empty: a blank area).
        WebViews::Factory webViews;
    };

    explicit ApplicationShell(Options options, QWidget* parent = nullptr);
    ApplicationShell();
    ~ApplicationShell() override;

    /// Whether the shell has replaced the splash.
    bool isMounted() const { return m_mounted; }
    /// Runs `callback` once the shell is mounted (at once when it is).
    void whenMounted(std::function<void()> callback);
    /// The launcher while it is on the stack, else null.
    StoreView* launcher() const;
    SplashWidget* splash() const { return m_splash; }
    ThemeNotifier* themeNotifier() const { return m_theme.get(); }
    /// The widget of the top page, or null.
    QWidget* topView() const;

    /// The open event's parameters with the address's query (which wins over parameters of the same
    /// name) and, for "data", the text fields of the named source's first row under
    /// "<source>.data.<field>"; "data" itself never stays.
    static Event::Parameters openParameters(const Event& event);
    /// Goes back a page; on a page alone on the stack, asks whether to close the program.
    void back();
    /// Opens the application at `address` once the shell is mounted: the connected one of that address,
    /// or a new one that is not kept in the launcher's list. Asked before the shell is mounted, the
    /// splash stays until the application's first page is on top (the launcher waits beneath it).
    void openAddress(const QString& address);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> waitForSystem();
    void mount();
    void applyTheme();
    void registerSystemListeners();
    void removeSystemListeners();
    void offerShippedApplications();
    void dropSplash();

    Options m_options;
    std::unique_ptr<DesktopServices> m_desktop;
    std::unique_ptr<DialogManager> m_dialogs;
    std::unique_ptr<ISoundPlayer> m_sound;
    std::unique_ptr<SystemPickerDialogs> m_pickers;
    std::unique_ptr<IPositionService> m_position;
    std::unique_ptr<IBleScanner> m_bleScanner;
    std::unique_ptr<ICameraComponent> m_camera;
    std::unique_ptr<ShellSourceServices> m_sourceServices;
    RuntimeServices m_services;
    std::unique_ptr<ThemeNotifier> m_theme;
    SplashWidget* m_splash = nullptr;
    PageStackWidget* m_stack = nullptr;
    SnackBarWidget* m_snackBar = nullptr;
    std::vector<std::function<void()>> m_whenMounted;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_mounted = false;
    /// An address asked for before mounting is being opened.
    bool m_openingAddress = false;
};

} // namespace vyn
