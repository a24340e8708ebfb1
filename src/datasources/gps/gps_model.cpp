/*
 * Joins the shared receiver on start, leaves it on stop, dispose or destruction, and turns what it
 * hears into data source results.
 */
#include "datasources/gps/gps_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr GpsModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<GpsModel>(QStringLiteral("gps.Model"), parent, element);
}

GpsModel::~GpsModel() {
    // A source dropped without being disposed must not stay behind in the receiver.
    if (Receiver* receiver = Receiver::existing())
        receiver->removeListener(this);
}

QCoro::Task<bool> GpsModel::start(StartArgs) {
    // Calls onGpsData with the last fix before returning, so an enabled source started with no fix
    // yet reports 400 at once.
    getReceiver().registerListener(this);
    co_return true;
}

QCoro::Task<bool> GpsModel::stop() {
    // Keeps the model alive until the awaited base stop ends.
    const auto self = shared_from_this();
    if (Receiver* receiver = Receiver::existing())
        receiver->removeListener(this);
    co_return co_await DataSourceModel::stop();
}

void GpsModel::dispose() {
    if (Receiver* receiver = Receiver::existing())
        receiver->removeListener(this);
    DataSourceModel::dispose();
}

void GpsModel::onGpsData(const std::optional<Payload>& fix) {
    if (!enabled())
        return;
    setBusy(false);
    if (!fix) {
        onFail(Data(), 400);
        return;
    }
    Data rows;
    rows.add(fix->map());
    onSuccess(rows, 200);
}

} // namespace vyn
