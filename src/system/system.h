#pragma once

#include "event/event_manager.h"
#include "helper/uri.h"
#include "widgets/widget/widget_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

class Connectivity;
class ThemeModel;

/// A position: what answers are stamped with. Each part may be unknown.
struct Location {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    bool operator==(const Location&) const = default;
};

/// Tells waiters that start-up has finished.
class SystemSignals final : public QObject {
    Q_OBJECT
signals:
    void initialized();
};

/// The single root model "SYSTEM": the scope SYSTEM with the SYSTEM bindings, the THEME model, the
/// connectivity monitor, the top event manager, and the start-up sequence that brings the store, the
/// shipped applications, the post queue and the cleaner up before anything of an application is shown.
class System final : public WidgetModel, public IEventManager {
public:
    static constexpr const char* kVersion = "2.0.0";
    static constexpr const char* kId = "SYSTEM";

    /// What start-up does where the program and a test differ. Set before the first `instance()`.
    struct Startup {
        /// Steps 8 and 9: the first pass of the post queue and of the cleaner (empty: the program's own).
        std::function<QCoro::Task<>()> postMaster;
        std::function<QCoro::Task<>()> janitor;
        /// Makes the "LOG" source after the bindings (empty: no log source).
        std::function<WidgetModel::Ptr(System&)> logSource;
        /// Where the shipped applications are read from: a folder holding "applications".
        QString assetRoot = QStringLiteral(":/assets");
        /// The pause after the connectivity monitor is subscribed.
        qint64 connectivityPauseMs = 1000;
    };
    static void setStartup(Startup startup);

    /// The single instance, created (and its start-up begun) on first use.
    static System& instance();
    /// The instance when it exists, else null.
    static System* existing();
    /// Disposes the instance; the next `instance()` makes a new one (tests, and the program's end).
    static void destroy();

    /// Completes with true once start-up has finished.
    QCoro::Task<bool> initialized();
    bool isInitialized() const { return m_initialized; }
    SystemSignals* notifier() const { return m_signals.get(); }
    /// The names of the start-up steps in the order they ran.
    const QStringList& startupSteps() const { return m_steps; }

    /// Shows a short message through the installed toaster; nothing while none is installed (before
    /// the shell exists). `seconds` defaults to 4.
    static void toast(const QString& message, std::optional<int> seconds = std::nullopt);
    using Toaster = std::function<void(const QString& message, int seconds)>;
    static void setToaster(Toaster toaster);

    /// "mobile" on Android and iOS, else "desktop".
    static QString platform();
    static bool isDesktop();

    // The SYSTEM values (each tolerates a missing observable).
    bool connected() const;
    std::optional<QString> domain() const;
    int screenWidth() const;
    int screenHeight() const;
    /// Sets SYSTEM screenwidth and screenheight in logical pixels (truncated).
    void setScreenSize(double width, double height);
    bool mouse() const;
    std::optional<QString> useragent() const;
    QString userplatform() const;
    QString rootPath() const { return m_rootPath; }
    ThemeModel* theme() const { return m_theme.get(); }
    std::shared_ptr<ThemeModel> themePtr() const { return m_theme; }
    Connectivity* connectivity() const { return m_connectivity.get(); }

    /// The current application's address parts (none: between applications); also the domain that
    /// relative addresses resolve against.
    void setApplicationAddress(const std::optional<Url>& address);
    WidgetModel::Ptr currentApplication() const { return m_application; }
    void setCurrentApplication(WidgetModel::Ptr application) { m_application = std::move(application); }

    /// Commits the focused text field's value first; true at once when no field is being edited, or
    /// when the field that set the hook is gone.
    QCoro::Task<bool> onCommit();
    using Commit = std::function<QCoro::Task<bool>()>;
    void setCommit(Commit commit) { setCommit(nullptr, std::move(commit)); }
    /// Sets the hook for `holder` (a view), which the hook does not keep alive: once the holder is
    /// gone the hook is never called.
    void setCommit(const QObject* holder, Commit commit);
    /// Empties the hook when `holder` set it.
    void clearCommit(const QObject* holder);
    bool hasCommit() const;

    /// The last position a form view received (none until one did); answers are stamped with it.
    const std::optional<Location>& lastLocation() const { return m_lastLocation; }
    void setLastLocation(const std::optional<Location>& location) { m_lastLocation = location; }

    /// Sets the task switcher's label and the window's title (none: the application's
    /// APPLICATION_NAME); a blank result changes nothing.
    void setApplicationTitle(const std::optional<QString>& title);
    /// Told each title `setApplicationTitle` sets (the program's window shows it).
    using TitleListener = std::function<void(const QString& title)>;
    static void setTitleListener(TitleListener listener);

    // IEventManager
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override;
    void removeEventListener(EventTypes type, const EventListenerKey& key) override;
    void broadcastEvent(const EventPtr& event) override;
    EventManager& eventManager() { return m_events; }

    void dispose() override;
    ~System() override;

private:
    System();
    QCoro::Task<> start();
    void step(const char* name);
    void printBanner();
    void initBindables();
    void initDatabase();
    QCoro::Task<> initConnectivity();
    void initFolders();
    Value value(const char* name) const;
    void setValue(const char* name, const Value& value);

    Startup m_startup;
    std::unique_ptr<SystemSignals> m_signals;
    EventManager m_events;
    std::shared_ptr<ThemeModel> m_theme;
    std::unique_ptr<Connectivity> m_connectivity;
    std::vector<Observable::Ptr> m_bindings;
    WidgetModel::Ptr m_application;
    Commit m_commit;
    QPointer<const QObject> m_commitHolder;
    bool m_commitHeld = false;
    std::optional<Location> m_lastLocation;
    QString m_rootPath;
    QStringList m_steps;
    std::optional<QCoro::Task<>> m_running;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_initialized = false;
};

} // namespace vyn
