#include "postmaster/post_master.h"

#include "http/http_client.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "platform/connectivity.h"
#include "store/records.h"

#include <algorithm>
#include <vector>

namespace vyn {

namespace {

const QString kPostMasterCaller = QStringLiteral("PostMaster");

PostMaster*& installedPostMaster() {
    static PostMaster* postMaster = nullptr;
    return postMaster;
}

QString where(Post::Status status) {
    return QStringLiteral("{status} == ") + QString::number(int(status));
}

/// The post with some fields changed, ready to be written back.
std::optional<Post> changed(const Post& post, std::initializer_list<std::pair<Post::Fields, Value>> fields) {
    Value record = post.record().deepCopy();
    for (const auto& [field, value] : fields)
        record.asMap().insert(Post::fieldName(field), value);
    return Post::fromRecord(record);
}

bool write(const std::optional<Post>& post) {
    return post && post->insert();
}

Value field(const Post& post, Post::Fields name) {
    return post.record().asMap().value(Post::fieldName(name));
}

/// The headers a post goes with: those stored with it (else the defaults) and its own key as the
/// `Idempotency-Key`, unless the source set one itself.
HeaderMap headersOf(const Post& post) {
    HeaderMap headers;
    if (const auto list = post.headers()) {
        for (const auto& [name, value] : *list)
            headers.insert(name, value);
    } else {
        headers = Http::encodeHeaders(std::nullopt, Http::encodeUri(post.url(), false).value_or(QUrl()));
    }
    // A post is sent again when its answer was lost (a time-out, the program ended before the status
    // was written): the same key on every attempt lets the server drop the copies.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare(QLatin1String(PostMaster::kIdempotencyHeader), Qt::CaseInsensitive) == 0)
            return headers;
    headers.insert(QLatin1String(PostMaster::kIdempotencyHeader), post.key());
    return headers;
}

/// Sends the post with the method it was queued with; POST for a method this client does not know.
QCoro::Task<HttpResponse> send(const Post& post) {
    const QString url = post.url();
    const std::optional<QString> body = field(post, Post::Fields::body).text().value_or(QString());
    const std::optional<HeaderMap> headers = headersOf(post);
    const QString method = field(post, Post::Fields::method).text().value_or(QString()).trimmed().toLower();
    if (method == QLatin1String("get"))
        co_return co_await Http::get(url, headers);
    if (method == QLatin1String("put"))
        co_return co_await Http::put(url, body, headers);
    if (method == QLatin1String("patch"))
        co_return co_await Http::patch(url, body, headers);
    if (method == QLatin1String("delete"))
        co_return co_await Http::del(url, headers);
    co_return co_await Http::post(url, body, headers);
}

} // namespace

PostMaster::PostMaster() = default;

PostMaster::~PostMaster() {
    *m_alive = false;
    QObject::disconnect(m_connectivityConnection);
    if (installedPostMaster() == this)
        installedPostMaster() = nullptr;
}

PostMaster& PostMaster::instance() {
    if (PostMaster* p = installedPostMaster())
        return *p;
    static PostMaster own;
    return own;
}

void PostMaster::setInstance(PostMaster* postMaster) {
    installedPostMaster() = postMaster;
}

void PostMaster::setStatusScope(std::shared_ptr<Scope> scope, Listener listener) {
    m_scope = scope;
    m_listener = std::move(listener);
}

void PostMaster::setConnectivity(Connectivity* connectivity) {
    QObject::disconnect(m_connectivityConnection);
    m_connectivity = connectivity;
    if (!connectivity)
        return;
    std::weak_ptr<bool> alive = m_alive;
    auto wasConnected = std::make_shared<bool>(connectivity->isConnected());
    m_connectivityConnection = QObject::connect(connectivity, &Connectivity::connectedChanged, connectivity,
                                                [this, alive, wasConnected](bool on) {
                                                    // Posts that waited for the connection go as soon as it
                                                    // is back, not a minute later.
                                                    const bool returned = on && !*wasConnected;
                                                    *wasConnected = on;
                                                    if (returned && alive.lock())
                                                        start();
                                                });
}

void PostMaster::setToaster(std::function<void(const QString&)> toaster) {
    m_toaster = std::move(toaster);
}

QCoro::Task<bool> PostMaster::start() {
    return post(false);
}

QCoro::Task<bool> PostMaster::sendNew() {
    return post(true);
}

void PostMaster::stop() {
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

bool PostMaster::isConnected() const {
    return !m_connectivity || m_connectivity->isConnected();
}

bool PostMaster::timerArmed() const {
    return m_timer && m_timer->isActive();
}

bool PostMaster::busy() const {
    return value("busy").isBool() && value("busy").toBool();
}

bool PostMaster::alert() const {
    return value("alert").isBool() && value("alert").toBool();
}

qint64 PostMaster::pending() const {
    const Value v = value("pending");
    return v.isInt() ? v.toInt() : 0;
}

qint64 PostMaster::errors() const {
    const Value v = value("errors");
    return v.isInt() ? v.toInt() : 0;
}

qint64 PostMaster::storedPending() const {
    qint64 count = 0;
    for (const Post& post : Post::query(where(Post::Pending)))
        if (!m_sentUnrecorded.contains(post.key()))
            ++count;
    return count;
}

void PostMaster::recount() {
    setValue("pending", Value(storedPending()));
    setValue("errors", Value(qint64(Post::query(where(Post::Error)).size())));
}

void PostMaster::showPending() {
    setValue("pending", Value(m_unsent + m_lateArrivals));
}

bool PostMaster::postable(const Post& post) const {
    return isConnected() && formPostable(post.formKey().value_or(QString()));
}

bool PostMaster::formPostable(const QString& formKey) {
    QSet<QString> seen;
    QStringList keys{formKey};
    while (!keys.isEmpty()) {
        const QString key = keys.takeLast();
        if (key.isEmpty())
            continue;
        // A chain of parents that comes back on itself never completes.
        if (seen.contains(key))
            return false;
        seen.insert(key);
        // A parent named by its page's key stands for every form of that page, when they keep a
        // record each.
        std::vector<Form> forms;
        if (std::optional<Form> form = Form::find(key))
            forms.push_back(std::move(*form));
        else
            forms = Form::ofPage(key);
        for (const Form& form : forms) {
            if (!form.complete())
                return false;
            const QString parent = form.parent().value_or(QString());
            if (!keys.contains(parent))
                keys.append(parent);
        }
    }
    return true;
}

QCoro::Task<bool> PostMaster::post(bool onlyNew) {
    if (m_busy) {
        // A post queued during a pass waits for the next one, but it is waiting now: the count shows
        // it at once, and still when this pass ends.
        if (onlyNew) {
            m_lateArrivals = std::max<qint64>(0, storedPending() - m_unsent);
            showPending();
        }
        co_return true;
    }
    m_busy = true;
    m_lateArrivals = 0;
    setValue("busy", Value(true));
    if (!onlyNew)
        stop();
    const std::weak_ptr<bool> alive = m_alive;
    co_await work(onlyNew);
    if (!alive.lock())
        co_return true;
    if (!timerArmed()) {
        m_timer = Clock::instance().singleShot(kIntervalMs, [this, alive] {
            if (alive.lock())
                start();
        });
    }
    m_busy = false;
    setValue("busy", Value(false));
    co_return true;
}

QCoro::Task<> PostMaster::work(bool onlyNew) {
    const std::weak_ptr<bool> alive = m_alive;
    if (!m_started) {
        m_started = true;
        if (m_toaster)
            m_toaster(Phrases::instance().postmasterPhrase001());
    }
    const std::vector<Post> posts = Post::query(where(Post::Pending));
    m_unsent = qint64(posts.size());
    showPending();
    setValue("errors", Value(qint64(Post::query(where(Post::Error)).size())));
    if (!posts.empty() && m_toaster)
        m_toaster(Phrases::instance().postmasterPhrase002().replace(QStringLiteral("{jobs}"),
                                                                    QString::number(posts.size())));
    // A pass of new posts leaves the failed ones for the minute's pass: their failure still stands.
    if (!onlyNew)
        setValue("alert", Value(false));
    // The addresses of posts that failed before and wait for the minute's pass. A newer post to the
    // same server waits behind them: sent alone it would reach the server before the posts made
    // earlier, and a server that reads them in turn (made, then changed) would get them the wrong way.
    std::vector<QUrl> waiting;

    for (const Post& queued : posts) {
        const QString key = queued.key();
        if (m_sentUnrecorded.contains(key)) {
            // The server has it already: only its status is still to be written.
            if (write(changed(queued, {{Post::Fields::status, Value(qint64(Post::Complete))}})))
                m_sentUnrecorded.remove(key);
            --m_unsent;
            continue;
        }
        if (!postable(queued))
            continue;
        // The posts that failed before wait for the next full pass, and so do newer ones to their server.
        if (onlyNew) {
            const QUrl target(queued.url());
            if (queued.attempts().value_or(0) > 0) {
                waiting.push_back(target);
                continue;
            }
            if (std::any_of(waiting.cbegin(), waiting.cend(),
                            [&](const QUrl& earlier) { return Http::sameOrigin(earlier, target); }))
                continue;
        }
        showPending();
        const qint64 attempts = queued.attempts().value_or(0) + 1;
        if (queued.url().trimmed().isEmpty()) {
            // Nothing can ever send it: it goes among the errors instead of holding the queue.
            Log::warning(QStringLiteral("Post ") + key + QStringLiteral(" has no URL"), kPostMasterCaller);
            write(changed(queued, {{Post::Fields::status, Value(qint64(Post::Error))},
                                   {Post::Fields::attempts, Value(attempts)},
                                   {Post::Fields::info, Value(QStringLiteral("No URL"))}}));
            setValue("alert", Value(true));
            --m_unsent;
            continue;
        }
        const HttpResponse response = co_await send(queued);
        if (!alive.lock())
            co_return;
        // Any 2xx: the server has the record (a 201 sent again would make it twice).
        if (response.succeeded()) {
            --m_unsent;
            if (!write(changed(queued, {{Post::Fields::status, Value(qint64(Post::Complete))},
                                        {Post::Fields::attempts, Value(attempts)}}))) {
                m_sentUnrecorded.insert(key);
                Log::error(QStringLiteral("Post ") + key +
                               QStringLiteral(" was sent but its status could not be stored; it is not "
                                              "sent again"),
                           kPostMasterCaller);
            }
            continue;
        }
        const std::optional<QString> message = response.statusMessage;
        std::optional<Post> failed =
            attempts > kMaxAttempts
                ? changed(queued, {{Post::Fields::status, Value(qint64(Post::Error))},
                                   {Post::Fields::attempts, Value(attempts)},
                                   {Post::Fields::info, message ? Value(*message) : Value()}})
                : changed(queued, {{Post::Fields::attempts, Value(attempts)},
                                   {Post::Fields::info, message ? Value(*message) : Value()}});
        setValue("alert", Value(true));
        write(failed);
    }
    showPending();
}

void PostMaster::setValue(const char* property, const Value& value) {
    m_values.insert(QLatin1String(property), value);
    const std::shared_ptr<Scope> scope = m_scope.lock();
    if (!scope)
        return;
    const QString key = Binding::toKey(QLatin1String(kSource), QLatin1String(property));
    if (const Observable::Ptr existing = scope->observable(key)) {
        existing->set(value);
        return;
    }
    Observable::Options options;
    options.scope = scope;
    options.listener = m_listener;
    if (value.isBool())
        BooleanObservable::create(key, value, options);
    else
        IntegerObservable::create(key, value, options);
}

Value PostMaster::value(const char* property) const {
    return m_values.value(QLatin1String(property));
}

} // namespace vyn
