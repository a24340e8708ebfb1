/*
 * Turns a token text into a flat list of claims and answers questions about them. The constructor
 * splits the text at its points, decodes the header and then the payload into the same list, and
 * marks the token valid only when both succeed. A failure is logged and leaves valid() false, so
 * callers have to ask for it before relying on the claims.
 */
#include "token/jwt.h"

#include "helper/log.h"
#include "helper/s.h"

#include <QByteArray>

#include <simdjson.h>

namespace vyn {

namespace {

QString textOf(simdjson::ondemand::value value) {
    using simdjson::ondemand::json_type;
    switch (value.type().value()) {
    case json_type::string: {
        std::string_view s = value.get_string().value();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case json_type::array:
    case json_type::object: {
        std::string_view raw = simdjson::to_json_string(value).value();
        return QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
    }
    default: {
        // Numbers, booleans and null keep their JSON spelling, so a long number loses no digits on
        // the way; null becomes the text null.
        std::string_view raw = value.raw_json_token();
        return QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
    }
    }
}

} // namespace

Jwt::Jwt(const QString& token)
    : m_token(token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    try {
        if (parts.size() < 2)
            throw std::runtime_error("a token has a header and a payload separated by a point");
        if (decodePart(parts.at(0)) && decodePart(parts.at(1)))
            m_valid = true;
    } catch (const std::exception& e) {
        // The token itself is a credential: it is never written to the log.
        Log::exception(QStringLiteral("Cannot decode the token: ") + QString::fromUtf8(e.what()),
                       QStringLiteral("Jwt.decode(token)"));
    }
}

// Reports failure by throwing, not by returning false. Members read before the fault stay in
// m_claims.
bool Jwt::decodePart(const QString& part) {
    const std::optional<QString> text = S::fromBase64(part);
    if (!text)
        throw std::runtime_error("a part is not Base64 text of UTF-8");
    const QByteArray json = text->toUtf8();
    simdjson::ondemand::parser parser;
    simdjson::padded_string padded(json.constData(), size_t(json.size()));
    try {
        simdjson::ondemand::document doc = parser.iterate(padded);
        simdjson::ondemand::object object = doc.get_object();
        for (auto field : object) {
            std::string_view key = field.unescaped_key().value();
            const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
            // The on-demand parser reads forward once, so key and value are both copied to QString
            // before the loop moves on.
            const QString value = textOf(field.value().value());
            auto it = std::find_if(m_claims.begin(), m_claims.end(),
                                   [&](const auto& c) { return c.first == name; });
            if (it != m_claims.end())
                it->second = value;
            else
                m_claims.emplace_back(name, value);
        }
    } catch (const simdjson::simdjson_error& e) {
        throw std::runtime_error(std::string("a part is not a JSON object: ") + e.what());
    }
    return true;
}

std::optional<QString> Jwt::claim(const QString& name) const {
    for (const auto& [key, value] : m_claims)
        if (key == name)
            return value;
    return std::nullopt;
}

std::optional<double> Jwt::expiresAt() const {
    const std::optional<QString> exp = claim(QStringLiteral("exp"));
    if (!exp)
        return std::nullopt;
    bool ok = false;
    const double seconds = exp->trimmed().toDouble(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

bool Jwt::isExpired(qint64 nowMillis) const {
    const std::optional<double> exp = expiresAt();
    // Seconds become milliseconds here: 1700000000 gives 1700000000000, and a clock at exactly
    // that value counts as expired. A missing or non-numeric expiry never does.
    return exp && *exp * 1000.0 <= double(nowMillis);
}

} // namespace vyn
