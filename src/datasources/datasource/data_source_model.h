#pragma once

#include "data/data.h"
#include "datasources/transform/transform_host.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "widgets/widget/data_source_model_interface.h"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class IntegerObservable;
class ListObservable;
class Observable;
class StringObservable;
class TimerHandle;
struct StreamMessage;

/// The base of every data-source element: it holds the rows, the listeners and the state observables
/// (status, status code and message, row count), merges each result into its rows by its queue type and
/// record limit, and publishes it to the listeners, the event strings and the nested DATA sources.
class DataSourceModel : public ViewableWidgetModel, public IDataSourceModel, public ITransformHost {
public:
    using Ptr = std::shared_ptr<DataSourceModel>;

    static constexpr qint64 kDefaultMaxRecords = 10000;
    static constexpr qint64 kDefaultTti = 5;

    /// What a start is for: the key of the form record a posting belongs to, and whether caches are
    /// bypassed.
    struct StartArgs {
        std::optional<QString> key;
        bool refresh = false;
    };

    DataSourceModel(WidgetModel* parent, const QString& id);
    ~DataSourceModel() override;

    QString id() const override { return WidgetModel::id(); }
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    // IDataSourceModel.
    bool initialized() const override { return m_initialized; }
    void setInitialized(bool initialized) override { m_initialized = initialized; }
    std::optional<bool> autoexecute() const override;
    void registerDataListener(const std::shared_ptr<WidgetModel>& model) override;
    QCoro::Task<> notify() override;
    QCoro::Task<bool> start() final;

    /// Starts the source; the base does nothing and answers true.
    virtual QCoro::Task<bool> start(StartArgs args);
    /// Ends what the source holds open; the base answers true.
    virtual QCoro::Task<bool> stop();
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// Adds `listener` unless it is there; the caller keeps it alive while it is registered.
    void registerDataListener(IDataSourceListener* listener);
    void removeDataListener(const IDataSourceListener* listener);
    qsizetype dataListenerCount() const { return qsizetype(m_listeners.size()); }

    /// The result path: the rows run through the transforms, join the rows held by the queue type, are
    /// cut to the record limit and published. A failing transform publishes nothing and reports through
    /// `onFail`.
    QCoro::Task<bool> onSuccess(Data rows, std::optional<qint64> code = std::nullopt,
                                std::optional<QString> message = std::nullopt,
                                std::shared_ptr<Observable> onSuccessOverride = {});
    /// Runs the transforms from `from` on again over `rows` and publishes the outcome in place of what
    /// the last result added.
    QCoro::Task<bool> reapplyFrom(TransformModel* from, Data rows) override;
    /// Publishes merged rows: status, rows, listeners, the success event string, nested DATA sources.
    virtual QCoro::Task<bool> onData(Data rows, std::optional<qint64> code, std::optional<QString> message,
                                     std::shared_ptr<Observable> onSuccessOverride = {});
    /// The failure path; always answers false.
    QCoro::Task<bool> onFail(std::optional<Data> rows, std::optional<qint64> code = std::nullopt,
                             std::optional<QString> message = std::nullopt);

    /// The rows held, or none when there are none.
    std::optional<Data> rows() const;
    qint64 rowcount() const;

    // Row methods (event strings reach them through `execute`).
    /// Removes rows `start` to `end` inclusive; no listener is told.
    bool clear(std::optional<qint64> start, std::optional<qint64> end);
    void addRows(const QString& text, std::optional<qint64> index);
    void removeRow(std::optional<qint64> index);
    void reverseRows();

    // The response cache (DATA table), used when `ttl` is above 0.
    /// The unexpired cached text for `key`, or none (always none with `refresh`).
    std::optional<QString> fromHive(const QString& key, bool refresh) const;
    void toHive(const QString& key, const QString& value) const;
    /// Forgets every cached response (called when the user signs off).
    static void clearResponseCache();

    // State.
    void setBusy(bool busy) override;
    std::optional<QString> status() const;
    void setStatus(const QString& status);
    std::optional<qint64> statuscode() const;
    std::optional<QString> statusmessage() const;
    void setStatusmessage(const QString& message);
    /// The queue type, lower-cased ("replace" when unset).
    QString queuetype() const;
    void setQueuetype(const std::optional<QString>& text);
    /// The record limit: 10000 when unset, 0 when negative.
    qint64 maxrecords() const;
    void setMaxrecords(const Value& value);
    qint64 ttl() const { return m_ttl; }
    qint64 autoquery() const { return m_autoquery; }
    /// Seconds until the status returns to "idle" (5 when unset).
    qint64 tti() const;
    std::optional<QString> root() const;
    std::optional<QString> body() const;
    void setBody(const std::optional<QString>& body);
    bool custombody() const { return m_custombody; }
    void setValue(const Value& value);
    std::shared_ptr<StringObservable> onsuccessObservable() const { return m_onsuccess; }
    std::shared_ptr<StringObservable> onreadsuccessObservable() const { return m_onreadsuccess; }
    std::shared_ptr<StringObservable> onwritesuccessObservable() const { return m_onwritesuccess; }
    std::shared_ptr<StringObservable> onfailObservable() const { return m_onfail; }

