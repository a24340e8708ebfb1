/*
 * Carries each result of a data source from raw rows to its listeners, and keeps the source's
 * status, row methods and response cache. A result enters through onSuccess, passes the
 * transforms, is merged with the rows held and is published by onData, which also runs the success
 * event, feeds nested DATA sources and starts the autoquery timer. Failures leave through onFail
 * instead. Changes to the rows put a new list in place of the old one, since listeners may still
 * hold that. Code that waits has to keep the source alive and check isDisposed afterwards, because
 * an event or a listener can dispose it.
 */
#include "datasources/datasource/data_source_model.h"

#include "observable/observables/slot_value.h"
#include "datasources/data/data_model.h"
#include "datasources/datasource/stream_backlog.h"
#include "http/http_client.h"
#include "datasources/transform/transform_model.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "store/database.h"
#include "store/records.h"
#include "token/jwt.h"
#include "widgets/widget/widget_runtime.h"

#include <QCryptographicHash>

#include <algorithm>
#include <exception>

namespace vyn {

namespace {

// Only the address of this constant matters: it marks the page index listener, so that dispose can
// name the same listener that deserialize registered.
const char kIndexTag = 0;

/// The inner markup of `node` when it holds an element (or another non-text node), else its text.
QString bodyOf(const pugi::xml_node& node) {
    // Comments do not count as markup: text "a", a comment and text "b" are still read as plain
    // text and give "ab".
    bool markup = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const auto type = child.type();
        if (type != pugi::node_pcdata && type != pugi::node_cdata && type != pugi::node_comment) {
            markup = true;
            break;
        }
    }
    QString text;
    // One element is enough to have all the children written out as XML, the text around it
    // included. Without one, the text and CDATA values are joined unescaped and comments are
    // dropped.
    if (markup) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            text += Xml::toText(child);
    } else {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                text += QString::fromUtf8(child.value());
    }
    return text.trimmed();
}

// Returns a new list at each call, so that no two holders share one and see each other's changes.
std::shared_ptr<ValueList> emptyList() {
    return std::make_shared<ValueList>();
}

// The identity of the user the cache was last used for, kept in the store so that a change of user (a
// sign-off included) empties the cache before anything is read or written for the next one, also after
// a restart.
const QString kCacheUserSetting = QStringLiteral("responsecache.user");

// Gives a SHA-256 hash in hex for the signed-in user, or an empty string without a session or
// token. The first claim with a value wins, in the order listed, and its name is part of what is
// hashed: a sub of 42 is hashed as "sub=42" and so differs from a uid of 42. Hashing keeps the
// token and the user's name out of the store's keys and settings.
QString currentIdentity() {
    const auto session = Http::session();
    const std::optional<QString> token = session ? session->token() : std::nullopt;
    if (!token || token->isEmpty())
        return {};
    const Jwt jwt(*token);
    QString who;
    if (jwt.valid()) {
        for (const char* claim : {"sub", "email", "username", "user_id", "uid"}) {
            if (auto value = jwt.claim(QLatin1String(claim)); value && !value->isEmpty()) {
                who = QLatin1String(claim) + QLatin1Char('=') + *value;
                break;
            }
        }
    }
    // Without a usable claim the whole token stands for the user, so a renewed token then counts
    // as a change of user and empties the cache.
    if (who.isEmpty())
        who = *token;
    return QString::fromLatin1(QCryptographicHash::hash(who.toUtf8(), QCryptographicHash::Sha256).toHex());
}

/// Empties the cache when the user is no longer the one it was filled for.
void followIdentity(const QString& identity) {
    const QString last = S::toStr(Settings::instance().get(kCacheUserSetting)).value_or(QString());
    if (identity == last)
        return;
    // Going from nobody to a user empties nothing: the records kept so far have keys without a
    // user prefix, which cacheKey does not produce for a signed-in user. Signing off does empty
    // the cache, as the last identity is then not empty.
    if (!last.isEmpty())
        DataSourceModel::clearResponseCache();
    // Stored after the clearing, so that if the program stops between the two, the next call
    // clears again instead of keeping the former user's answers.
    Settings::instance().set(kCacheUserSetting, Value(identity));
}

} // namespace

DataSourceModel::DataSourceModel(WidgetModel* parent, const QString& id)
    : ViewableWidgetModel(parent, id) {}

DataSourceModel::~DataSourceModel() = default;

