/*
 * Answers for the current application on behalf of scopes, HTTP requests and expression functions.
 * The session and settings methods keep no state: they ask ApplicationModel::current() anew on
 * every call, so a change of application shows at the next one. With none current they give null,
 * none, false or an empty value.
 */
#include "application/application_session.h"

#include "application/application_model.h"

namespace vyn {

ScopeManager* ApplicationSession::currentScopeManager() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    return app ? &app->scopeManager() : nullptr;
}

Value ApplicationSession::setting(const QString& key) const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    // No application and an unknown key both end as a default Value; a setting that holds an empty
    // text still gives a Value made from that text.
    const std::optional<QString> value = app ? app->settings(key) : std::nullopt;
    return value ? Value(*value) : Value();
}

std::optional<qint64> ApplicationSession::userRights() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    return app ? app->user().rights() : std::nullopt;
}

bool ApplicationSession::userConnected() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    return app && app->user().connected();
}

QString ApplicationSession::domain() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    if (!app || !app->domain())
        return {};
    // A folder address: "page.json" then resolves inside the application, as page names do.
    QString domain = *app->domain();
    // With "/shop" the result is "/shop/", so "page.json" resolves to "/shop/page.json" and not to
    // "/page.json".
    if (!domain.endsWith(QLatin1Char('/')))
        domain += QLatin1Char('/');
    return domain;
}

QUrl ApplicationSession::origin() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    return app && app->domain() ? QUrl(*app->domain()) : QUrl();
}

std::optional<QString> ApplicationSession::token() const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    // A token is handed out only while the user is connected, even if the user object still holds
    // one.
    return app && app->user().connected() ? app->user().token() : std::nullopt;
}

void ApplicationSession::signIn(const QString& token) {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    // A token that does not decode is ignored: signing in with it would sign the user out.
    if (const Jwt jwt(token); app && jwt.valid())
        app->logon(jwt);
}

std::optional<QString> ApplicationEvalServices::setting(const QString& key) const {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    return app ? app->settings(key) : std::nullopt;
}

QCoro::Task<std::pair<int, QByteArray>> ApplicationUriLoader::httpGet(const QString& url) {
    const HttpResponse response = co_await Http::get(url);
    // A missing body becomes an empty array, so only the status code can tell it from an empty
    // reply.
    co_return std::pair{response.statusCode, response.bytes.value_or(QByteArray())};
}

} // namespace vyn
