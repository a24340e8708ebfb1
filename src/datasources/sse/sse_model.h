#pragma once

#include "datasources/http/http_model.h"
#include "datasources/sse/sse_channel.h"

#include <memory>
#include <optional>

namespace vyn {

/// The SSE element: one request to its URL whose answer is an event stream; the data of each event
/// named in `events` is published as rows. The stream failing or ending is reported as a failure.
class SseModel final : public HttpModel {
public:
    SseModel(WidgetModel* parent, const QString& id);
    ~SseModel() override;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Opens the stream unless one is open; always answers true.
    QCoro::Task<bool> start(StartArgs args) override;
    /// Closes the stream and aborts its request; false when there was none. The source can start again.
    QCoro::Task<bool> stop() override;
    void dispose() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// The names of the events delivered, as written between the commas; none without `events`.
    const std::optional<QString>& events() const { return m_events; }
    std::optional<bool> connected() const;
    const std::shared_ptr<IOSseChannel>& channel() const { return m_channel; }

private:
    void setConnected(bool connected);
    void openChannel(const QUrl& address);
    void onChannelData(const std::optional<QString>& data);
    void onChannelError(std::optional<qint64> code, const QString& message);

    std::optional<QString> m_events;
    std::shared_ptr<BooleanObservable> m_connected;
    std::shared_ptr<IOSseChannel> m_channel;
};

} // namespace vyn