void DataSourceModel::deserialize(const XmlElement& element) {
    ViewableWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setProperty(m_rowcount, QStringLiteral("rowcount"), Value(qint64(0)));
    setQueuetype(Xml::get(node, QStringLiteral("queuetype")));
    const auto ttlText = Xml::get(node, QStringLiteral("ttl"));
    // The factors make this milliseconds: a ttl of "5m" becomes 300000. A missing or unreadable
    // ttl gives 0, which turns the response cache off for this source.
    m_ttl = parseDuration(ttlText ? Value(*ttlText) : Value(), 86400000, 3600000, 60000, 1000);
    if (const auto tti = Xml::get(node, QStringLiteral("tti")))
        setProperty(m_tti, QStringLiteral("timetoidle"), Value(S::toInt(Value(*tti))));
    if (const auto autoexecute = Xml::get(node, QStringLiteral("autoexecute")))
        setProperty(m_autoexecute, QStringLiteral("autoexecute"), Value(*autoexecute), {.listen = false});
    const auto autoqueryText = Xml::get(node, QStringLiteral("autoquery"));
    // Unlike the ttl this is in seconds: "5m" becomes 300, and startAutoquery multiplies by 1000.
    // With 0 no timer is armed.
    m_autoquery = parseDuration(autoqueryText ? Value(*autoqueryText) : Value(), 86400, 3600, 60, 1);
    const AttributeSpec event{.lazy = true, .listen = false};
    setAttribute(m_onsuccess, QStringLiteral("onsuccess"), Xml::get(node, QStringLiteral("onsuccess")),
                 event);
    setAttribute(m_onreadsuccess, QStringLiteral("onreadsuccess"),
                 Xml::get(node, QStringLiteral("onreadsuccess")), event);
    setAttribute(m_onwritesuccess, QStringLiteral("onwritesuccess"),
                 Xml::get(node, QStringLiteral("onwritesuccess")), event);
    setAttribute(m_onfail, QStringLiteral("onfail"), Xml::get(node, QStringLiteral("onfail")), event);
    setAttribute(m_statuscode, QStringLiteral("statuscode"), Xml::get(node, QStringLiteral("statuscode")),
                 {.listen = false});
    setAttribute(m_statusmessage, QStringLiteral("statusmessage"),
                 Xml::get(node, QStringLiteral("statusmessage")), {.listen = false});
    if (const auto max = Xml::get(node, QStringLiteral("maxrecords")))
        setMaxrecords(Value(*max));
    setAttribute(m_root, QStringLiteral("root"), Xml::attribute(node, QStringLiteral("root")));
    // Has to follow queuetype, maxrecords and root: a literal value goes to onSuccess at once, and
    // reading and merging its rows uses all three.
    if (const auto value = Xml::get(node, QStringLiteral("value")))
        setValue(Value(*value));

    // A source without a BODY gets an empty text, not null, so m_custombody is what tells a body
    // that was given from a missing one.
    if (const pugi::xml_node bodyNode = Xml::getChildElement(node, QStringLiteral("BODY"))) {
        m_custombody = true;
        setBody(bodyOf(bodyNode));
    } else {
        setBody(QString(QLatin1String("")));
    }

    // The widget base registered the source in its scope before building its children.

    const auto background = Xml::get(node, QStringLiteral("background"));
    // With background set to false the source follows the index of its page: it is enabled at
    // index 0 and disabled at any other. The listener handles later changes, and the call below
    // applies the index the page already has.
    if (background && S::toBool(Value(*background)) == false && framework() && framework()->scope()) {
        const auto index =
            framework()->scope()->observable(Binding::toKey(framework()->id(), QStringLiteral("index")));
        if (index) {
            index->registerListener(modelListener([this](Observable& o) { onIndexChange(o); }, &kIndexTag));
            // Kept so that dispose can reach the observable again without looking it up; it is
            // locked there because the observable may be gone by then.
            m_pageIndex = index;
            // A page being read has no place on the stack yet (-1): that is no cover, and the source must
            // still start with the page.
            if (S::toInt(index->get()).value_or(-1) >= 0)
                onIndexChange(*index);
        }
    }
}

void DataSourceModel::dispose() {
    // The timer goes first, so that no autoquery tick starts a source that is being taken down.
    m_autoqueryTimer.reset();
    if (const auto s = scope(); s && s->id() != QLatin1String("SYSTEM"))
        s->removeDataSource(this);
    // The callback may be empty here because the listener is recognised by its owner and tag. The
    // cast has to give the same WidgetModel address as at registration.
    if (const auto index = m_pageIndex.lock())
        index->removeListener(Listener(static_cast<WidgetModel*>(this), {}, &kIndexTag));
    ViewableWidgetModel::dispose();
}

