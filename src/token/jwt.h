#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vyn {

/// A decoded JSON Web Token: the members of its header, then of its payload, as texts. Only the
/// decoding is checked; the signature cannot be verified here (the signing key stays with the server).
class Jwt final {
public:
    using Claims = std::vector<std::pair<QString, QString>>;

    Jwt() = default;
    /// Decodes at once; never fails (a token that does not decode is not valid).
    explicit Jwt(const QString& token);
    static Jwt decode(const QString& token) { return Jwt(token); }

    const QString& token() const { return m_token; }
    /// Header members first; a payload member replaces a header member of the same name in place.
    const Claims& claims() const { return m_claims; }
    std::optional<QString> claim(const QString& name) const;
    bool valid() const { return m_valid; }

    /// The expiry ("exp", seconds since the epoch), when the token has a numeric one.
    std::optional<double> expiresAt() const;
    /// True when the token has an expiry and it lies before `nowMillis`.
    bool isExpired(qint64 nowMillis) const;

private:
    bool decodePart(const QString& part);

    QString m_token;
    Claims m_claims;
    bool m_valid = false;
};

} // namespace vyn
