/*
 * Reads and writes NFC tags as a data source, with the method attribute choosing between the two.
 * A reading source registers with the shared reader, which calls onMessage for a tag; that updates
 * the observables and turns the text into rows. A writing source passes its body to write, which
 * waits for the writer, lets outcomeOf choose event strings and a status message, and then runs
 * them. The reader is handed a bare pointer to the model, so stop, dispose and the destructor each
 * remove it.
 */
#include "datasources/nfc/ncf_model.h"

#include "datasources/datasource/data_source_services.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "platform/platform_services.h"
#include "widgets/widget/element_factory.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <exception>

namespace vyn {

namespace {

const QString kUnavailable = QStringLiteral("NFC is only available on mobile devices");

bool isSet(const std::shared_ptr<StringObservable>& event) {
    return event && !S::isNullOrEmpty(event->get());
}

/// The row of a message that reads as query parameters, or none.
std::optional<Value> queryRow(const QString& message, const QString& serial) {
    // Addresses with a query and bare parameter lists are both accepted. Text without a query is
    // tried again behind a question mark, so "a=1&b=2" can be read as parameters. Data URLs give
    // no row.
    const QString trimmed = message.trimmed();
    std::optional<Url> url = URI::parse(trimmed);
    if (url && !url->isData() && !url->url().hasQuery())
        url = URI::parse(QLatin1Char('?') + trimmed);
    if (!url || url->isData() || !url->url().hasQuery())
        return std::nullopt;
    Value row = Value::map();
    ValueMap& fields = row.asMap();
    for (const auto& [name, value] : QUrlQuery(url->url()).queryItems(QUrl::FullyDecoded))
        fields.insert(name, Value(value));
    // The message's own payload and serial parameters win over these defaults. For "a=1&b=2" the
    // row holds a, b, the whole untrimmed message as payload, and the tag's serial.
    if (!fields.contains(QStringLiteral("payload")))
        fields.insert(QStringLiteral("payload"), Value(message));
    if (!fields.contains(QStringLiteral("serial")))
        fields.insert(QStringLiteral("serial"), Value(serial));
    return row;
}

} // namespace

WidgetModel::Ptr NcfModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<NcfModel>(QStringLiteral("nfc.Model"), parent, element);
}

// Asking for the existing reader avoids creating one merely to leave it, and the pointer is null
// when there is none.
NcfModel::~NcfModel() {
    if (nfc::Reader* reader = nfc::Reader::existing())
        reader->removeListener(this);
}

void NcfModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_method, QStringLiteral("method"), Xml::attribute(node, QStringLiteral("method")));
    const AttributeSpec event{.lazy = true, .listen = false};
    setAttribute(m_ontimeout, QStringLiteral("ontimeout"), Xml::get(node, QStringLiteral("ontimeout")),
                 event);
    setAttribute(m_onreadfail, QStringLiteral("onreadfail"), Xml::get(node, QStringLiteral("onreadfail")),
                 event);
    setAttribute(m_onwritefail, QStringLiteral("onwritefail"), Xml::get(node, QStringLiteral("onwritefail")),
                 event);
    setProperty(m_received, QStringLiteral("received"), Value(qint64(0)));
    // Serial and payload are created only once, so deserializing again keeps their objects and
    // values, while received goes back to 0. onMessage uses both without a null check, so
    // deserialize must run before the source listens.
    if (!m_serial)
        m_serial =
            StringObservable::create(attributeKey(QStringLiteral("serial")), Value(), observableOptions({}));
    if (!m_payload)
        m_payload =
            StringObservable::create(attributeKey(QStringLiteral("payload")), Value(), observableOptions({}));
}

// " Write " becomes "write", and blank or non-text values count as "read". Other words are
// returned as they are, and start then does nothing for them.
QString NcfModel::method() const {
    const Value v = m_method ? m_method->get() : Value();
    const QString text = v.isText() ? v.toText().trimmed().toLower() : QString();
    return text.isEmpty() ? QStringLiteral("read") : text;
}

qint64 NcfModel::received() const {
    const Value v = m_received ? m_received->get() : Value();
    return v.isInt() ? v.toInt() : 0;
}

std::optional<QString> NcfModel::serial() const {
    return m_serial ? m_serial->get().text() : std::nullopt;
}

std::optional<QString> NcfModel::payload() const {
    return m_payload ? m_payload->get().text() : std::nullopt;
}

bool NcfModel::available() {
    return PlatformServices::deviceInfo().isMobile();
}

void NcfModel::unavailable() {
    DataSourceServices::instance().toast(kUnavailable);
    setStatusmessage(kUnavailable);
}

void NcfModel::listen() {
    nfc::Reader::instance().registerListener(this);
}

// Answers true even on a system without NFC support, after a toast, whereas execute answers false
// there.
QCoro::Task<bool> NcfModel::start(StartArgs) {
    const auto self = shared_from_this();
    if (!available()) {
        DataSourceServices::instance().toast(kUnavailable);
        co_return true;
    }
    const QString how = method();
    if (how == QLatin1String("read")) {
        listen();
        setStatusmessage(QStringLiteral("Approach an NFC tag to Read"));
        co_return true;
    }
    if (how == QLatin1String("write")) {
        setStatusmessage(QStringLiteral("Approach an NFC tag to Write"));
        // Restart must be false here: write would otherwise call start again, which would write
        // the body again without end.
        co_return co_await write(body(), false);
    }
    co_return true;
}

QCoro::Task<bool> NcfModel::stop() {
    const auto self = shared_from_this();
    if (nfc::Reader* reader = nfc::Reader::existing())
        reader->removeListener(this);
    co_await DataSourceModel::stop();
    co_return true;
}