// Three answers are possible: true, false, or nothing when the attribute is missing or does not
// hold a boolean, which leaves the choice to the caller.
std::optional<bool> DataSourceModel::autoexecute() const {
    if (!m_autoexecute)
        return std::nullopt;
    const Value v = m_autoexecute->get();
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

// Models are held weakly, so registering does not keep one alive, and a model that has gone is
// skipped when results are delivered. Null and repeated registrations are ignored.
void DataSourceModel::registerDataListener(const std::shared_ptr<WidgetModel>& model) {
    if (!model)
        return;
    for (const ListenerEntry& entry : m_listeners)
        if (entry.listener == model.get())
            return;
    m_listeners.push_back({model.get(), model, true});
}

// For listeners that are not models only the raw pointer is kept. Nothing here notices when such a
// listener is destroyed, so it has to call removeDataListener before that.
void DataSourceModel::registerDataListener(IDataSourceListener* listener) {
    if (!listener)
        return;
    for (const ListenerEntry& entry : m_listeners)
        if (entry.listener == listener)
            return;
    m_listeners.push_back({listener, {}, false});
}

void DataSourceModel::removeDataListener(const IDataSourceListener* listener) {
    std::erase_if(m_listeners, [listener](const ListenerEntry& e) { return e.listener == listener; });
}

// Calls the listeners one after the other in the order of registration, each waiting for the one
// before it. Callers in this class do not await it, so the source keeps itself alive through self.
QCoro::Task<> DataSourceModel::notify() {
    const auto self = std::static_pointer_cast<DataSourceModel>(shared_from_this());
    // A listener removed during the pass is still called; one added is not.
    const std::vector<ListenerEntry> listeners = m_listeners;
    for (const ListenerEntry& entry : listeners) {
        if (isDisposed())
            co_return;
        std::shared_ptr<WidgetModel> model;
        if (entry.isModel) {
            // The strong reference lasts through the co_await below, so a model cannot be
            // destroyed while it is handling the rows.
            model = entry.model.lock();
            if (!model || model->isDisposed())
                continue;
        }
        // Each listener reads the rows afresh: an earlier listener or the success event may change them.
        const std::optional<Data> held = rows();
        // Chosen outside the co_await: this compiler (GCC 12) mishandles a conditional expression of
        // class type inside one, constructing both operands and destroying one of them twice.
        const Data delivered = held ? *held : Data();
        // An exception from one listener is logged and the loop goes on, so the others still get
        // the rows.
        try {
            co_await entry.listener->onDataSourceSuccess(this, delivered);
        } catch (const std::exception& e) {
            Log::exception(QString::fromUtf8(e.what()), QStringLiteral("DataSourceModel => notify()"));
        }
    }
}

QCoro::Task<bool> DataSourceModel::start() {
    return start(StartArgs{});
}

QCoro::Task<bool> DataSourceModel::start(StartArgs) {
    co_return true;
}

QCoro::Task<bool> DataSourceModel::stop() {
    co_return true;
}

// An empty list is reported as nothing, just like a value that is not a list. Callers that get a
// result can therefore rely on at least one row.
std::optional<Data> DataSourceModel::rows() const {
    const Value v = data();
    if (!v.isList() || v.asList().empty())
        return std::nullopt;
    return Data(v);
}

qint64 DataSourceModel::rowcount() const {
    return slotInt(m_rowcount).value_or(0);
}

void DataSourceModel::setRows(const std::optional<Data>& rows) {
    // A fresh list each time: listeners may still hold the previous one.
    setData(rows ? rows->toValue() : Value(emptyList()));
    setProperty(m_rowcount, QStringLiteral("rowcount"), Value(rows ? rows->length() : qint64(0)));
}

// Turns a batch of stream messages into one set of rows, ordered so that a single merge gives what
// publishing the messages one by one would give. An empty batch gives empty rows, while nullopt
// means that the source was disposed while waiting.
QCoro::Task<std::optional<Data>>
DataSourceModel::batchRows(std::vector<StreamMessage> batch,
                           std::function<Data(const StreamMessage&, Data read)> rowsOf) {
    const QString type = queuetype();
    // These names have to agree with those in merge, where any other type replaces the rows held.
    const bool keepsHeld = type == QLatin1String("fifo") || type == QLatin1String("append") ||
                           type == QLatin1String("lifo") || type == QLatin1String("prepend");
    if (batch.empty())
        co_return Data();
    // Each result replacing the rows held, only the last message's rows are read.
    if (!keepsHeld)
        batch.erase(batch.begin(), batch.end() - 1);
    const QString path = root().value_or(QString());
    const bool large = std::any_of(batch.begin(), batch.end(), [](const StreamMessage& m) {
        return m.text.size() > Data::kBackgroundTextSize;
    });
    std::vector<Data> read;
    // A small batch is read right here only when no earlier one is still with the background
    // reader. Otherwise it would overtake that batch and its rows would be published too early.
    if (!large && m_batchReads == 0) {
        for (const StreamMessage& message : batch)
            read.push_back(Data::from(Value(message.text), path));
    } else {
        const auto self = shared_from_this();
        QStringList texts;
        for (const StreamMessage& message : batch)
            texts.append(message.text);
        // The count is raised before waiting, so that a batch arriving in the meantime sees it and
        // queues behind this one.
        ++m_batchReads;
        read = co_await Data::fromTextsInBackground(std::move(texts), path);
        --m_batchReads;
        if (isDisposed())
            co_return std::nullopt;
    }
    if (!keepsHeld)
        co_return rowsOf(batch.back(), std::move(read.back()));
    // Each message's rows go behind those before them (fifo, append) or in front (lifo, prepend).
    const bool newestFirst = type == QLatin1String("lifo") || type == QLatin1String("prepend");
    Data rows;
    // With lifo and messages 1, 2, 3 the rows come out as 3, 2, 1, and rowsOf is called in that
    // order too. The rows inside one message keep their own order.
    const auto add = [&](size_t i) { rows.addAll(*rowsOf(batch[i], std::move(read[i])).list()); };
    for (size_t i = 0; i < batch.size(); ++i)
        add(newestFirst ? batch.size() - 1 - i : i);
    co_return rows;
}

// Lets a caller wait until the batches now in the background have been read. It returns at once
// when there are none, and otherwise queues an empty read behind them.
QCoro::Task<> DataSourceModel::batchesRead() {
    if (m_batchReads == 0)
        co_return;
    const auto self = shared_from_this();
    // The reader takes its work in order: once this is read, the batches before it are, and their rows
    // were handed back on earlier turns.
    co_await Data::fromTextsInBackground(QStringList(), QString());
}

void DataSourceModel::setStatusCode(std::optional<qint64> code, const QString& message) {
    setProperty(m_statuscode, QStringLiteral("statuscode"), code ? Value(*code) : Value(), {.listen = false});
    setStatusmessage(message);
}

// Although rows is passed by value, the caller sees the transforms' changes, because copies of a
// Data share one list.
QCoro::Task<> DataSourceModel::applyTransforms(Data rows, const TransformModel* from) {
    co_await TransformModel::applyAll(children(), rows, from);
}

// No earlier rows are passed on: with from left null, transformAndPublish takes those held once
// the transforms are done, which may differ from those held now.
QCoro::Task<bool> DataSourceModel::onSuccess(Data rows, std::optional<qint64> code,
                                             std::optional<QString> message,
                                             std::shared_ptr<Observable> onSuccessOverride) {
    return transformAndPublish(rows, std::nullopt, nullptr, code, message, onSuccessOverride);
}

// Repeats the last result from one transform on, without adding it a second time. With fifo, a
// held row a and a result b were published as a, b; a re-run that turns b into c merges with a
// again and gives a, c, not a, b, c.
QCoro::Task<bool> DataSourceModel::reapplyFrom(TransformModel* from, Data rows) {
    // The rows handed back are the transform's own copy: work on another so it can keep its own.
    return transformAndPublish(Data(Value(std::make_shared<ValueList>(*rows.list()))), m_heldBeforeLastResult,
                               from, m_lastCode, m_lastMessage, {});
}

// With rows 1, 2, 3 held, 4 and 5 arriving and a limit of 3, fifo gives 3, 4, 5, lifo and prepend
// give 4, 5, 1, append gives 1, 2, 3, and any other type gives 4, 5. The result is a new list in
// each case, so neither input is changed.
Data DataSourceModel::merge(const Data& rows, const std::optional<Data>& held) const {
    const qint64 limit = maxrecords();
    const QString type = queuetype();
    Data merged;
    const auto join = [&](const Data& first, const std::optional<Data>& second) {
        merged.list()->reserve(size_t(first.length() + (second ? second->length() : 0)));
        merged.addAll(*first.list());
        if (second)
            merged.addAll(*second->list());
    };
    if (type == QLatin1String("fifo")) {
        if (held)
            join(*held, rows);
        else
            join(rows, std::nullopt);
        // Only fifo drops rows from the front, the oldest ones. The cut at the end of the method
        // takes them from the back, so append stops taking new rows once it is full.
        if (merged.length() > limit) {
            ValueList& list = *merged.list();
            list.erase(list.begin(), list.begin() + (merged.length() - limit));
        }
    } else if (type == QLatin1String("lifo") || type == QLatin1String("prepend")) {
        join(rows, held);
    } else if (type == QLatin1String("append")) {
        if (held)
            join(*held, rows);
        else
            join(rows, std::nullopt);
    } else {
        merged = Data(Value(std::make_shared<ValueList>(*rows.list())));
    }
    if (merged.length() > limit)
        merged.setLength(limit);

    return merged;
}

// The shared path of first results and re-runs: a null from marks a first result. It returns false
// when a transform fails or the source is disposed, and otherwise what onData returns.
QCoro::Task<bool> DataSourceModel::transformAndPublish(Data rows, std::optional<Data> held,
                                                       const TransformModel* from, std::optional<qint64> code,
                                                       std::optional<QString> message,
                                                       std::shared_ptr<Observable> onSuccessOverride) {
    const auto self = std::static_pointer_cast<DataSourceModel>(shared_from_this());
    setBusy(true);

    // C++ does not allow co_await inside a catch block, so the message is kept here and onFail is
    // awaited after it.
    QString failure;
    try {
        co_await applyTransforms(rows, from);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        // An empty message would look like success to the test below, so it gets a default text.
        if (failure.isEmpty())
            failure = QStringLiteral("A transform failed");
    } catch (...) {
        failure = QStringLiteral("A transform failed");
    }
    // No rows are passed to onFail, so the rows held before are emptied as well, and the status
    // code becomes 500.
    if (!failure.isEmpty()) {
        // The source must not stay busy: the failure is reported like any other.
        co_await onFail(std::nullopt, 500, failure);
        co_return false;
    }
    if (isDisposed())
        co_return false;

    // A first run merges with the rows held now; a re-run with those the result it replaces merged with.
    if (!from)
        held = this->rows();
    // Kept before merging, for reapplyFrom. After a re-run it is still the same rows, so a
    // transform can be applied again any number of times.
    m_heldBeforeLastResult = held;
    m_lastCode = code;
    m_lastMessage = message;

    const Data merged = merge(rows, held);
    co_return co_await onData(merged, code, message, onSuccessOverride);
}

// The state changes of the two paths stay out of the coroutine bodies: GCC 12 mishandles conditional
// expressions of class type inside them.
void DataSourceModel::publishState(const Data& rows, std::optional<qint64> code,
                                   const std::optional<QString>& message) {
    // The status, code and message are set before the rows, so whatever reacts to the new rows
    // already finds the state that belongs to them.
    setStatus(QStringLiteral("success"));
    setProperty(m_statuscode, QStringLiteral("statuscode"), code ? Value(*code) : Value(), {.listen = false});
    setDataProperty(m_statusmessage, QStringLiteral("statusmessage"),
                    Value(message.value_or(QStringLiteral("Ok"))), {.listen = false});
    // A result without rows still clears what was held: the data becomes an empty list and the row
    // count 0.
    setRows(rows.isEmpty() ? std::nullopt : std::optional<Data>(rows));
}

// An event given for this call replaces the source's own onsuccess, it does not run in addition to
// it. Null means that there is nothing to run.
std::shared_ptr<Observable>
DataSourceModel::successEvent(const std::shared_ptr<Observable>& onSuccessOverride) const {
    if (onSuccessOverride)
        return onSuccessOverride;
    if (m_onsuccess && !S::isNullOrEmpty(m_onsuccess->get()))
        return m_onsuccess;
    return nullptr;
}

// Rows handed in with the failure are kept, otherwise the data is emptied. Without a message the
// text is made from the code: 404 gives "Error: 404", and no code at all leaves just "Error: ".
void DataSourceModel::failState(const std::optional<Data>& rows, std::optional<qint64> code,
                                const std::optional<QString>& message) {
    setRows(rows && !rows->isEmpty() ? rows : std::nullopt);
    setStatus(QStringLiteral("error"));
    const QString codeText = code ? QString::number(*code) : QString();
    setProperty(m_statuscode, QStringLiteral("statuscode"), code ? Value(*code) : Value(), {.listen = false});
    const QString text = message ? *message : QStringLiteral("Error: ") + codeText;
    setDataProperty(m_statusmessage, QStringLiteral("statusmessage"), Value(text), {.listen = false});
    Log::exception(text + QStringLiteral(" [") + codeText + QStringLiteral("] id: ") + id() +
                   QStringLiteral(", object: 'DataBroker'"));
}

// Expects rows that are already transformed and merged. The state is published first, because the
// listeners, the event and the nested sources all read it or work from it.
QCoro::Task<bool> DataSourceModel::onData(Data rows, std::optional<qint64> code,
                                          std::optional<QString> message,
                                          std::shared_ptr<Observable> onSuccessOverride) {
    const auto self = std::static_pointer_cast<DataSourceModel>(shared_from_this());
    publishState(rows, code, message);

    // Not awaited: the first listener runs at once, the others follow as each completes.
    notify();

    if (const std::shared_ptr<Observable> eventString = successEvent(onSuccessOverride))
        co_await runEventString(eventString);
    // The event may have closed the page. The rows were published all the same, so the answer is
    // true, but the nested sources and the timer are left alone.
    if (isDisposed())
        co_return true;

    // Nested DATA sources get their own copy: their transforms and merges must not touch these rows.
    const std::vector<WidgetModel::Ptr> nested = datasources();
    for (const WidgetModel::Ptr& model : nested) {
        // Only plain DATA sources take over these rows; a nested source of another type is passed
        // by.
        if (!isExactly<DataModel>(model.get()))
            continue;
        auto* source = static_cast<DataModel*>(model.get());
        // Not awaited, so a slow transform in a nested source does not keep this one busy.
        source->onSuccess(rows.clone(), code, message);
    }

    startAutoquery();
    // Comes last, so the source stays busy while its success event runs.
    setBusy(false);
    co_return true;
}

// The counterpart of onData for errors. The fail event runs first and the listeners are told after
// it, so an event that disposes the source also keeps them from being called. The answer is false
// on every path, which lets callers return it directly.
QCoro::Task<bool> DataSourceModel::onFail(std::optional<Data> rows, std::optional<qint64> code,
                                          std::optional<QString> message) {
    const auto self = std::static_pointer_cast<DataSourceModel>(shared_from_this());
    failState(rows, code, message);

    if (m_onfail && !S::isNullOrEmpty(m_onfail->get()))
        co_await runEventString(m_onfail);
    if (isDisposed())
        co_return false;

    // Works on a copy, because a listener may register or remove listeners while it is being
    // called.
    const std::vector<ListenerEntry> listeners = m_listeners;
    for (const ListenerEntry& entry : listeners) {
        if (entry.isModel) {
            const auto model = entry.model.lock();
            if (!model || model->isDisposed())
                continue;
        }
        entry.listener->onDataSourceException();
    }
    setBusy(false);
    startAutoquery();
    co_return false;
}

// Runs an event and turns an exception into a log entry and false. A faulty event therefore cannot
// stop onData or onFail before they have reset the busy state.
QCoro::Task<bool> DataSourceModel::runEventString(std::shared_ptr<Observable> eventString) {
    const auto self = shared_from_this();
    try {
        co_return co_await WidgetRuntime::instance().executeEvent(*this, eventString);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("DataSourceModel => event"));
    }
    co_return false;
}

