#pragma once

#include "data/value.h"
#include "event/event.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/page_navigator.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace vyn {

class IEventManager;
class WidgetModel;

/// One entry of the page stack as the router sees it.
struct PageConfiguration {
    /// For stack pages the page's name, beginning with "/".
    QString url;
    std::optional<QString> title;
    std::optional<QString> transition;
};

/// One page of the stack: what it shows and the widget that shows it (set by the page stack widget).
struct NavigationPage {
    enum class Kind {
        Placeholder, ///< the start-up page, shown until the first route arrives
        Store,       ///< the launcher
        Missing,     ///< the missing-page view
        Framework,   ///< a page model loaded from an address
        Script,      ///< a page model built from script text
    };

    QString name;
    PageConfiguration configuration;
    Kind kind = Kind::Framework;
    /// The address the page was opened with, as the caller wrote it.
    QString address;
    FrameworkModel::Ptr model;
    /// The widget that shows the page; null until the page stack widget made it.
    QPointer<QObject> view;
};

/// Owns the page stack. Everything that changes pages goes through it: launches, open, replace, back,
/// close, refresh, script pages and deep links. It tells its listeners (the page stack widget) after
/// each change, and the page views through the navigation observer. It is also what page views ask
/// about their place in the stack.
class NavigationManager final : public IPageNavigator {
public:
    using PagePtr = std::shared_ptr<NavigationPage>;
    using Listener = std::function<void()>;
    /// Opens `page` in a window of `caller`'s page; true when a window manager took it.
    using WindowOpener =
        std::function<bool(WidgetModel& caller, const FrameworkModel::Ptr& page,
                           const std::optional<QString>& width, const std::optional<QString>& height)>;

    /// The most pages the stack holds: pages that open one another as they start (a served page may)
    /// would otherwise pile up without end.
    static constexpr int kMaxPages = 64;

    static NavigationManager& instance();

    NavigationManager();
    ~NavigationManager() override;

    /// Back to a new program's state: the placeholder alone, no listeners kept.
    void reset();

    const std::vector<PagePtr>& pages() const { return m_pages; }
    /// The top page's configuration; "/" titled "Dummy" for an empty stack.
    PageConfiguration currentConfiguration() const;

    /// Called after every change of the stack, in registration order.
    int addListener(Listener listener);
    void removeListener(int id);

    /// The open event's parameters: "url", "modal", "transition", "width", "height", "index",
    /// "replace", "replaceall". False when the url does not parse or a window cannot be opened.
    QCoro::Task<bool> open(Event::Parameters parameters, std::optional<QString> dependency,
                           WidgetModel* caller, bool refresh);
    /// A count of pages, "[n]" (keep n pages) or a page name to return to.
    bool back(const Value& value);
    bool refresh();
    bool openJsTemplate(const QString& text);
    /// The router's route: with `source` "system" a full address from the platform replaces the stack.
    QCoro::Task<> setNewRoutePath(PageConfiguration configuration, QString source = QStringLiteral("system"));
    /// The system back button: true when handled (the program stays).
    QCoro::Task<bool> popRoute();
    /// Opens the current application's start page, once per launch.
    QCoro::Task<> onPageLoaded();

    /// The page that holds `context` (a widget inside its view), or null.
    PagePtr getPage(const QObject* context) const;
    void setPageTitle(const QObject* context, const std::optional<QString>& title);
    /// The page model of the top page, or null (the launcher and the missing page have none).
    FrameworkModel* frameworkOf() const;
    /// The object dialogs of the navigator are shown over (the page stack widget), or null.
    void setNavigatorContext(QObject* context) { m_context = context; }
    QObject* navigatorContext() const { return m_context; }

    /// Listens for open, close, refresh and script-page events reaching `manager` (the system's).
    void attachEvents(IEventManager& manager);
    void detachEvents(IEventManager& manager);

    // IPageNavigator.
    std::optional<int> positionInStack(QObject* context) const override;
    int pageCount() const override { return int(m_pages.size()); }
    void back(int pages) override { back(Value(qint64(pages))); }
    void backUntil(const QString& until) override { back(Value(until)); }
    void addObserver(INavigatorObserver* observer) override;
    void removeObserver(INavigatorObserver* observer) override;
    void addBackGuard(const void* owner, const void* page, BackGuard guard) override;
    void removeBackGuard(const void* owner) override;
    /// Whether a guard is being asked (its question is open).
    bool guarding() const { return m_guarding; }
    int addLeaveCheck(QObject* context, std::function<bool()> mayLeave) override;
    void removeLeaveCheck(int id) override;
    /// Asks the leave checks of the top page, in the order they came; false as soon as one keeps it.
    bool mayLeaveTopPage();

    /// The schemes the operating system's URL launcher is given besides http, https, mailto and tel.
    static void allowScheme(const QString& scheme);
    static bool isAllowedScheme(const QString& scheme);
    void setWindowOpener(WindowOpener opener) { m_windowOpener = std::move(opener); }
    /// Shows a short message (System.toast).
    void setToast(std::function<void(const QString&)> toast) { m_toast = std::move(toast); }

private:
    PagePtr buildPage(const QString& url, NavigationPage::Kind kind, FrameworkModel::Ptr model,
                      const std::optional<QString>& transition) const;
    /// Adds the page for `url` at `index`; notifies unless `quiet`.
    void openPage(const QString& url, const std::optional<QString>& transition, std::optional<qint64> index,
                  const std::optional<QString>& dependency, bool refresh);
    /// False when the page was a duplicate of the top page.
    bool addPage(const PagePtr& page, std::optional<qint64> index);
    bool goBack(qint64 count);
    /// Closes `leaving` (the top pages) once every guard agreed, if they are still on top then.
    QCoro::Task<> closeGuarded(std::vector<PagePtr> leaving, std::vector<BackGuard> guards);
    QCoro::Task<bool> openBrowser(QString url);
    QCoro::Task<> initialize();
    std::optional<QString> buildDeeplinkUrl(const QString& url);
    QCoro::Task<bool> confirmAppExit();

    /// Runs the change listeners and the observer after the stack changed from `before`.
    void changed(const std::vector<PagePtr>& before);
    /// Starts a change; the notice goes out when the outermost change ends.
    struct Change;

    std::vector<PagePtr> m_pages;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    QPointer<QObject> m_context;
    WindowOpener m_windowOpener;
    struct LeaveCheck {
        QPointer<QObject> context;
        std::function<bool()> mayLeave;
    };
    std::map<int, LeaveCheck> m_leaveChecks;
    int m_nextLeaveCheck = 1;
    std::function<void(const QString&)> m_toast;
    int m_changeDepth = 0;
    std::vector<PagePtr> m_before;
    struct Guard {
        const void* owner = nullptr;
        const void* page = nullptr;
        BackGuard guard;
    };
    std::vector<Guard> m_guards;
    bool m_guarding = false;
};

} // namespace vyn