void NcfModel::dispose() {
    if (nfc::Reader* reader = nfc::Reader::existing())
        reader->removeListener(this);
    DataSourceModel::dispose();
}

QCoro::Task<Value> NcfModel::execute(QString caller, QString function, Value arguments) {
    // Without a scope nothing runs, not even the base class's functions.
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    const QString name = function.trimmed().toLower();
    const QString how = method();
    const bool reading = how == QLatin1String("read");
    const bool writing = how == QLatin1String("write");
    // "write" is handled whatever the method is, while the other names depend on it: "read" on a
    // writing source, for example, goes to the base class.
    const bool known = name == QLatin1String("write") ||
                       ((name == QLatin1String("read") || name == QLatin1String("start")) && reading) ||
                       (name == QLatin1String("start") && writing) ||
                       (name == QLatin1String("stop") && (reading || writing));
    if (!known)
        co_return co_await DataSourceModel::execute(caller, function, arguments);
    if (!available()) {
        unavailable();
        co_return Value(false);
    }
    if (name == QLatin1String("write")) {
        setStatusmessage(QStringLiteral("Approach an NFC tag to Write"));
        // With restart set, a reading source listens again after the write, and a writing source
        // goes on to write its body.
        co_return Value(co_await write(S::toStr(S::item(arguments, 0)), true));
    }
    if (name == QLatin1String("stop")) {
        setStatusmessage(QStringLiteral("Please Start NFC Reader"));
        co_return Value(co_await stop());
    }
    // Only "read" and "start" are left at this point, and a source that is not reading can only
    // have come here with "start".
    if (reading) {
        listen();
        setStatusmessage(QStringLiteral("Approach an NFC tag to read"));
        co_return Value(true);
    }
    setStatusmessage(QStringLiteral("Approach an NFC tag to write"));
    co_return Value(co_await write(body(), false));
}

void NcfModel::onMessage(const NfcPayload& read) {
    if (!enabled())
        return;
    // The observables are updated before onSuccess, so whatever it triggers finds the new tag's
    // values. A disabled source neither counts nor stores the tag.
    setProperty(m_received, QStringLiteral("received"), Value(received() + 1));
    m_serial->set(Value(read.id));
    m_payload->set(Value(read.message));

    // Rows are sought in three steps: the message as data, then as query parameters, and finally
    // one row of the tag's id and raw text. A tag therefore gives at least one row.
    Data rows = Data::from(Value(read.message), root().value_or(QString()));
    if (rows.isEmpty())
        if (const std::optional<Value> row = queryRow(read.message, read.id))
            rows.add(*row);
    if (rows.isEmpty())
        rows.add(Value::map({{QStringLiteral("id"), Value(read.id)},
                             {QStringLiteral("serial"), Value(read.id)},
                             {QStringLiteral("payload"), Value(read.message)}}));
    onSuccess(rows, 200);
}

// Line breaks and tabs vanish without leaving a space, so two lines "a" and "b" become "ab", and
// "<b>Hi</b>" becomes "Hi". Anything between a "<" and the next ">" is removed, markup or not.
QString NcfModel::cleaned(const QString& value) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = value;
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
    return text.remove(tags);
}

// The strings run one after another. Disposal is checked before each, because an earlier string
// may have closed the page. Null entries are skipped, so outcomeOf need not filter them.
QCoro::Task<> NcfModel::runEvents(std::vector<std::shared_ptr<StringObservable>> events) {
    for (const auto& event : events)
        if (isSet(event) && !isDisposed())
            co_await runEventString(event);
}

// One of written and refused must hold a value, because refused is read unchecked when written is
// empty. The events stay empty when no string is set for the outcome. Code 408 runs only
// ontimeout, and other refusals run the failure strings with the exception's own message.
void NcfModel::outcomeOf(const std::optional<bool>& written, const std::optional<CustomException>& refused,
                         std::vector<std::shared_ptr<StringObservable>>& events, QString& message) const {
    const auto failed = [&] {
        if (isSet(onfailObservable()) || isSet(m_onwritefail))
            events = {onfailObservable(), m_onwritefail};
    };
    if (written && *written) {
        if (isSet(onsuccessObservable()) || isSet(onwritesuccessObservable()))
            events = {onsuccessObservable(), onwritesuccessObservable()};
        message = QStringLiteral("Write Successful");
    } else if (written) {
        failed();
        message = QStringLiteral("Write Failed");
    } else if (refused->code() == 408) {
        events = {m_ontimeout};
        message = refused->message();
    } else {
        failed();
        message = refused->message();
    }
}

QCoro::Task<bool> NcfModel::write(std::optional<QString> value, bool restart) {
    const auto self = shared_from_this();
    // An empty value counts as done: no tag is awaited and no event string runs.
    if (!value || S::isNullOrEmpty(Value(*value)))
        co_return true;
    std::optional<bool> written;
    std::optional<CustomException> refused;
    // The exception is copied out because a coroutine cannot wait inside a catch block, and the
    // event strings must be awaited. Codes 408 and 405 become an outcome, and other codes go on to
    // the caller.
    try {
        written = co_await nfc::Writer(cleaned(*value)).write();
    } catch (const CustomException& e) {
        if (e.code() != 408 && e.code() != 405)
            throw;
        refused = e;
    }
    if (isDisposed())
        co_return true;
    // The event strings of the outcome, and its status message.
    std::vector<std::shared_ptr<StringObservable>> outcome;
    QString message;
    outcomeOf(written, refused, outcome, message);
    co_await runEvents(outcome);
    // Set after the event strings have finished, so they still see the earlier status.
    setStatusmessage(message);
    // The new start is not awaited, so this write answers without waiting for it to finish.
    if (restart && !isDisposed())
        start(StartArgs{});
    co_return true;
}

} // namespace vyn