// A source without a framework counts as having a live page.
bool DataSourceModel::pageDisposed() const {
    return framework() && framework()->isDisposed();
}

void DataSourceModel::startAutoquery() {
    // Called after every success and failure, so a timer that already exists is left running. The
    // first result starts the period, and later ones do not shift it.
    if (m_autoquery <= 0 || m_autoqueryTimer || pageDisposed() || isDisposed())
        return;
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    const qint64 period = m_autoquery * 1000;
    // A periodic timer made of one-shots: each tick arms the next before it starts the source.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [weak, period, tickWeak = std::weak_ptr<std::function<void()>>(tick)] {
        const auto model = std::static_pointer_cast<DataSourceModel>(weak.lock());
        // The function refers to itself weakly, as a strong reference would keep it alive for
        // good; the pending timer owns it. Locking it here also keeps it alive while the
        // assignment below drops the timer that is just running it.
        const auto next = tickWeak.lock();
        if (!model || model->isDisposed() || !next)
            return;
        model->m_autoqueryTimer = Clock::instance().singleShot(period, [next] { (*next)(); });
        model->onTimer();
    };
    m_autoqueryTimer = Clock::instance().singleShot(period, [tick] { (*tick)(); });
}

void DataSourceModel::onTimer() {
    // A disabled source skips its turn, but the next tick is already armed, so it resumes by
    // itself at the first tick after it is enabled again.
    if (pageDisposed() || !enabled())
        return;
    start();
}

