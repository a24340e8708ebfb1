#pragma once

#include "data/value.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "token/jwt.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

/// The signed-in user of one application: whether someone is signed in, the token and its claims,
/// shown to markup as observables of the scope USER (connected, rights, language, jwt and one text
/// observable per claim, each under the key made from its name).
class UserModel final {
public:
    /// `origin` is the application's own address (its domain); a token offered from any other origin
    /// is ignored. A given token that decodes is kept as `jwt`, but nobody is signed in yet.
    explicit UserModel(const QString& origin = {}, const QString& token = {});

    static constexpr const char* kScopeId = "USER";

    const QString& origin() const { return m_origin; }
    /// The scope USER holding the user's observables.
    const Scope::Ptr& scope() const { return m_scope; }
    /// The observable of a value or claim by its (lower-case) name, or null.
    Observable::Ptr observable(const QString& name) const;

    bool connected() const;
    std::optional<qint64> rights() const;
    std::optional<QString> language() const;
    /// The token text of the signed-in user (the jwt observable).
    std::optional<QString> token() const;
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
    void setClaim(const QString& name, const QString& value);
    void applyLanguage();

    QString m_origin;
    std::optional<Jwt> m_jwt;
    Scope::Ptr m_scope;
    Observable::Ptr m_connected;
    Observable::Ptr m_rights;
    Observable::Ptr m_language;
    Observable::Ptr m_token;
    std::vector<std::pair<QString, Observable::Ptr>> m_claims;
};

} // namespace vyn
