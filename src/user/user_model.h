#pragma once

#include "data/value.h"
#include "token/jwt.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

/// The signed-in user of one application: whether someone is signed in, the token and its claims.
/// Each value is published under its observable key (the name in lower case, a dot and "value") in the
/// scope USER; the listener hears every change.
class UserModel final {
public:
    /// Called with the observable key and the new value whenever one of the user's values changes.
    using Listener = std::function<void(const QString& key, const Value& value)>;

    /// `origin` is the application's own address (its domain); a token offered from any other origin
    /// is ignored. A given token that decodes is kept as `jwt`, but nobody is signed in yet.
    explicit UserModel(const QString& origin = {}, const QString& token = {});

    static constexpr const char* kScopeId = "USER";

    void setListener(Listener listener) { m_listener = std::move(listener); }
    const QString& origin() const { return m_origin; }

    bool connected() const { return m_connected; }
    std::optional<qint64> rights() const { return m_rights; }
    std::optional<QString> language() const { return m_language; }
    /// The token text of the signed-in user (the jwt observable).
    std::optional<QString> token() const { return m_token; }
    const std::optional<Jwt>& jwt() const { return m_jwt; }

    /// The claim stored under exactly this (lower-case) name; none when no sign-in has seen it.
    std::optional<QString> claim(const QString& name) const;
    /// The names of the claim observables made so far, in the order they were made.
    QStringList claimNames() const;

    /// Signs the user in with the token. `origin` is where the token came from: empty for the
    /// application itself (its markup, its stored record), else the address of the server that sent
    /// it. A token that does not decode or has expired signs the user out; one from another origin
    /// is ignored. True when signed in.
    bool logon(const Jwt& jwt, const QString& origin = {});
    void logoff();

    /// True when `address` has the scheme, host and port of `origin`.
    static bool sameOrigin(const QString& origin, const QString& address);

private:
    void publish(const QString& name, const Value& value);
    void setClaim(const QString& name, const std::optional<QString>& value);
    void setRights(const std::optional<qint64>& rights);
    void setLanguage(const std::optional<QString>& language);

    QString m_origin;
    std::optional<Jwt> m_jwt;
    bool m_connected = false;
    std::optional<qint64> m_rights = 0;
    std::optional<QString> m_language = QStringLiteral("EN");
    std::optional<QString> m_token;
    std::vector<std::pair<QString, std::optional<QString>>> m_claims;
    Listener m_listener;
};

} // namespace vyn