void DataSourceModel::onIndexChange(Observable& index) {
    const auto position = S::toInt(index.get());
    // An index that cannot be read as a number does not equal 0 either, so it disables the source.
    setEnabled(Value(position == 0));
}

// ---- state

void DataSourceModel::setBusy(bool busy) {
    // Read before the base class changes it: listeners hear only about real changes, while the
    // status below is written at each call.
    const bool old = this->busy();
    WidgetModel::setBusy(busy);
    if (old != busy)
        pushBusyToListeners(busy);
    if (busy)
        setStatus(QStringLiteral("busy"));
    else if (!m_idleArmed)
        setStatus(QStringLiteral("idle"));
}

void DataSourceModel::pushBusyToListeners(bool busy) {
    const std::vector<ListenerEntry> listeners = m_listeners;
    for (const ListenerEntry& entry : listeners) {
        if (entry.isModel && entry.model.expired())
            continue;
        entry.listener->setBusy(busy);
    }
}

std::optional<QString> DataSourceModel::status() const {
    return slotText(m_status);
}

void DataSourceModel::setStatus(const QString& status) {
    // Written before the timer is armed, so that the later change to idle follows the result it
    // belongs to. A tti of 0 or less arms nothing.
    setProperty(m_status, QStringLiteral("status"), Value(status), {.listen = false});
    if ((status == QLatin1String("success") || status == QLatin1String("error")) && tti() > 0)
        armIdleTimer();
}

