/*
 * Runs one detection at a time and publishes its outcome. The guard, the counters and the choice
 * between success and failure live in detect(); derived detectors supply only runDetector and the
 * failure message.
 */
#include "datasources/detectors/detector_model.h"

#include "helper/xml.h"
#include "observable/observables/integer_observable.h"

namespace vyn {

namespace {

// A counter that does not exist yet reads as 0, so the first bump writes 1.
qint64 counterOf(const std::shared_ptr<IntegerObservable>& counter) {
    const Value v = counter ? counter->get() : Value();
    return v.isInt() ? v.toInt() : 0;
}

} // namespace

void DetectorModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const QString source = Xml::get(element.node(), QStringLiteral("source")).value_or(QString());
    // The comparison is case-sensitive: "Image" or a missing attribute gives any.
    if (source == QLatin1String("image"))
        m_source = DetectorSources::image;
    else if (source == QLatin1String("stream"))
        m_source = DetectorSources::stream;
    else
        m_source = DetectorSources::any;
}

qint64 DetectorModel::count() const {
    return counterOf(m_count);
}

qint64 DetectorModel::detected() const {
    return counterOf(m_detected);
}

void DetectorModel::bump(std::shared_ptr<IntegerObservable>& counter, const QString& property) {
    setProperty(counter, property, Value(counterOf(counter) + 1));
}

Data DetectorModel::failureRows() const {
    Data rows;
    rows.add(Value::map({{QStringLiteral("message"), Value(failureMessage())}}));
    return rows;
}

QCoro::Task<> DetectorModel::detect(DetectableImage image, bool quiet) {
    // Nothing suspends between this test and setBusy(true), so an image arriving during a
    // detection is dropped here, uncounted.
    if (busy())
        co_return;
    // Keeps the model alive across the suspensions below.
    const auto self = shared_from_this();
    setBusy(true);
    bump(m_count, QStringLiteral("count"));
    const std::optional<Data> rows = co_await runDetector(std::move(image));
    // The model may have been disposed while the detector ran; then nothing is published.
    if (isDisposed())
        co_return;
    if (rows) {
        co_await onDetected(*rows);
    } else if (!quiet) {
        co_await onDetectionFailed(failureRows());
    }
    setBusy(false);
}

QCoro::Task<> DetectorModel::onDetected(Data rows) {
    // An image can therefore raise count but not detected.
    if (!enabled())
        co_return;
    const auto self = shared_from_this();
    bump(m_detected, QStringLiteral("detected"));
    co_await onSuccess(rows, 200);
}

QCoro::Task<> DetectorModel::onDetectionFailed(Data rows) {
    const auto self = shared_from_this();
    co_await onFail(rows);
}

} // namespace vyn
