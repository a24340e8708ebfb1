#pragma once

#include "eval/eval_services.h"
#include "helper/uri.h"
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

/// What the expression functions read of the current application: its settings (HASHKEY).
class ApplicationEvalServices final : public EvalServices {
public:
    std::optional<QString> setting(const QString& key) const override;
};

/// Fetches addresses for `URI.toUriData` (application icons among them) over HTTP: the user's token
/// goes only to the current application's own origin, as with every request.
class ApplicationUriLoader final : public IUriLoader {
public:
    QCoro::Task<std::pair<int, QByteArray>> httpGet(const QString& url) override;
};

} // namespace vyn
