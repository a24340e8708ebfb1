#pragma once

#include "datasources/datasource/data_source_model.h"
#include "helper/uri.h"
#include "http/http_client.h"

#include <optional>

namespace vyn {

/// The HTTP element: sends one request to its URL on every start, turns the answer into rows and
/// publishes them. GET, POST, PUT and DELETE fix the method.
class HttpModel : public DataSourceModel {
public:
    /// Request methods, in this order.
    enum class Methods { get, put, post, patch, delete_ };
    /// Request modes.
    enum class Types { foreground, background, either };

    HttpModel(WidgetModel* parent, const QString& id);
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Answers true only when the answer was a success (2xx) or the request was queued for sending in
    /// the background; a disabled source, a refusal, an unsent or failed request answer false.
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// The method text: the class's constant, or the `method` attribute of the HTTP element.
    virtual std::optional<QString> method() const;
    /// The method a request is sent with (GET unless the text names another exactly).
    Methods requestMethod() const;
    Types mode() const;
    int timeout() const;
    bool refresh() const;
    std::optional<QString> url() const;
    void setUrl(const std::optional<QString>& url);
    std::optional<QString> response() const;
    void setResponse(const std::optional<QString>& response);
    /// The request headers of the HEADER children; none when there are none.
    const std::optional<HeaderMap>& headers() const { return m_headers; }

    /// The listener of `url`: once initialised, a changed URL starts an auto-executing source.
    virtual void onUrlChange(Observable& url);

protected:
    /// The execute name that sends besides start and fire ("get", "post", ...); empty for HTTP.
    virtual QString ownName() const { return {}; }

private:
    /// True when the URL names a binding whose source is not there yet.
    bool hasUnresolvedBindings() const;
    QCoro::Task<bool> request(StartArgs args);
    /// Whether the current application is a local one ("file:"), whose GET sources may read files.
    static bool servesLocalFiles();
    /// The file of a local application a GET names, read from its folder; a large one on a worker.
    static QCoro::Task<HttpResponse> readLocalFile(Url address);
    /// The cached answer to `url`, when the request may be answered from the cache.
    std::optional<QString> cachedAnswer(bool cacheable, const QString& url, bool refresh) const;
    /// Stores the request for the post queue and wakes it; false when it could not be stored.
    bool queue(const QString& url, const std::optional<QString>& body, const std::optional<QString>& key);
    /// The rows of an answer's body. A large body is read on a worker while the window goes on; the
    /// answers that come while one is read wait their turn, so they are published in the order they came.
    QCoro::Task<Data> answerRows(std::optional<QString> body);
    /// The status message of an answer: its reason phrase, its body when that gives no rows, else "ok"
    /// or "error #" and the code.
    static QString answerMessage(const HttpResponse& answer, const Data& rows);

    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_method;
    std::shared_ptr<IntegerObservable> m_timeout;
    std::shared_ptr<BooleanObservable> m_refresh;
    std::shared_ptr<StringObservable> m_response;
    std::optional<HeaderMap> m_headers;
    bool m_foreground = false;
    bool m_background = false;
    int m_backgroundReads = 0;
};

/// GET: an HTTP source whose method is always get.
class HttpGetModel final : public HttpModel {
public:
    using HttpModel::HttpModel;
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    std::optional<QString> method() const override { return QStringLiteral("get"); }

protected:
    QString ownName() const override { return QStringLiteral("get"); }
};

/// POST: an HTTP source whose method is always post.
class HttpPostModel final : public HttpModel {
public:
    using HttpModel::HttpModel;
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    std::optional<QString> method() const override { return QStringLiteral("post"); }

protected:
    QString ownName() const override { return QStringLiteral("post"); }
};

/// PUT: an HTTP source whose method is always put.
class HttpPutModel final : public HttpModel {
public:
    using HttpModel::HttpModel;
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    std::optional<QString> method() const override { return QStringLiteral("put"); }

protected:
    QString ownName() const override { return QStringLiteral("put"); }
};

/// DELETE: an HTTP source whose method is always delete.
class HttpDeleteModel final : public HttpModel {
public:
    using HttpModel::HttpModel;
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    std::optional<QString> method() const override { return QStringLiteral("delete"); }

protected:
    QString ownName() const override { return QStringLiteral("delete"); }
};

} // namespace vyn
