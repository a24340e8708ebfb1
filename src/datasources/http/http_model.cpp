#include "datasources/http/http_model.h"

#include "helper/input_limits.h"
#include "helper/uri.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "datasources/datasource/data_source_services.h"
#include "helper/clock.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "store/records.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

const char kUrlTag = 0;
const QString kLocalReadCaller = QStringLiteral("http.Model => readLocalFile()");

/// `url` resolved against the current application when it is relative: the response cache and the post
/// queue serve every application, and one's "items.json" is not another's.
QString resolvedAddress(const QString& url) {
    if (!QUrl(url.trimmed(), QUrl::TolerantMode).isRelative())
        return url;
    const std::optional<QUrl> address = Http::encodeUri(url, false);
    return address ? address->toString(QUrl::FullyEncoded) : url;
}

QString methodName(HttpModel::Methods method) {
    switch (method) {
    case HttpModel::Methods::get:
        return QStringLiteral("get");
    case HttpModel::Methods::put:
        return QStringLiteral("put");
    case HttpModel::Methods::post:
        return QStringLiteral("post");
    case HttpModel::Methods::patch:
        return QStringLiteral("patch");
    case HttpModel::Methods::delete_:
        return QStringLiteral("delete");
    }
    return QStringLiteral("get");
}

/// The answer to a local application's read of the first of `paths` there is: its content; a refusal
/// when it is past the data limit; a 404 naming `address` when there is none, or when it is not a plain
/// file. What was refused goes to `refusal`, for the log. Any thread may call it.
HttpResponse readFirstFile(const QStringList& paths, const QString& address, QString* refusal) {
    for (const QString& path : paths) {
        LocalRead read = LocalFiles::read(path, InputLimits::dataBytes());
        switch (read.outcome) {
        case LocalRead::Outcome::missing:
        case LocalRead::Outcome::failed:
            continue;
        case LocalRead::Outcome::tooLarge:
            *refusal = read.error;
            return HttpResponse::failure(413, QStringLiteral("The file is larger than the data limit"));
        case LocalRead::Outcome::notPlain:
            *refusal = read.error;
            return HttpResponse::failure(404, QStringLiteral("Not Found: ") + address);
        case LocalRead::Outcome::read: {
            HttpResponse answer;
            answer.statusCode = 200;
            answer.body = QString::fromUtf8(read.bytes);
            answer.bytes = std::move(read.bytes);
            return answer;
        }
        }
    }
    return HttpResponse::failure(404, QStringLiteral("Not Found: ") + address);
}

/// Whether `readFirstFile(paths)` is quick: there is no such file, it is refused unread (a pipe or a
/// device), or it is a plain one no larger than a body read at once.
bool readsAtOnce(const QStringList& paths) {
    for (const QString& path : paths)
        if (const QFileInfo info(path); info.exists())
            return !info.isFile() || info.size() <= Data::kBackgroundTextSize;
    return true;
}

/// The local files handed to the worker and not yet answered (read on the UI thread only).
int localReadsOnWorker = 0;

} // namespace

HttpModel::HttpModel(WidgetModel* parent, const QString& id)
    : DataSourceModel(parent, id) {}

WidgetModel::Ptr HttpModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HttpModel>(QStringLiteral("http.Model"), parent, element);
}

WidgetModel::Ptr HttpGetModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HttpGetModel>(QStringLiteral("get.Model"), parent, element);
}

WidgetModel::Ptr HttpPostModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HttpPostModel>(QStringLiteral("post.Model"), parent, element);
}

WidgetModel::Ptr HttpPutModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HttpPutModel>(QStringLiteral("put.Model"), parent, element);
}

WidgetModel::Ptr HttpDeleteModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HttpDeleteModel>(QStringLiteral("delete.Model"), parent, element);
}

void HttpModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_refresh, QStringLiteral("refresh"), Xml::get(node, QStringLiteral("refresh")));
    setAttribute(m_method, QStringLiteral("method"), Xml::attribute(node, QStringLiteral("method")));
    setAttribute(m_timeout, QStringLiteral("timeout"), Xml::get(node, QStringLiteral("timeout")));
    setUrl(Xml::get(node, QStringLiteral("url")));
    m_foreground = S::toBool(Value(Xml::get(node, QStringLiteral("foreground")))).value_or(false);
    m_background = S::toBool(Value(Xml::get(node, QStringLiteral("background")))).value_or(false);
    for (const pugi::xml_node& header : Xml::getChildElements(node, QStringLiteral("HEADER"))) {
        if (!m_headers)
            m_headers.emplace();
        const auto key = Xml::get(header, QStringLiteral("key"));
        const auto value = Xml::get(header, QStringLiteral("value"));
        if (S::isNullOrEmpty(Value(key)) || S::isNullOrEmpty(Value(value)))
            continue;
        m_headers->insert(*key, *value);
    }
}

