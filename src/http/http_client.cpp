#include "http/http_client.h"

#include "helper/clock.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "http/network_library.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPointer>
#include <QStringConverter>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace vyn {

namespace {

const QString kHttpCaller = QStringLiteral("HTTP");

std::shared_ptr<IHttpSession>& installedSession() {
    static std::shared_ptr<IHttpSession> session;
    return session;
}

QPointer<QObject>& sharedManager() {
    static QPointer<QObject> nam;
    return nam;
}

/// The shared client; null when the network library cannot be loaded.
QObject* manager(INetworkLibrary& network) {
    QPointer<QObject>& nam = sharedManager();
    if (!nam) {
        nam = network.createClient(QCoreApplication::instance());
        // Left to the application object, the manager would go with its children, after the event
        // dispatcher and the thread pool: its own threads would still run while the program ends.
        static bool tornDownAtExit = false;
        if (!tornDownAtExit) {
            tornDownAtExit = true;
            qAddPostRoutine(&Http::shutdown);
        }
    }
    return nam;
}

/// Which of the two comes first: the reply finishing or the time-out.
struct Race {
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool timedOut = false;
    /// The answer went past the size limit and was abandoned.
    bool tooLarge = false;
    /// The body so far, taken from the reply as it comes.
    QByteArray received;
    std::unique_ptr<TimerHandle> timer;
};

/// The exchanges whose callers wait for an answer, so they can be cancelled together.
std::vector<std::weak_ptr<Race>>& pendingRaces() {
    static std::vector<std::weak_ptr<Race>> races;
    return races;
}

// The waiting coroutine resumes on a later turn of the event loop, never inside the reply's signal or
// the timer's callback, so it may freely delete both.
void settle(const std::weak_ptr<Race>& weak, bool timedOut) {
    const auto race = weak.lock();
    if (!race || race->settled)
        return;
    race->settled = true;
    race->timedOut = timedOut;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            if (const auto r = weak.lock(); r && r->waiter)
                std::exchange(r->waiter, {}).resume();
        },
        Qt::QueuedConnection);
}

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    bool await_resume() const noexcept { return race->timedOut; }
};

int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return -1;
}

bool isTokenChar(QChar c) {
    if (c.unicode() > 127)
        return false;
    return c.isLetterOrNumber() || QStringLiteral("!#$%&'*+-.^_`|~").contains(c);
}

/// The charset parameter of a content type, lower-cased and unquoted; empty when there is none.
QString charsetOf(const QString& contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0 || part.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

std::optional<QByteArray> encodeText(const QString& text, const QString& charset) {
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 127; }))
            return std::nullopt;
        return text.toLatin1();
    }
    const auto encoding = QStringConverter::encodingForName(charset.toLatin1().constData());
    if (!encoding)
        return std::nullopt;
    QStringEncoder encoder(*encoding);
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString decodeText(const QByteArray& bytes, const QString& charset) {
    if (!charset.isEmpty()) {
        if (const auto encoding = QStringConverter::encodingForName(charset.toLatin1().constData())) {
            QStringDecoder decoder(*encoding, QStringConverter::Flag::ConvertInitialBom);
            return decoder(bytes);
        }
    }
    return QString::fromLatin1(bytes);
}

/// Encodes the request body in the charset its content type names (UTF-8 when none) and completes the
/// content type. Answers the failure text when the body cannot be encoded.
std::optional<QByteArray> encodeBody(const QString& body, HeaderMap& headers, QString& error) {
    auto contentType = headers.end();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            contentType = it;
            break;
        }
    }
    if (contentType == headers.end()) {
        headers.insert(QStringLiteral("content-type"), QStringLiteral("text/plain; charset=utf-8"));
        return body.toUtf8();
    }
    const QString charset = charsetOf(contentType.value());
    if (charset.isEmpty()) {
        contentType.value() += QStringLiteral("; charset=utf-8");
        return body.toUtf8();
    }
    auto bytes = encodeText(body, charset);
    if (!bytes)
        error = QStringLiteral("The body cannot be encoded as %1").arg(charset);
    return bytes;
}

