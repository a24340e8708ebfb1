#include "user/user_model.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "phrase/phrases.h"

#include <QUrl>

#include <algorithm>

namespace vyn {

namespace {

/// The integer observable's reading of a claim: an integer, a real truncated, else none.
std::optional<qint64> toInteger(const QString& text) {
    bool ok = false;
    const qint64 i = text.trimmed().toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.trimmed().toDouble(&ok);
    if (ok)
        return qint64(d);
    return std::nullopt;
}

Value toValue(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

UserModel::UserModel(const QString& origin, const QString& token)
    : m_origin(origin) {
    if (!token.isEmpty()) {
        Jwt jwt(token);
        if (jwt.valid())
            m_jwt = std::move(jwt);
    }
}

bool UserModel::sameOrigin(const QString& origin, const QString& address) {
    const QUrl a(origin);
    const QUrl b(address);
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

void UserModel::publish(const QString& name, const Value& value) {
    if (m_listener)
        m_listener(name.toLower() + QStringLiteral(".value"), value);
}

std::optional<QString> UserModel::claim(const QString& name) const {
    for (const auto& [key, value] : m_claims)
        if (key == name)
            return value;
    return std::nullopt;
}

QStringList UserModel::claimNames() const {
    QStringList names;
    for (const auto& c : m_claims)
        names << c.first;
    return names;
}

void UserModel::setClaim(const QString& name, const std::optional<QString>& value) {
    auto it = std::find_if(m_claims.begin(), m_claims.end(), [&](const auto& c) { return c.first == name; });
    if (it == m_claims.end()) {
        m_claims.emplace_back(name, value);
        publish(name, toValue(value));
    } else if (it->second != value) {
        it->second = value;
        publish(name, toValue(value));
    }
}

void UserModel::setRights(const std::optional<qint64>& rights) {
    if (m_rights == rights)
        return;
    m_rights = rights;
    publish(QStringLiteral("rights"), rights ? Value(*rights) : Value());
}

void UserModel::setLanguage(const std::optional<QString>& language) {
    if (m_language != language) {
        m_language = language;
        publish(QStringLiteral("language"), toValue(language));
    }
    if (m_language)
        Phrases::instance().setLanguage(*m_language);
}

bool UserModel::logon(const Jwt& jwt, const QString& origin) {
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
    if (m_token != jwt.token()) {
        m_token = jwt.token();
        publish(QStringLiteral("jwt"), *m_token);
    }
    if (!m_connected) {
        m_connected = true;
        publish(QStringLiteral("connected"), true);
    }
    QStringList seen;
    for (const auto& [rawName, value] : jwt.claims()) {
        const QString name = rawName.toLower().trimmed();
        seen << name;
        if (name == QLatin1String("connected"))
            continue;
        if (name == QLatin1String("rights"))
            setRights(toInteger(value));
        else if (name == QLatin1String("language"))
            setLanguage(value);
        else
            setClaim(name, value);
    }
    // Claims of an earlier token do not outlive it.
    for (auto& [name, value] : m_claims)
        if (!seen.contains(name) && value) {
            value.reset();
            publish(name, Value());
        }
    setLanguage(m_language);
    return true;
}

void UserModel::logoff() {
    m_jwt.reset();
    if (m_token) {
        m_token.reset();
        publish(QStringLiteral("jwt"), Value());
    }
    if (m_connected) {
        m_connected = false;
        publish(QStringLiteral("connected"), false);
    }
    for (auto& [name, value] : m_claims)
        if (value) {
            value.reset();
            publish(name, Value());
        }
    setLanguage(QStringLiteral("EN"));
    setRights(0);
    Phrases::instance().setLanguage(QStringLiteral("EN"));
}

} // namespace vyn