void DataSourceModel::armIdleTimer() {
    m_idleArmed = true;
    // Every result's idle timer fires on its own, at its own time. One clock timer, armed for the
    // earliest of them, serves them all: a stream of results would otherwise hold a timer each.
    const qint64 due = Clock::instance().nowMillis() + tti() * 1000;
    // The list stays sorted even when the tti changes between results. With 1000 waiting, a result
    // due at 2500 goes behind it and the running timer stays; one due at 600 goes to the front and
    // the timer is armed anew.
    m_idleDue.insert(std::upper_bound(m_idleDue.begin(), m_idleDue.end(), due), due);
    if (!m_idleTimer || m_idleDue.front() == due)
        armNextIdle();
}

void DataSourceModel::armNextIdle() {
    if (m_idleDue.empty()) {
        m_idleTimer.reset();
        return;
    }
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    // A time that has already passed gives a delay of 0, not a negative one.
    const qint64 delay = std::max<qint64>(0, m_idleDue.front() - Clock::instance().nowMillis());
    m_idleTimer = Clock::instance().singleShot(delay, [weak] {
        const auto model = std::static_pointer_cast<DataSourceModel>(weak.lock());
        if (!model)
            return;
        const qint64 now = Clock::instance().nowMillis();
        // Times that have passed together are removed together and set the status to idle once.
        // Without removing them the next timer would fire at once, again and again.
        while (!model->m_idleDue.empty() && model->m_idleDue.front() <= now)
            model->m_idleDue.pop_front();
        model->armNextIdle();
        model->setStatus(QStringLiteral("idle"));
    });
}

std::optional<qint64> DataSourceModel::statuscode() const {
    return slotInt(m_statuscode);
}

std::optional<QString> DataSourceModel::statusmessage() const {
    return slotText(m_statusmessage);
}

