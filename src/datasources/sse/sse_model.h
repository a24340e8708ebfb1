#pragma once

#include "datasources/datasource/stream_backlog.h"
#include "datasources/http/http_model.h"
#include "datasources/sse/sse_channel.h"

#include <memory>
#include <optional>

namespace vyn {

/// The SSE element: one request to its URL whose answer is an event stream; the data of each event
/// named in `events` is published as rows, an event without a name counting as "message". The stream
/// failing or ending is reported as a failure; a change of `url` moves an open stream to the new
/// address.
class SseModel final : public HttpModel {
public:
    SseModel(WidgetModel* parent, const QString& id);
    ~SseModel() override;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Opens the stream; always answers true. While a stream to the same address is open, the error is
    /// logged and `connected` becomes false, and that stream goes on.
    QCoro::Task<bool> start(StartArgs args) override;
    /// Closes the stream and aborts its request; false when there was none. The source can start again.
    QCoro::Task<bool> stop() override;
    void dispose() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// A tick leaves an open stream alone and opens one that ended.
    void onTimer() override;
    /// An open stream moves to the new address (or ends, when the url gives none); otherwise as for
    /// every HTTP source.
    void onUrlChange(Observable& url) override;

    /// The names of the events delivered, as written between the commas; none without `events`.
    const std::optional<QString>& events() const { return m_events; }
    std::optional<bool> connected() const;
    const std::shared_ptr<IOSseChannel>& channel() const { return m_channel; }
    const StreamBacklog* backlog() const { return m_backlog.get(); }

private:
    void setConnected(bool connected);
    void openChannel(const QUrl& address);
    void onChannelData(const std::optional<QString>& data);
    QCoro::Task<> onChannelError(std::optional<qint64> code, QString message);
    QCoro::Task<> publish(std::vector<StreamMessage> batch);
    /// The address the url gives a stream, or none (with the reason in `failure` when it is worth one).
    std::optional<QUrl> streamAddress(const QString& text, QString& failure) const;
    void closeChannel();

    std::optional<QString> m_events;
    std::shared_ptr<BooleanObservable> m_connected;
    std::shared_ptr<IOSseChannel> m_channel;
    std::unique_ptr<StreamBacklog> m_backlog;
};

} // namespace vyn
