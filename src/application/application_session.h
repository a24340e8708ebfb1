#pragma once

#include "http/http_client.h"
#include "observable/application_context.h"

namespace vyn {

/// The current application as scopes, pages and the HTTP client see it: its scope manager, its
/// settings, its user and its token. The runtime installs one (`ApplicationContext::setInstance`,
/// `Http::setSession`); every answer follows `ApplicationModel::current()`.
class ApplicationSession final : public IApplicationContext, public IHttpSession {
public:
    // IApplicationContext.
    ScopeManager* currentScopeManager() const override;
    Value setting(const QString& key) const override;
    std::optional<qint64> userRights() const override;
    bool userConnected() const override;

    // IHttpSession.
    QString domain() const override;
    QUrl origin() const override;
    std::optional<QString> token() const override;
    /// A token sent by the application's own server signs its user in and is kept in its APP record.
    void signIn(const QString& token) override;
};

} // namespace vyn