void DataSourceModel::setStatusmessage(const QString& message) {
    setDataProperty(m_statusmessage, QStringLiteral("statusmessage"), Value(message), {.listen = false});
}

// A missing type means replace. Lower case is ensured here because the comparisons in merge and
// batchRows are exact.
QString DataSourceModel::queuetype() const {
    return slotText(m_queuetype).value_or(QStringLiteral("replace")).toLower();
}

// The text is lowered twice on purpose: here for the first value, and in the setter for values
// assigned later.
void DataSourceModel::setQueuetype(const std::optional<QString>& text) {
    setAttribute(m_queuetype, QStringLiteral("queuetype"),
                 text ? std::optional<QString>(text->toLower()) : text,
                 {.listen = false,
                  .setter = [](const Value& v) { return v.isText() ? Value(v.toText().toLower()) : v; }});
}

// A negative limit is treated as 0, and with 0 merge keeps no rows at all. Only a missing limit
// gives the default.
qint64 DataSourceModel::maxrecords() const {
    const auto max = slotInt(m_maxrecords);
    if (!max)
        return kDefaultMaxRecords;
    return std::max<qint64>(0, *max);
}

void DataSourceModel::setMaxrecords(const Value& value) {
    setProperty(m_maxrecords, QStringLiteral("maxrecords"), value);
}

// In seconds; armIdleTimer turns it into milliseconds.
qint64 DataSourceModel::tti() const {
    return slotInt(m_tti).value_or(kDefaultTti);
}

std::optional<QString> DataSourceModel::root() const {
    return slotText(m_root);
}

std::optional<QString> DataSourceModel::body() const {
    return slotText(m_body);
}

void DataSourceModel::setBody(const std::optional<QString>& body) {
    setProperty(m_body, QStringLiteral("body"), body ? Value(*body) : Value());
}

// The first call creates the observable, and later calls only set it. In both cases the rows come
// from the toRows setter, so a value that changes through a binding takes the same path as a
// literal one.
void DataSourceModel::setValue(const Value& value) {
    if (m_value) {
        m_value->set(value);
        return;
    }
    // The observable belongs to the source, so a strong reference in its setter would be a cycle
    // that keeps both alive.
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    const Observable::Setter toRows = [weak](const Value& given) -> Value {
        const auto model = std::static_pointer_cast<DataSourceModel>(weak.lock());
        if (!model)
            return given;
        Data rows = Data::from(given, model->root().value_or(QString()));
        // Rows handed over as a list are copied: the source never shares rows with their owner.
        if (!given.isText())
            rows = rows.clone();
        // Counts as a full result with code 200: it runs the transforms, is merged with the rows
        // held and reaches the listeners, just like an answer from outside.
        model->onSuccess(rows, 200);
        return rows.toValue();
    };
    m_value = ListObservable::create(attributeKey(QStringLiteral("value")), value,
                                     observableOptions({.listen = false, .setter = toRows}));
    // A value with bindings or an eval is left for the observable to work out. Setting it here
    // would read the expression's own text as rows.
    const bool evaluated = value.isText() && (!Binding::getBindings(value.toText()).isEmpty() ||
                                              Observable::isEvalSignature(value.toText()));
    if (!evaluated)
        m_value->set(value);
}

// The caller chooses the unit of the result through the factors: "2h" gives 7200000 with those for
// the ttl and 7200 with those for autoquery. A number without a letter is taken as it is, so "90"
// means 90 milliseconds for one and 90 seconds for the other. Text that is no number, and negative
// durations such as "-5s", give 0.
qint64 DataSourceModel::parseDuration(const Value& value, qint64 day, qint64 hour, qint64 minute,
                                      qint64 second) {
    if (!value.isText())
        return 0;
    QString text = value.toText().trimmed().toLower();
    if (text.isEmpty())
        return 0;
    qint64 factor = 1;
    const QChar unit = text.back();
    if (unit == QLatin1Char('d') || unit == QLatin1Char('h') || unit == QLatin1Char('m') ||
        unit == QLatin1Char('s')) {
        factor = unit == QLatin1Char('d')   ? day
                 : unit == QLatin1Char('h') ? hour
                 : unit == QLatin1Char('m') ? minute
                                            : second;
        text.chop(1);
    }
    if (!S::isNumber(Value(text)))
        return 0;
    const auto number = S::toInt(Value(text));
    if (!number)
        return 0;
    const qint64 result = *number * factor;
    return result >= 0 ? result : 0;
}

// ---- row methods

QCoro::Task<Value> DataSourceModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    // Names match regardless of case and surrounding spaces. Any name not handled here goes to the
    // base class.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("clear")) {
        clear(S::toInt(S::item(arguments, 0)), S::toInt(S::item(arguments, 1)));
        co_return Value(true);
    }
    if (name == QLatin1String("add")) {
        const auto text = S::toStr(S::item(arguments, 0));
        // Empty or missing text adds nothing and does not notify, yet the call still counts as
        // handled.
        if (text && !text->isEmpty())
            addRows(*text, S::toInt(S::item(arguments, 1)));
        co_return Value(true);
    }
    if (name == QLatin1String("remove")) {
        removeRow(S::toInt(S::item(arguments, 1)));
        co_return Value(true);
    }
    if (name == QLatin1String("reverse")) {
        reverseRows();
        co_return Value(true);
    }
    co_return co_await ViewableWidgetModel::execute(caller, function, arguments);
}

