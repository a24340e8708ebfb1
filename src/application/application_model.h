#pragma once

#include "config/config_model.h"
#include "data/value.h"
#include "observable/scope_manager.h"
#include "token/jwt.h"
#include "user/user_model.h"
#include "widgets/widget/widget_model.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class Mirror;
class Scope;
class ThemeModel;

/// What an application is made with besides its address (`ApplicationModel::Options`).
struct ApplicationOptions {
    /// The APP record key; the address as typed when none.
    std::optional<QString> key;
    std::optional<QString> title;
    std::optional<QString> icon;
    std::optional<QString> page;
    std::optional<qint64> order;
    /// The stored token text.
    std::optional<QString> jwt;
    /// Whether the APP table keeps the application; one opened for a moment (an address given on
    /// the command line) writes no record and stays out of the launcher's list.
    bool kept = true;
};

/// One connected application: its address and the parts read from it (domain, start page,
/// parameters), its configuration, its signed-in user, its stash, its scopes and the data sources of
/// its "global.xml". Its APP record keeps what the launcher lists and the user's token (sealed).
class ApplicationModel final : public WidgetModel {
public:
    using Ptr = std::shared_ptr<ApplicationModel>;
    using Options = ApplicationOptions;

    /// An application for the address as typed; its initialisation has started.
    static Ptr create(WidgetModel* parent, const QString& url, const Options& options = {});
    /// Use `create`; this does not start the initialisation.
    ApplicationModel(WidgetModel* parent, const QString& url, const Options& options);
    ~ApplicationModel() override;

    /// Every application of the APP table, in the store's order, each initialised.
    static QCoro::Task<std::vector<Ptr>> loadAll(WidgetModel* parent);

    /// Waits until the initialisation has ended; true at once when it has.
    QCoro::Task<bool> initialized();
    bool isInitialized() const { return m_initialized; }

    /// Write or remove the APP record; an application that is not kept writes nothing and answers true.
    /// A removed application is no longer kept.
    bool insert() const;
    bool upsert() const;
    bool remove();
    /// The APP record as it would be written.
    Value record() const;

    // The address and its parts.
    const QString& key() const { return m_key; }
    const QString& url() const { return m_url; }
    const std::optional<QString>& title() const { return m_title; }
    const std::optional<QString>& icon() const { return m_icon; }
    const std::optional<QString>& page() const { return m_page; }
    const std::optional<qint64>& order() const { return m_order; }
    const QString& scheme() const { return m_scheme; }
    const QString& host() const { return m_host; }
    /// The address without fragment and query, empty path segments removed; none when unreadable.
    const std::optional<QString>& domain() const { return m_domain; }
    const std::optional<QString>& startPage() const { return m_startPage; }
    const QHash<QString, QString>& parameters() const { return m_parameters; }
    bool startPageOpened() const { return m_startPageOpened; }
    void setStartPageOpened(bool opened) { m_startPageOpened = opened; }
    bool secure() const;

    // The configuration.
    const ConfigModel::Ptr& config() const { return m_config; }
    void setConfig(ConfigModel::Ptr config) { m_config = std::move(config); }
    /// The setting's text, or none.
    std::optional<QString> settings(const QString& key) const;
    QString homePage() const;
    std::optional<QString> loginPage() const;
    std::optional<QString> unauthorizedPage() const;
    bool autoRefresh() const;
    bool singlePage() const;
    /// The mirror made from MIRROR_API, or null.
    const std::shared_ptr<Mirror>& mirror() const { return m_mirror; }

    // The user.
    UserModel& user() { return *m_user; }
    const UserModel& user() const { return *m_user; }
    /// The signed-in user's token, none when signed out.
    std::optional<Jwt> jwt() const;
    /// The token the APP record keeps (none after a sign-off).
    const std::optional<QString>& storedToken() const { return m_storedToken; }
    /// Signs the user in with `jwt` (from `origin`, empty for the application itself) and writes the
    /// APP record with the token. Whether the user took the token (true without one).
    bool logon(const std::optional<Jwt>& jwt, const QString& origin = {});
    /// Signs the user off and writes the APP record without a token, so no later start signs the user
    /// in again. True.
    bool logoff();

    // Scopes and the stash.
    ScopeManager& scopeManager() { return m_scopeManager; }
    const std::shared_ptr<Scope>& stashScope() const { return m_stashScope; }
    const ValueMap& stash() const { return m_stash; }
    /// Keeps (or, without a value, forgets) a named value in the stash and the STASH scope. True.
    QCoro::Task<bool> stashValue(QString name, Value value);
    QCoro::Task<bool> clearStash();

    /// Reads the configuration again and keeps it when one came back. True.
    QCoro::Task<bool> refresh();
    /// Restores the stash, starts the application-wide data sources and applies the theme.
    void launch(ThemeModel* theme, bool notify);
    void setTheme(ThemeModel* theme, bool notify);
    /// Stops the application-wide data sources.
    void close();
    void dispose() override;

    // The current application.
    static Ptr current();
    /// Makes `application` current without the launch steps (tests, and `launchApplication`).
    static void setCurrent(Ptr application);
    /// Closes the current application (its user signed off, its sources stopped) and launches
    /// `application`: stash, data sources, theme, stored sign-in, current domain.
    static void launchApplication(Ptr application, ThemeModel* theme, bool notify);
    /// Closes the current application as the program ends: its sources stop and its user is signed
    /// out here, but the stored sign-in stays for the next start, which signs the user in again.
    static void closeAtExit();

    /// The scopes every application files (SYSTEM and THEME); the system installs them at start-up.
    static void setSharedScopes(std::shared_ptr<Scope> system, std::shared_ptr<Scope> theme);
    /// Told the current application's domain, scheme and host (all none when none is current).
    using AddressListener =
        std::function<void(const std::optional<QString>& domain, const std::optional<QString>& scheme,
                           const std::optional<QString>& host)>;
    static void setAddressListener(AddressListener listener);
    /// Told the theme's brightness and colour scheme when `setTheme` changed them with notify.
    using ThemeNotifier = std::function<void(const QString& brightness, const QString& colorScheme)>;
    static void setThemeNotifier(ThemeNotifier notifier);
    /// The platform's brightness ("light" or "dark") for BRIGHTNESS "system" or "platform".
    static void setPlatformBrightness(std::function<QString()> provider);

private:
    QCoro::Task<bool> initialize();
    QCoro::Task<ConfigModel::Ptr> getConfig();
    void restoreStash();
    /// Closes the current application before `next` (none at the end). `forgetUser` also drops the
    /// stored sign-in, as a sign-off does.
    static void closeCurrent(const Ptr& next, bool forgetUser);

    QString m_key;
    QString m_url;
    std::optional<QString> m_title;
    std::optional<QString> m_icon;
    std::optional<QString> m_page;
    std::optional<qint64> m_order;
    QString m_scheme;
    QString m_host;
    std::optional<QString> m_domain;
    /// The folder of an application opened from a local folder, whose files it reads.
    std::optional<QString> m_localFolder;
    std::optional<QString> m_startPage;
    QHash<QString, QString> m_parameters;
    bool m_startPageOpened = false;
    ConfigModel::Ptr m_config;
    std::unique_ptr<UserModel> m_user;
    std::optional<QString> m_storedToken;
    ScopeManager m_scopeManager;
    std::shared_ptr<Scope> m_stashScope;
    ValueMap m_stash;
    std::shared_ptr<Mirror> m_mirror;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_kept = true;
    std::vector<std::coroutine_handle<>> m_initWaiters;
};

} // namespace vyn