HeaderMap responseHeaders(const INetworkLibrary& network, const QIODevice& reply) {
    HeaderMap headers;
    for (const auto& [name, value] : network.responseHeaders(&reply)) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        auto it = headers.find(key);
        if (it == headers.end())
            headers.insert(key, text);
        else
            it.value() += QLatin1Char(',') + text;
    }
    return headers;
}

/// Query pairs in order of first appearance, one value per name (the last one given).
QList<QPair<QString, QString>> queryParameters(const QUrl& url) {
    QList<QPair<QString, QString>> params;
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return params;
    const auto decode = [](QString part) {
        part.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = decode(eq < 0 ? item : item.left(eq));
        const QString value = eq < 0 ? QString() : decode(item.mid(eq + 1));
        auto it = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
        if (it == params.end())
            params.append({name, value});
        else
            it->second = value;
    }
    return params;
}

/// The sign-in a request speaks for: the bearer token it carries (a queued post keeps the token of the
/// sign-in that queued it), else the user's token as the request leaves.
std::optional<QString> signInOf(const HeaderMap& sent, const std::optional<QString>& userToken) {
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = it.value().trimmed();
        const QString token = value.mid(6).trimmed();
        if (value.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive) && !token.isEmpty())
            return token;
    }
    return userToken;
}

} // namespace

HttpResponse HttpResponse::failure(int statusCode, const QString& message) {
    HttpResponse response;
    response.statusCode = statusCode;
    response.statusMessage = message;
    return response;
}

HttpResponse HttpResponse::answered(QByteArray bytes, int statusCode, const QString& reason,
                                    const QString& contentType) {
    HttpResponse response;
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = decodeText(bytes, charsetOf(contentType));
    response.body = text;
    response.bytes = std::move(bytes);
    response.statusCode = statusCode;
    response.statusMessage = reason;
    return response;
}

QCoro::Task<HttpResponse> Http::get(const QString& url, const std::optional<HeaderMap>& headers, bool refresh,
                                    int timeoutSeconds, qint64 maxBytes) {
    return send("GET", url, std::nullopt, headers, refresh, timeoutSeconds, maxBytes);
}

QCoro::Task<HttpResponse> Http::post(const QString& url, const std::optional<QString>& body,
                                     const std::optional<HeaderMap>& headers, int timeoutSeconds) {
    return send("POST", url, body, headers, false, timeoutSeconds);
}

QCoro::Task<HttpResponse> Http::put(const QString& url, const std::optional<QString>& body,
                                    const std::optional<HeaderMap>& headers, int timeoutSeconds) {
    return send("PUT", url, body, headers, false, timeoutSeconds);
}

QCoro::Task<HttpResponse> Http::patch(const QString& url, const std::optional<QString>& body,
                                      const std::optional<HeaderMap>& headers, int timeoutSeconds) {
    return send("PATCH", url, body, headers, false, timeoutSeconds);
}

QCoro::Task<HttpResponse> Http::del(const QString& url, const std::optional<HeaderMap>& headers,
                                    int timeoutSeconds) {
    return send("DELETE", url, std::nullopt, headers, false, timeoutSeconds);
}

