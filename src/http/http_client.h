#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vyn {

/// Request or response headers, name to value.
using HeaderMap = QMap<QString, QString>;

/// The outcome of one HTTP exchange. An answer from a server fills all four fields; a failure of the
/// client (bad URL, no connection, time-out) only the status code and the message.
struct HttpResponse {
    std::optional<QString> body;
    std::optional<QByteArray> bytes;
    int statusCode = 0;
    std::optional<QString> statusMessage;

    static HttpResponse failure(int statusCode, const QString& message);
    /// Whether the server accepted the request: any 2xx status (201 Created, 204 No Content, ...).
    bool succeeded() const { return statusCode >= 200 && statusCode < 300; }
    /// The response of a server's answer: its whole body `bytes` (read as UTF-8, or else in the charset
    /// `contentType` names), its status code and reason phrase.
    static HttpResponse answered(QByteArray bytes, int statusCode, const QString& reason,
                                 const QString& contentType);
};

/// What the HTTP client needs of the running application. The runtime installs its own; until then
/// there is no application: no token, no origin, relative URLs stay unresolved.
class IHttpSession {
public:
    virtual ~IHttpSession() = default;
    /// The address relative URLs are resolved against ("" when none).
    virtual QString domain() const = 0;
    /// The current application's address; its scheme, host and port form the only origin that receives
    /// the user's token. Empty when no application is current.
    virtual QUrl origin() const = 0;
    /// The signed-in user's token; none when no user of the current application holds one.
    virtual std::optional<QString> token() const = 0;
    /// Decodes `token` and, when it is valid, signs the current application's user in with it.
    virtual void signIn(const QString& token) = 0;
};

/// The one place the program speaks HTTP. Every call answers an `HttpResponse` and never throws:
/// failures come back as status 500 (404 in one case) with a message. Redirects are not followed. An
/// exchange that runs out of time or past its size limit is abandoned: nothing more is downloaded.
class Http final {
public:
    static constexpr int kDefaultTimeoutSeconds = 60;
    /// How much of a body a reply holds before the rest waits on the connection.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    /// `maxBytes`: the largest body taken (0: the data limit of `InputLimits`); a larger answer is
    /// abandoned as soon as it shows and comes back as a failure. So are answers of the other methods
    /// past the data limit.
    static QCoro::Task<HttpResponse> get(const QString& url, const std::optional<HeaderMap>& headers = {},
                                         bool refresh = false, int timeoutSeconds = kDefaultTimeoutSeconds,
                                         qint64 maxBytes = 0);
    static QCoro::Task<HttpResponse> post(const QString& url, const std::optional<QString>& body,
                                          const std::optional<HeaderMap>& headers = {},
                                          int timeoutSeconds = kDefaultTimeoutSeconds);
    static QCoro::Task<HttpResponse> put(const QString& url, const std::optional<QString>& body,
                                         const std::optional<HeaderMap>& headers = {},
                                         int timeoutSeconds = kDefaultTimeoutSeconds);
    static QCoro::Task<HttpResponse> patch(const QString& url, const std::optional<QString>& body,
                                           const std::optional<HeaderMap>& headers = {},
                                           int timeoutSeconds = kDefaultTimeoutSeconds);
    /// The DELETE request (`delete` is a keyword).
    static QCoro::Task<HttpResponse> del(const QString& url, const std::optional<HeaderMap>& headers = {},
                                         int timeoutSeconds = kDefaultTimeoutSeconds);

    /// The URL to request: `url` made absolute against the session's domain, its query rebuilt (one value
    /// per name) and, with `refresh`, a fresh "refresh" parameter so no cache on the way can answer.
    /// None for blank or unusable text.
    static std::optional<QUrl> encodeUri(const QString& url, bool refresh);
    /// The headers to send to `url`: a copy of `headers` when given (even empty), otherwise the default
    /// headers, with the user's token only when `url` has the current application's origin.
    static HeaderMap encodeHeaders(const std::optional<HeaderMap>& headers, const QUrl& url);
    /// Reads the response headers (names in lower case) of an answer from `url`: a token in
    /// "authorization" signs the user in again, when the answer came from the application's own origin
    /// and the user still holds `sentAs`, the sign-in the request spoke for (its own bearer token, else
    /// the user's token, or none, when it left).
    static void decodeHeaders(const QUrl& url, const HeaderMap& headers,
                              const std::optional<QString>& sentAs);

    /// True when `a` and `b` have the same scheme, host and port (default ports filled in).
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    /// False for a header that could split the request or forge another header: it is refused, not sent.
    static bool isValidHeader(const QString& name, const QString& value);

    /// Installs the application's services (null: none) and returns the previous ones.
    static std::shared_ptr<IHttpSession> setSession(std::shared_ptr<IHttpSession> session);
    static std::shared_ptr<IHttpSession> session();

    /// Cancels every exchange still waiting for its answer: each caller resumes at once with a failure,
    /// so none is left suspended (holding what it works for) when the program shuts down.
    static void cancelPending();
    /// Cancels every exchange and deletes the network objects, before the application object goes (it
    /// runs then by itself); an exchange after it starts them afresh.
    static void shutdown();

private:
    static QCoro::Task<HttpResponse> send(QByteArray method, QString url, std::optional<QString> body,
                                          std::optional<HeaderMap> headers, bool refresh, int timeoutSeconds,
                                          qint64 maxBytes = 0);
};

/// A session whose answers a test sets directly; records the tokens it was asked to sign in with.
class FakeHttpSession final : public IHttpSession {
public:
    QString domain() const override { return baseDomain; }
    QUrl origin() const override { return appOrigin; }
    std::optional<QString> token() const override { return userToken; }
    void signIn(const QString& token) override { signIns.append(token); }

    QString baseDomain;
    QUrl appOrigin;
    std::optional<QString> userToken;
    QList<QString> signIns;
};

} // namespace vyn
