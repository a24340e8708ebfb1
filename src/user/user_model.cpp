/*
 * Keeps the sign-in state of a user in observables that share one scope. logon checks the origin,
 * the decoding and the expiry in that order, then copies the claims out: rights and language go to
 * their own observables, the others to one text observable each, made on first sight. logoff
 * resets the same observables without removing them, so those handed out by observable() stay in
 * use through later sign-ins. Both also bring the language of Phrases into line.
 */
#include "user/user_model.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "phrase/phrases.h"

#include <QUrl>

#include <algorithm>

namespace vyn {

namespace {

const QString kConnected = QStringLiteral("connected");
const QString kRights = QStringLiteral("rights");
const QString kLanguage = QStringLiteral("language");
const QString kJwt = QStringLiteral("jwt");

} // namespace

UserModel::UserModel(const QString& origin, const QString& token)
    : m_origin(origin)
    , m_scope(Scope::create(QLatin1String(kScopeId))) {
    const Observable::Options options{.scope = m_scope};
    m_connected = BooleanObservable::create(Binding::toKey(kConnected), false, options);
    m_rights = IntegerObservable::create(Binding::toKey(kRights), 0, options);
    m_language = StringObservable::create(Binding::toKey(kLanguage), QStringLiteral("EN"), options);
    m_token = StringObservable::create(Binding::toKey(kJwt), Value(), options);
    // Only m_jwt is filled here; the jwt observable stays empty until logon.
    if (!token.isEmpty()) {
        Jwt jwt(token);
        if (jwt.valid())
            m_jwt = std::move(jwt);
    }
}

bool UserModel::sameOrigin(const QString& origin, const QString& address) {
    const QUrl a(origin);
    const QUrl b(address);
    // An origin without a host matches nothing, so a model made without one turns down each named
    // origin.
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    // Ports compare as written, -1 standing for none, so an address that spells out 443 does not
    // match one that leaves it out. Case matters in neither scheme nor host.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

Observable::Ptr UserModel::observable(const QString& name) const {
    if (name == kConnected)
        return m_connected;
    if (name == kRights)
        return m_rights;
    if (name == kLanguage)
        return m_language;
    if (name == kJwt)
        return m_token;
    // The fixed names come first; logon never stores them as claims, so no name leads to two
    // observables.
    for (const auto& [key, obs] : m_claims)
        if (key == name)
            return obs;
    return nullptr;
}

bool UserModel::connected() const {
    const Value v = m_connected->get();
    return v.isBool() && v.toBool();
}

std::optional<qint64> UserModel::rights() const {
    const Value v = m_rights->get();
    return v.isInt() ? std::optional(v.toInt()) : std::nullopt;
}

std::optional<QString> UserModel::language() const {
    return m_language->get().text();
}

std::optional<QString> UserModel::token() const {
    return m_token->get().text();
}

std::optional<QString> UserModel::claim(const QString& name) const {
    for (const auto& [key, obs] : m_claims)
        if (key == name)
            return obs->get().text();
    return std::nullopt;
}

QStringList UserModel::claimNames() const {
    QStringList names;
    for (const auto& c : m_claims)
        names << c.first;
    return names;
}

void UserModel::setClaim(const QString& name, const QString& value) {
    // An existing observable is set and not replaced, so that whatever holds it sees the new
    // value.
    auto it = std::find_if(m_claims.begin(), m_claims.end(), [&](const auto& c) { return c.first == name; });
    if (it != m_claims.end()) {
        it->second->set(value);
        return;
    }
    // Made empty and then set: a claim is the server's text, never read for bindings or expressions.
    auto claim = StringObservable::create(Binding::toKey(name), Value(), {.scope = m_scope});
    claim->set(value);
    m_claims.emplace_back(name, std::move(claim));
}

void UserModel::applyLanguage() {
    if (const auto language = this->language())
        Phrases::instance().setLanguage(*language);
}

bool UserModel::logon(const Jwt& jwt, const QString& origin) {
    // Comes before the other checks, so a token from elsewhere cannot even sign the present user
    // out.
    if (!origin.isEmpty() && !sameOrigin(m_origin, origin)) {
        // Claims such as rights decide what the user may open: only the application's own server
        // may set them.
        Log::warning(QStringLiteral("A token sent by another origin was ignored: ") + QUrl(origin).host(),
                     QStringLiteral("UserModel.logon(jwt)"));
        return false;
    }
    if (!jwt.valid()) {
        logoff();
        return false;
    }
    if (jwt.isExpired(Clock::instance().nowMillis())) {
        Log::warning(QStringLiteral("The token has expired; the user is signed out"),
                     QStringLiteral("UserModel.logon(jwt)"));
        logoff();
        return false;
    }
    m_jwt = jwt;
    m_token->set(jwt.token());
    m_connected->set(true);
    // Collects the folded names, so that claims missing from this token can be emptied after the
    // loop; those keep their observable and stay in claimNames().
    QStringList seen;
    for (const auto& [rawName, value] : jwt.claims()) {
        // Folding makes Rights and rights one claim; when a token has both, the later one in the
        // list wins.
        const QString name = rawName.toLower().trimmed();
        seen << name;
        // The jwt observable is the token itself: a claim of that name would take its key in USER.
        if (name == kConnected || name == kJwt)
            continue;
        if (name == kRights)
            m_rights->set(value);
        else if (name == kLanguage)
            m_language->set(value);
        else
            setClaim(name, value);
    }
    // Claims of an earlier token do not outlive it.
    for (auto& [name, obs] : m_claims)
        if (!seen.contains(name))
            obs->set(Value());
    applyLanguage();
    return true;
}

void UserModel::logoff() {
    m_jwt.reset();
    m_token->set(Value());
    m_connected->set(false);
    for (auto& [name, obs] : m_claims)
        obs->set(Value());
    m_language->set(QStringLiteral("EN"));
    m_rights->set(0);
    // Named outright rather than read back through applyLanguage, so it does not depend on what
    // the observable holds.
    Phrases::instance().setLanguage(QStringLiteral("EN"));
}

} // namespace vyn