QCoro::Task<HttpResponse> Http::send(QByteArray method, QString url, std::optional<QString> body,
                                     std::optional<HeaderMap> headers, bool refresh, int timeoutSeconds,
                                     qint64 maxBytes) {
    const bool isGet = method == "GET";
    const auto failure = [isGet](const QString& text) {
        if (isGet && text.toLower().startsWith(QLatin1String("xmlhttp")))
            return HttpResponse::failure(404, QStringLiteral("Not Found: ") + text);
        return HttpResponse::failure(500, text);
    };

    const std::optional<QUrl> target = encodeUri(url, refresh);
    if (!target) {
        const auto tail =
            method == "DELETE" ? QLatin1String(" is null or invalid") : QLatin1String(" is invalid");
        co_return HttpResponse::failure(500, QStringLiteral("Url ") + url + tail);
    }
    const QString scheme = target->scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return failure(QStringLiteral("Unsupported scheme '%1'").arg(scheme));

    HeaderMap sent = encodeHeaders(headers, *target);
    const auto current = session();
    const std::optional<QString> sentAs = signInOf(sent, current ? current->token() : std::nullopt);
    QByteArray payload;
    if (body) {
        QString error;
        const auto encoded = encodeBody(*body, sent, error);
        if (!encoded)
            co_return failure(error);
        payload = *encoded;
    }

    NetRequest request;
    request.url = *target;
    request.method = method;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (!Http::isValidHeader(it.key(), it.value()))
            co_return failure(QStringLiteral("Invalid header '%1'").arg(it.key()));
        request.headers.append({it.key().toLatin1(), it.value().toUtf8()});
    }
    if (body)
        request.body = payload;
    request.redirects = NetRequest::Redirects::Manual;
    // Only the headers given are sent: no cookies are kept or replayed between exchanges.
    request.noCookies = true;
    // The reply holds little of the body at a time: the rest waits on the connection until it is
    // taken here. So an answer nobody reads any more (too large, too late) stops arriving.
    request.readBufferBytes = kReadBufferBytes;

    INetworkLibrary* const network = NetworkLibrary::get();
    QObject* const nam = network ? manager(*network) : nullptr;
    if (!nam)
        co_return failure(NetworkLibrary::unavailableMessage());
    QPointer<QIODevice> reply = network->send(nam, request);

    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    const qint64 limit = maxBytes > 0 ? maxBytes : InputLimits::dataBytes();
    auto race = std::make_shared<Race>();
    const std::weak_ptr<Race> weak = race;
    QIODevice* const raw = reply.data();
    const auto take = [weak, raw, limit, network] {
        const auto r = weak.lock();
        if (!r || r->settled)
            return;
        r->received += raw->readAll();
        // The declared length shows with the first bytes; an answer without one is stopped once past it.
        if (r->received.size() > limit || network->declaredLength(raw) > limit) {
            r->tooLarge = true;
            settle(weak, false);
        }
    };
    // Only these are cut when the answer is abandoned: the reply's own wiring to the network thread
    // must stay, or its abort never reaches the connection and the buffers held there are never freed.
    NetReplyEvents events;
    events.readyRead = take;
    events.metaDataChanged = take;
    events.finished = [weak, take] {
        take();
        settle(weak, false);
    };
    const std::vector<QMetaObject::Connection> listening = network->listen(reply, reply, std::move(events));
    // A reply deleted before it finished (its manager went away) leaves nobody to resume the caller.
    QObject::connect(reply, &QObject::destroyed, [weak] { settle(weak, false); });
    race->timer = Clock::instance().singleShot(qint64(seconds) * 1000, [weak] { settle(weak, true); });

    pendingRaces().push_back(race);
    const bool timedOut = co_await RaceAwaiter{race};
    std::erase_if(pendingRaces(), [&race](const std::weak_ptr<Race>& w) {
        const auto r = w.lock();
        return !r || r == race;
    });
    race->timer.reset();
    if (!reply)
        co_return failure(QStringLiteral("The request was cancelled"));
    reply->deleteLater();
    if (race->tooLarge || timedOut) {
        // Nothing more of it is wanted: stop the download rather than keep reading into memory.
        for (const auto& connection : listening)
            QObject::disconnect(connection);
        network->abort(reply);
        if (race->tooLarge)
            co_return failure(QStringLiteral("The answer is larger than the limit of %1 bytes").arg(limit));
        co_return failure(QStringLiteral("The request timed out after %1 seconds").arg(seconds));
    }

    const std::optional<int> status = network->statusCode(reply);
    if (!status || network->error(reply) == NetError::Transport)
        co_return failure(reply->errorString());
    decodeHeaders(*target, responseHeaders(*network, *reply), sentAs);
    QByteArray bytes = std::move(race->received);
    bytes += reply->readAll();
    co_return HttpResponse::answered(std::move(bytes), *status, network->reasonPhrase(reply),
                                     network->contentType(reply));
}

