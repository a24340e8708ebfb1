#pragma once

#include "event/event.h"
#include "system/runtime_services.h"
#include "system/system.h"
#include "widgets/framework/page_navigator.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;

namespace vyn {

class DesktopServices;
class DialogManager;
class FrameworkModel;
class MediaSoundPlayer;
class ShellSourceServices;
class SnackBarWidget;
class SplashWidget;
class StoreView;
class ThemeNotifier;
class ViewWindow;

/// The program's window: the splash while the System starts, then the page stack with the launcher at
/// its bottom. It installs the runtime's services, registers the elements and views, turns the open,
/// refresh, theme and template events that reach the System into navigation and theme changes, keeps
/// SYSTEM screenwidth and screenheight at its size, and shows toasts as a snack bar.
class ApplicationShell final : public QWidget, public IPageNavigator {
public:
    struct Options {
        /// Installs the platform's own services (tests install fakes instead).
        bool platformServices = true;
        System::Startup startup;
    };

    explicit ApplicationShell(Options options, QWidget* parent = nullptr);
    ApplicationShell();
    ~ApplicationShell() override;

    /// Whether the shell has replaced the splash.
    bool isMounted() const { return m_mounted; }
    /// Runs `callback` once the shell is mounted (at once when it is).
    void whenMounted(std::function<void()> callback);
    StoreView* launcher() const { return m_launcher; }
    SplashWidget* splash() const { return m_splash; }
    ThemeNotifier* themeNotifier() const { return m_theme.get(); }
    /// The page on top, or null while the launcher is on top.
    std::shared_ptr<FrameworkModel> topModel() const;
    /// The window showing the top page, or null.
    ViewWindow* topWindow() const;

    /// Opens a page: "url" (relative to the current application), and "replace" or "replaceall".
    /// False when nothing opened.
    bool open(QHash<QString, std::optional<QString>> parameters, WidgetModel* from, bool refresh);
    /// Opens a page from template text.
    bool openJsTemplate(const QString& text);
    /// Removes the top page and opens it again with its template fetched anew.
    void refresh();
    /// Closes the top page; on the launcher, asks whether to close the program.
    void back();

    // IPageNavigator
    std::optional<int> positionInStack(QObject* context) const override;
    int pageCount() const override;
    void back(int pages) override;
    void backUntil(const QString& until) override;
    void addObserver(INavigatorObserver* observer) override;
    void removeObserver(INavigatorObserver* observer) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        std::shared_ptr<FrameworkModel> model;
        ViewWindow* window = nullptr;
    };

    QCoro::Task<> waitForSystem();
    void mount();
    void applyTheme();
    void registerSystemListeners();
    void removeSystemListeners();
    void push(std::shared_ptr<FrameworkModel> model);
    void pop(bool notify = true);
    void notifyObservers();
    INavigatorObserver* observerOf(const Page& page) const;
    void offerShippedApplications();
    QCoro::Task<> openStartPage();

    Options m_options;
    std::unique_ptr<DesktopServices> m_desktop;
    std::unique_ptr<DialogManager> m_dialogs;
    std::unique_ptr<MediaSoundPlayer> m_sound;
    std::unique_ptr<ShellSourceServices> m_sourceServices;
    RuntimeServices m_services;
    std::unique_ptr<ThemeNotifier> m_theme;
    SplashWidget* m_splash = nullptr;
    QStackedWidget* m_stack = nullptr;
    StoreView* m_launcher = nullptr;
    SnackBarWidget* m_snackBar = nullptr;
    std::vector<Page> m_pages;
    std::vector<INavigatorObserver*> m_observers;
    std::vector<std::function<void()>> m_whenMounted;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_mounted = false;
};

} // namespace vyn