    /// Ties `enabled` to the page being on top: index 0 enables, anything else disables.
    void onIndexChange(Observable& index);
    /// One autoquery tick: starts the source.
    virtual void onTimer();

    /// `ttl` and `autoquery` texts: a number with an optional unit d, h, m or s, each unit worth the
    /// factor given for it; anything unreadable or negative gives 0.
    static qint64 parseDuration(const Value& text, qint64 day, qint64 hour, qint64 minute, qint64 second);

protected:
    /// Lets the transform children (from `from` on, when given) rewrite the rows in place; throws what
    /// a transform throws.
    virtual QCoro::Task<> applyTransforms(Data rows, const TransformModel* from = nullptr);
    /// Runs the event string through the event runner for this source and waits for it.
    QCoro::Task<bool> runEventString(std::shared_ptr<Observable> eventString);
    /// The page the source lives on is gone.
    bool pageDisposed() const;
    /// Sets the held rows (none: no rows) and the row count.
    void setRows(const std::optional<Data>& rows);
    /// The rows of a stream's messages published as one result, `rowsOf` giving each message's rows from
    /// those read from its text with the source's root: the last message's alone when each result
    /// replaces the rows held, else every message's, in the order one result per message would have left
    /// them. A large text is read on the reader's worker, so the window paints meanwhile, and the batches
    /// after it wait for it; none when the source was disposed meanwhile.
    QCoro::Task<std::optional<Data>> batchRows(std::vector<StreamMessage> batch,
                                               std::function<Data(const StreamMessage&, Data read)> rowsOf);
    /// Waits until the batches handed to `batchRows` so far are read and their rows handed back.
    QCoro::Task<> batchesRead();
    /// The status code and message a result is about to publish, for event strings that run before it.
    void setStatusCode(std::optional<qint64> code, const QString& message);

private:
    /// Transforms, merge with `held` by the queue type, limit, publication.
    QCoro::Task<bool> transformAndPublish(Data rows, std::optional<Data> held, const TransformModel* from,
                                          std::optional<qint64> code, std::optional<QString> message,
                                          std::shared_ptr<Observable> onSuccessOverride);
    /// The rows held after `rows` joined `held` by the queue type, cut to the record limit.
    Data merge(const Data& rows, const std::optional<Data>& held) const;
    void publishState(const Data& rows, std::optional<qint64> code, const std::optional<QString>& message);
    /// The event string a result runs: the override, else a non-empty onsuccess, else none.
    std::shared_ptr<Observable> successEvent(const std::shared_ptr<Observable>& onSuccessOverride) const;
    void failState(const std::optional<Data>& rows, std::optional<qint64> code,
                   const std::optional<QString>& message);
    void startAutoquery();
    void armIdleTimer();
    void armNextIdle();
    void pushBusyToListeners(bool busy);
    /// The DATA record key for `key`: the signed-in user's identity joined to it.
    static QString cacheKey(const QString& key);

    struct ListenerEntry {
        IDataSourceListener* listener = nullptr;
        /// Set for widget models: the pass skips a model that is gone or disposed.
        std::weak_ptr<WidgetModel> model;
        bool isModel = false;
    };
    std::vector<ListenerEntry> m_listeners;
    bool m_initialized = false;
    bool m_custombody = false;
    bool m_idleArmed = false;
    /// Batches of `batchRows` being read on the reader's worker.
    int m_batchReads = 0;
    qint64 m_ttl = 0;
    qint64 m_autoquery = 0;
    std::shared_ptr<StringObservable> m_status;
    std::shared_ptr<StringObservable> m_queuetype;
    std::shared_ptr<IntegerObservable> m_maxrecords;
    std::shared_ptr<IntegerObservable> m_tti;
    std::shared_ptr<BooleanObservable> m_autoexecute;
    std::shared_ptr<StringObservable> m_root;
    std::shared_ptr<ListObservable> m_value;
    std::shared_ptr<StringObservable> m_onsuccess;
    std::shared_ptr<StringObservable> m_onfail;
    std::shared_ptr<StringObservable> m_onreadsuccess;
    std::shared_ptr<StringObservable> m_onwritesuccess;
    std::shared_ptr<IntegerObservable> m_statuscode;
    std::shared_ptr<StringObservable> m_statusmessage;
    std::shared_ptr<IntegerObservable> m_rowcount;
    std::shared_ptr<StringObservable> m_body;
    std::unique_ptr<TimerHandle> m_autoqueryTimer;
    /// The due times (clock milliseconds) of the idle timers still to fire, earliest first.
    std::deque<qint64> m_idleDue;
    std::unique_ptr<TimerHandle> m_idleTimer;
    std::weak_ptr<Observable> m_pageIndex;
    // What the last result merged with and was published with, for a transform that re-runs.
    std::optional<Data> m_heldBeforeLastResult;
    std::optional<qint64> m_lastCode;
    std::optional<QString> m_lastMessage;
};

} // namespace vyn