void Http::cancelPending() {
    // A caller that resumes may send again (the next address to try): those end too, within a bound.
    for (int round = 0; round < 64 && !pendingRaces().empty(); ++round) {
        std::vector<std::shared_ptr<Race>> waiting;
        for (const std::weak_ptr<Race>& weak : std::exchange(pendingRaces(), {}))
            if (auto race = weak.lock())
                waiting.push_back(std::move(race));
        // Each running reply ends with its finished signal; then every caller resumes here rather than
        // on a later turn of the event loop, which may never come.
        if (QObject* nam = sharedManager())
            NetworkLibrary::get()->abortAll(nam);
        for (const std::shared_ptr<Race>& race : waiting) {
            race->settled = true;
            if (race->waiter)
                std::exchange(race->waiter, {}).resume();
        }
    }
}

void Http::shutdown() {
    cancelPending();
    // Deleted now, with its replies, rather than later by the event loop.
    delete std::exchange(sharedManager(), nullptr).data();
}

std::optional<QUrl> Http::encodeUri(const QString& text, bool refresh) {
    std::optional<QUrl> read = URI::readUrl(text);
    if (!read)
        return std::nullopt;
    QUrl url = std::move(*read);
    if (url.isRelative()) {
        const auto current = session();
        const QString domain = current ? current->domain() : QString();
        // A relative address lies under the application's folder, also when it begins with "/".
        if (const QUrl base(domain); base.isValid() && !base.isRelative())
            if (const std::optional<Url> absolute = URI::toAbsolute(Url(url), domain))
                url = absolute->url();
    }
    if (url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
        return std::nullopt;

    auto params = queryParameters(url);
    if (refresh) {
        const QString id = S::newId();
        auto it = std::find_if(params.begin(), params.end(),
                               [](const auto& p) { return p.first == QLatin1String("refresh"); });
        if (it == params.end())
            params.append({QStringLiteral("refresh"), id});
        else
            it->second = id;
    }
    QStringList items;
    for (const auto& [name, value] : params)
        items.append(
            QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    if (items.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

HeaderMap Http::encodeHeaders(const std::optional<HeaderMap>& headers, const QUrl& url) {
    if (headers)
        return *headers;
    HeaderMap defaults{{QStringLiteral("age"), QStringLiteral("0")},
                       {QStringLiteral("content-encoding"), QStringLiteral("utf8")},
                       {QStringLiteral("content-type"), QStringLiteral("application/xml")}};
    const auto current = session();
    if (!current)
        return defaults;
    const std::optional<QString> token = current->token();
    // The user's token is for the application's own server only.
    if (token && !token->isEmpty() && sameOrigin(url, current->origin()))
        defaults.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + *token);
    return defaults;
}

void Http::decodeHeaders(const QUrl& url, const HeaderMap& headers, const std::optional<QString>& sentAs) {
    const auto it = headers.constFind(QStringLiteral("authorization"));
    if (it == headers.cend() || it->trimmed().isEmpty())
        return;
    const auto current = session();
    if (!current)
        return;
    if (!sameOrigin(url, current->origin())) {
        Log::debug(QStringLiteral("Ignored a token sent by ") + url.host(), kHttpCaller);
        return;
    }
    // An answer to a request of an earlier sign-in (the user signed out, or another signed in, while
    // it was on its way) would sign that user in again.
    if (current->token() != sentAs) {
        Log::debug(QStringLiteral("Ignored a token answered to an earlier sign-in"), kHttpCaller);
        return;
    }
    QString token = it.value();
    token.remove(QStringLiteral("Bearer"));
    token = token.trimmed();
    if (!token.isEmpty())
        current->signIn(token);
}

bool Http::isValidHeader(const QString& name, const QString& value) {
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar))
        return false;
    return std::none_of(value.begin(), value.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f;
    });
}

bool Http::sameOrigin(const QUrl& a, const QUrl& b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower())
        return false;
    if (a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int port = defaultPort(scheme);
    return a.port(port) == b.port(port);
}

std::shared_ptr<IHttpSession> Http::setSession(std::shared_ptr<IHttpSession> session) {
    return std::exchange(installedSession(), std::move(session));
}

std::shared_ptr<IHttpSession> Http::session() {
    return installedSession();
}

} // namespace vyn