std::optional<QString> HttpModel::method() const {
    if (!m_method)
        return std::nullopt;
    const Value v = m_method->get();
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

HttpModel::Methods HttpModel::requestMethod() const {
    const QString text = method().value_or(QString());
    for (const Methods m : {Methods::get, Methods::put, Methods::post, Methods::patch, Methods::delete_})
        if (methodName(m) == text)
            return m;
    return Methods::get;
}

HttpModel::Types HttpModel::mode() const {
    if (m_foreground && m_background)
        return Types::either;
    return m_background ? Types::background : Types::foreground;
}

int HttpModel::timeout() const {
    if (m_timeout) {
        const Value v = m_timeout->get();
        if (v.isInt())
            return int(v.toInt());
    }
    return Http::kDefaultTimeoutSeconds;
}

bool HttpModel::refresh() const {
    if (!m_refresh)
        return false;
    const Value v = m_refresh->get();
    return v.isBool() && v.toBool();
}

std::optional<QString> HttpModel::url() const {
    if (!m_url)
        return std::nullopt;
    const Value v = m_url->get();
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

void HttpModel::setUrl(const std::optional<QString>& url) {
    if (m_url) {
        m_url->set(url ? Value(*url) : Value());
        return;
    }
    setAttribute(m_url, QStringLiteral("url"), url);
    if (m_url)
        m_url->registerListener(modelListener([this](Observable& o) { onUrlChange(o); }, &kUrlTag));
}

std::optional<QString> HttpModel::response() const {
    if (!m_response)
        return std::nullopt;
    const Value v = m_response->get();
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

void HttpModel::setResponse(const std::optional<QString>& response) {
    setDataProperty(m_response, QStringLiteral("response"), response ? Value(*response) : Value());
}

void HttpModel::onUrlChange(Observable&) {
    if (initialized() && autoexecute() == true && enabled())
        start(StartArgs{std::nullopt, refresh()});
}

bool HttpModel::hasUnresolvedBindings() const {
    if (!m_url)
        return false;
    const auto s = scope();
    for (const Binding& binding : m_url->bindings())
        if (!s || !s->getObservable(binding))
            return true;
    return false;
}

QCoro::Task<bool> HttpModel::start(StartArgs args) {
    if (!enabled())
        co_return false;
    const auto self = shared_from_this();
    setBusy(true);
    bool delivered = false;
    try {
        delivered = co_await request(args);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("http.Model => start()"));
    }
    setBusy(false);
    co_return delivered;
}

// The synchronous steps of a request are kept out of its coroutine body: GCC 12 mishandles conditional
// expressions of class type inside one.
std::optional<QString> HttpModel::cachedAnswer(bool cacheable, const QString& url, bool refresh) const {
    if (!cacheable)
        return std::nullopt;
    return fromHive(resolvedAddress(url), refresh);
}

bool HttpModel::queue(const QString& url, const std::optional<QString>& body,
                      const std::optional<QString>& key) {
    std::vector<std::pair<QString, QString>> headers;
    const std::optional<QUrl> address = Http::encodeUri(url, false);
    const HeaderMap sent = Http::encodeHeaders(m_headers, address.value_or(QUrl()));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        headers.emplace_back(it.key(), it.value());
    Post::Init init;
    init.attempts = 0;
    init.body = body;
    init.date = Clock::instance().nowMillis();
    init.formKey = key;
    init.headers = std::move(headers);
    init.key = S::newId();
    init.method = methodName(requestMethod());
    init.status = Post::Pending;
    // The queue may send the post while another application is current: the post keeps the address of
    // the application that queued it, which its headers and token belong to.
    init.url = resolvedAddress(url);
    if (!Post(std::move(init)).insert())
        return false;
    DataSourceServices::instance().startPostQueue();
    return true;
}

QCoro::Task<Data> HttpModel::answerRows(std::optional<QString> body) {
    if (!body)
        co_return Data();
    if (body->size() <= Data::kBackgroundTextSize && m_backgroundReads == 0)
        co_return Data::from(Value(*body), root().value_or(QString()));
    const auto self = shared_from_this();
    ++m_backgroundReads;
    Data rows = co_await Data::fromTextInBackground(std::move(*body), root().value_or(QString()));
    --m_backgroundReads;
    co_return rows;
}

QString HttpModel::answerMessage(const HttpResponse& answer, const Data& rows) {
    QString message = answer.statusMessage.value_or(QString());
    if (rows.isEmpty() && answer.body)
        message = *answer.body;
    if (message.isEmpty())
        message = answer.succeeded() ? QStringLiteral("ok")
                                     : QStringLiteral("error #") + QString::number(answer.statusCode);
    return message;
}

bool HttpModel::servesLocalFiles() {
    return LocalFiles::localApplicationOpen();
}

QCoro::Task<HttpResponse> HttpModel::readLocalFile(Url address) {
    // An application's data files are found as its pages are: its bundled copy, then its folder on
    // disk.
    const QStringList paths = URI::localPaths(address);
    const QString name = address.toString();
    // A small file answers at once, as a page expects; a large one is read and decoded on the worker
    // while the window goes on painting, and the reads that come meanwhile follow it there, so that the
    // answers keep their order.
    if (localReadsOnWorker == 0 && readsAtOnce(paths)) {
        QString refusal;
        HttpResponse answer = readFirstFile(paths, name, &refusal);
        if (!refusal.isEmpty())
            Log::error(refusal, kLocalReadCaller);
        co_return answer;
    }
    ++localReadsOnWorker;
    // Awaited by name: GCC 12 mishandles a future awaited as a temporary inside a coroutine.
    auto reading = QtConcurrent::run(&Data::readerPool(), [paths, name] {
        QString refusal;
        HttpResponse answer = readFirstFile(paths, name, &refusal);
        return std::make_pair(std::move(answer), std::move(refusal));
    });
    std::pair<HttpResponse, QString> read = co_await reading;
    --localReadsOnWorker;
    if (!read.second.isEmpty())
        Log::error(read.second, kLocalReadCaller);
    co_return std::move(read.first);
}

QCoro::Task<bool> HttpModel::request(StartArgs args) {
    const auto self = shared_from_this();
    std::optional<QString> body;
    if (const auto s = scope()) {
        body = co_await s->replaceFileReferences(this->body().value_or(QString()));
        if (isDisposed())
            co_return false;
    }

    const std::optional<QString> target = url();
    if (!target || target->trimmed().isEmpty() || hasUnresolvedBindings())
        co_return false;

    const Methods verb = requestMethod();
    // Only a GET may be answered from the cache: a post, put or delete must reach the server.
    const bool cacheable = verb == Methods::get;
    if (std::optional<QString> cached = cachedAnswer(cacheable, *target, args.refresh)) {
        // A cached answer is read into rows as the answer itself was: a large one on the worker.
        const Data rows = co_await answerRows(std::move(cached));
        if (isDisposed())
            co_return false;
        co_await onSuccess(rows, 200);
        co_return true;
    }

    IDataSourceServices& services = DataSourceServices::instance();
    Types type = mode();
    if (type == Types::either && services.connected())
        type = Types::foreground;

    if (type == Types::background)
        co_return queue(*target, body, args.key);

    if (type == Types::foreground && !services.connected()) {
        services.toast(Phrases::instance().checkConnection());
        co_return false;
    }

    HttpResponse answer;
    switch (verb) {
    case Methods::get:
        // A local application reads its own files from its folder; a served one reaches no file here.
        if (const std::optional<Url> local = URI::parse(*target);
            local && !local->isData() && local->scheme() == QLatin1String("file")) {
            if (servesLocalFiles())
                answer = co_await readLocalFile(*local);
            else
                answer = HttpResponse::failure(403, QStringLiteral("Forbidden: ") + *target);
        } else {
            answer = co_await Http::get(*target, m_headers, args.refresh, timeout());
        }
        break;
    case Methods::put:
        answer = co_await Http::put(*target, body.value_or(QString(QLatin1String(""))), m_headers, timeout());
        break;
    case Methods::post:
        answer =
            co_await Http::post(*target, body.value_or(QString(QLatin1String(""))), m_headers, timeout());
        break;
    case Methods::patch:
        answer = co_await Http::patch(*target, body, m_headers, timeout());
        break;
    case Methods::delete_:
        answer = co_await Http::del(*target, m_headers, timeout());
        break;
    }
    if (isDisposed())
        co_return false;

    setResponse(answer.body);
    const Data rows = co_await answerRows(answer.body);
    if (isDisposed())
        co_return false;
    const QString message = answerMessage(answer, rows);

    if (answer.succeeded()) {
        if (answer.statusCode == 200 && answer.body && cacheable)
            toHive(resolvedAddress(*target), *answer.body);
        co_await onSuccess(rows, answer.statusCode, message);
    } else {
        co_await onFail(rows, answer.statusCode, message);
    }
    co_return answer.succeeded();
}

QCoro::Task<Value> HttpModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    const QString name = function.trimmed().toLower();
    const QString own = ownName();
    if (name == QLatin1String("start") || name == QLatin1String("fire") || (!own.isEmpty() && name == own)) {
        const bool refresh = S::toBool(S::item(arguments, 0)).value_or(false);
        co_return Value(co_await start(StartArgs{std::nullopt, refresh}));
    }
    co_return co_await DataSourceModel::execute(caller, function, arguments);
}

} // namespace vyn
