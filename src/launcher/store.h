#pragma once

#include "application/application_model.h"
#include "system/system.h"
#include "widgets/widget/model_listener.h"
#include "widgets/widget/widget_model.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// The launcher's data: the connected applications (the APP records), in the order they were loaded,
/// new ones appended. Busy while the list loads and while one is added or removed.
class Store final : public WidgetModel, public IModelListener {
public:
    using Ptr = std::shared_ptr<Store>;
    static constexpr const char* kId = "STORE";

    /// The single Store, created (and loading) on first use.
    static Store& instance();
    static Store* existing();
    /// Disposes the Store; the next `instance()` loads anew.
    static void release();

    /// Waits until the first load has ended.
    QCoro::Task<> loaded();
    bool isLoaded() const { return m_loaded; }

    std::vector<ApplicationModel::Ptr> getApps() const { return m_apps; }
    /// Writes the APP record and, when that worked, appends the application.
    QCoro::Task<> add(ApplicationModel::Ptr application);
    /// Removes the APP record and, when that worked, the application.
    QCoro::Task<> remove(ApplicationModel::Ptr application);
    /// The first application whose address is exactly `url`.
    ApplicationModel::Ptr find(const QString& url) const;
    /// Makes the application current and opens its home page over the launcher.
    QCoro::Task<> launch(ApplicationModel::Ptr application);

    /// Opens an application's home page (`page`) over the launcher; the shell installs it.
    using Opener = std::function<void(const ApplicationModel::Ptr& application, const QString& page)>;
    static void setOpener(Opener opener);

    void onModelChange(const QString& property, const Value& value) override;
    void dispose() override;

private:
    Store();
    QCoro::Task<> load();
    void setBusyAndNotify(bool busy);

    std::vector<ApplicationModel::Ptr> m_apps;
    std::unique_ptr<SystemSignals> m_signals;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The checks of the connect form. Each answers the message the field shows, or none when the text is
/// accepted.
class AppFormChecks {
public:
    struct UrlCheck {
        std::optional<QString> message;
        /// The address accepted (with "https://" in front when it had no scheme), or none.
        std::optional<QString> accepted;
        /// The field's new text when a scheme was added, else none.
        std::optional<QString> rewritten;
    };
    static UrlCheck validateUrl(const QString& text, bool unreachable, const Store* store);
    static std::optional<QString> validateTitle(const QString& text);
};

} // namespace vyn
