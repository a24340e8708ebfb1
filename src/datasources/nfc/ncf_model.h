#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/nfc/nfc_reader.h"

namespace vyn {

class IntegerObservable;
class StringObservable;

/// The NFC element. A reading source publishes each tag read from its start to its stop; a writing
/// source writes its body (or an event's argument) as a text record to the next tag. On a desktop
/// system every call only tells the user that NFC needs a mobile device.
class NcfModel final : public DataSourceModel, public INfcListener {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;
    ~NcfModel() override;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<bool> stop() override;
    void dispose() override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    void onMessage(const NfcPayload& payload) override;

    /// "read" or "write" (trimmed, lower-cased; "read" when unset).
    QString method() const;
    qint64 received() const;
    std::optional<QString> serial() const;
    std::optional<QString> payload() const;

    /// Writes `value`, cleaned of line breaks, tabs and markup tags, to the next tag and runs the event
    /// strings of the outcome; with `restart` the source starts again afterwards. Answers true; a
    /// failure other than a time-out or an unwritable tag reaches the caller.
    QCoro::Task<bool> write(std::optional<QString> value, bool restart);
    /// What `write` puts on a tag for `value`.
    static QString cleaned(const QString& value);

private:
    static bool available();
    void unavailable();
    void listen();
    QCoro::Task<> runEvents(std::vector<std::shared_ptr<StringObservable>> events);
    /// The event strings to run and the status message after a write that `written` (true or false)
    /// or that was `refused`.
    void outcomeOf(const std::optional<bool>& written, const std::optional<CustomException>& refused,
                   std::vector<std::shared_ptr<StringObservable>>& events, QString& message) const;

    std::shared_ptr<StringObservable> m_method;
    std::shared_ptr<StringObservable> m_ontimeout;
    std::shared_ptr<StringObservable> m_onreadfail;
    std::shared_ptr<StringObservable> m_onwritefail;
    std::shared_ptr<IntegerObservable> m_received;
    std::shared_ptr<StringObservable> m_serial;
    std::shared_ptr<StringObservable> m_payload;
};

} // namespace vyn
