/*
 * Publishes what `Stash::getData()` returns as the rows of a data source, on `start` or through
 * the functions "start" and "fire".
 */
#include "datasources/stash/stash_model.h"

#include "store/records.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr StashModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<StashModel>(QStringLiteral("stash_model"), parent, element);
}

QCoro::Task<bool> StashModel::start(StartArgs) {
    if (!enabled())
        co_return false;
    const auto self = shared_from_this();
    setBusy(true);
    const Data rows = Stash::getData();
    // Busy ends once the rows are fetched, before they are published; the answer is that of
    // `onSuccess`.
    setBusy(false);
    co_return co_await onSuccess(rows);
}

QCoro::Task<Value> StashModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("start") || name == QLatin1String("fire")) {
        // Unlike the method `start`, this path tests neither `enabled()` nor sets busy, and it
        // answers true without waiting for `onSuccess`.
        onSuccess(Stash::getData());
        co_return Value(true);
    }
    co_return co_await DataSourceModel::execute(caller, function, arguments);
}

} // namespace vyn
