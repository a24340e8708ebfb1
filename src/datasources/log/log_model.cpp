/*
 * Serves the application log as a data source. Reading goes through one private helper that copies
 * what the current log sink has recorded, and both ways of starting hand that copy to onSuccess.
 * Event strings arrive in execute, which handles a few function names itself and passes the rest
 * to the base class. The entries live in the sink and not in the model, so two models read the
 * same log.
 */
#include "datasources/log/log_model.h"

#include "datasources/datasource/data_source_services.h"
#include "helper/log.h"
#include "helper/s.h"
#include "log/log_recorder.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr LogModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<LogModel>(QStringLiteral("log_model"), parent, element);
}

// Builds a one-element document and sends it through fromXml, so a source made in code takes the
// same path as one read from XML.
WidgetModel::Ptr LogModel::create(WidgetModel* parent, const QString& id) {
    auto document = std::make_shared<pugi::xml_document>();
    document->append_child("LOG").append_attribute("id").set_value(id.toUtf8().constData());
    return fromXml(parent, XmlElement::rootOf(document));
}

Data LogModel::entries() const {
    // The recorder only exists once the runtime installed it as the log's sink. Its entries are copied:
    // the source's transforms rewrite their rows in place, and must not rewrite the log.
    if (const auto recorder = std::dynamic_pointer_cast<LogRecorder>(Log::sink()))
        return recorder->data().clone();
    return Data();
}

QCoro::Task<bool> LogModel::start(StartArgs) {
    if (!enabled())
        co_return false;
    const auto self = shared_from_this();
    setBusy(true);
    const Data rows = entries();
    setBusy(false);
    co_return co_await onSuccess(rows);
}

QCoro::Task<Value> LogModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    // Matching ignores case and outer spaces: " Export " runs the export branch.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("write")) {
        const auto text = S::toStr(S::item(arguments, 0));
        if (text && !text->isEmpty())
            Log::info(*text, id());
        co_return Value(true);
    }
    if (name == QLatin1String("export")) {
        QString format = S::toStr(S::item(arguments, 0)).value_or(QString()).trimmed().toLower();
        if (format.isEmpty())
            format = QStringLiteral("html");
        const bool history = S::toBool(S::item(arguments, 1)).value_or(false);
        DataSourceServices::instance().exportLog(format, history);
        co_return Value(true);
    }
    if (name == QLatin1String("clear")) {
        if (const auto recorder = std::dynamic_pointer_cast<LogRecorder>(Log::sink()))
            recorder->clear();
        co_return Value(true);
    }
    if (name == QLatin1String("start") || name == QLatin1String("fire")) {
        onSuccess(entries());
        co_return Value(true);
    }
    // The base class gets the name as it was given, not the trimmed lower-case form matched above.
    co_return co_await DataSourceModel::execute(caller, function, arguments);
}

} // namespace vyn