// Both ends are included and negative positions count from the end. With 5 rows, no arguments
// remove all, 1 removes only row 1, 1 and 3 remove rows 1 to 3, -2 removes row 3, and -2 and -1
// remove the last two.
bool DataSourceModel::clear(std::optional<qint64> start, std::optional<qint64> end) {
    const std::optional<Data> held = rows();
    if (!held)
        return true;
    const qint64 n = held->length();
    qint64 from = start.value_or(0);
    qint64 to = end.value_or(n - 1);
    if (start && *start < 0)
        from = *start + n;
    // Needs the start already converted from a negative position, so it has to stay below that
    // step.
    if (start && !end)
        to = from;
    if (end && *end < 0)
        to = *end + n;
    if (end && *end >= n)
        to = n - 1;
    // An end past the last row was cut back above, but a start outside the rows, or one behind the
    // end, leaves everything as it is.
    if (from < 0 || from > to || to >= n)
        return true;
    auto kept = emptyList();
    kept->reserve(size_t(n - (to - from + 1)));
    for (qint64 i = 0; i < n; ++i)
        if (i < from || i > to)
            kept->push_back(held->at(i));
    setData(Value(kept));
    return true;
}

// Puts the rows in directly, without transforms or merge, and reads the text without applying
// root. No index means at the end.
void DataSourceModel::addRows(const QString& text, std::optional<qint64> index) {
    const Data added = Data::from(Value(text));
    const std::optional<Data> held = rows();
    if (!held) {
        setData(Value(std::make_shared<ValueList>(*added.list())));
    } else {
        auto list = std::make_shared<ValueList>(*held->list());
        const qint64 n = qint64(list->size());
        // With 3 rows held, an index of 9 becomes 3 and adds at the end, and -1 becomes 0 and adds
        // in front. Without this, insert would get an invalid position.
        const qint64 at = std::clamp<qint64>(index.value_or(n), 0, n);
        list->insert(list->begin() + at, added.begin(), added.end());
        setData(Value(list));
    }
    notify();
}

void DataSourceModel::removeRow(std::optional<qint64> index) {
    if (const std::optional<Data> held = rows()) {
        auto list = std::make_shared<ValueList>(*held->list());
        const qint64 n = qint64(list->size());
        // Without an index the last row goes: with 3 rows the default of 3 is brought back to 2.
        // Too large an index also removes the last row and a negative one the first. rows() gives
        // at least one row, so the erase has a valid position.
        qint64 at = index.value_or(n);
        if (at >= n)
            at = n - 1;
        if (at < 0)
            at = 0;
        list->erase(list->begin() + at);
        setData(Value(list));
    }
    notify();
}

void DataSourceModel::reverseRows() {
    if (const std::optional<Data> held = rows()) {
        // Built from reverse iterators as a new list, so the one that listeners may hold keeps its
        // order.
        auto list = std::make_shared<ValueList>(held->list()->rbegin(), held->list()->rend());
        setData(Value(list));
    }
    notify();
}

// ---- response cache

QString DataSourceModel::cacheKey(const QString& key) {
    // Both reading and writing build their key here, so a change of user is noticed before either
    // touches the store. Signed-in users get a prefix of their own, and without a user the plain
    // key is used.
    const QString identity = currentIdentity();
    followIdentity(identity);
    if (identity.isEmpty())
        return key;
    return QStringLiteral("user:") + identity + QLatin1Char('|') + key;
}

// A miss is reported when caching is off, a refresh is asked for, or the record is absent or out
// of date. An outdated record is not deleted here; the next toHive does that.
std::optional<QString> DataSourceModel::fromHive(const QString& key, bool refresh) const {
    if (m_ttl <= 0 || refresh)
        return std::nullopt;
    const auto record = CachedData::find(cacheKey(key));
    if (!record || record->expires() < Clock::instance().nowMillis())
        return std::nullopt;
    return record->value();
}

void DataSourceModel::toHive(const QString& key, const QString& value) const {
    if (m_ttl <= 0)
        return;
    const qint64 now = Clock::instance().nowMillis();
    // The answers past their time go as the next one is kept: a source whose URL follows a field would
    // otherwise leave one record in the store for every text typed into it.
    CachedData::removeExpired(now);
    // Stores the moment of expiry, not the age: a ttl of 300000 makes the record valid until five
    // minutes from now, even if the ttl of the source changes later.
    CachedData(now + m_ttl, cacheKey(key), value).insert();
}

// Empties the whole kData store, not only the answers of one source. While the database is not
// ready it does nothing.
void DataSourceModel::clearResponseCache() {
    if (Database::instance().isReady())
        Database::instance().deleteAll(QLatin1String(Database::kData));
}

} // namespace vyn
