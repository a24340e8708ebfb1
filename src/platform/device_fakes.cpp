/*
 * These fakes stand in for the device services, so that a test can play the hardware's side.
 * Opening a stream, scan or event listener stores a weak entry in the fake and hands the caller a
 * subscription with the strong reference; delivery reaches whichever entries are still alive. NFC
 * polls are paired with the test's answers through two queues, so either side may come first.
 * Requests are counted or logged in public fields before a configured failure is thrown, except
 * for failed NFC writes, which leave no record. `DeviceFakes` registers the four fakes with
 * `DeviceServices` and unregisters them when it ends.
 */
#include "platform/device_fakes.h"

#include <QCoroFuture>
#include <QFuture>

#include <stdexcept>

namespace vyn {

namespace {

/// Keeps a fake's stream entry alive; the fake holds it weakly, so dropping this ends the stream.
template <class Entry> class EntrySubscription final : public StreamSubscription {
public:
    explicit EntrySubscription(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry)) {}

private:
    std::shared_ptr<Entry> m_entry;
};

// Drops the expired entries from `entries` itself, then returns strong references to the rest.
// Callers iterate over this copy, so a callback may open or drop streams without disturbing the
// loop. An entry dropped by a callback stays alive until the loop ends and still gets the current
// delivery.
template <class Entry>
std::vector<std::shared_ptr<Entry>> locked(std::vector<std::weak_ptr<Entry>>& entries) {
    std::erase_if(entries, [](const std::weak_ptr<Entry>& e) { return e.expired(); });
    std::vector<std::shared_ptr<Entry>> out;
    for (const auto& e : entries)
        if (auto entry = e.lock())
            out.push_back(entry);
    return out;
}

} // namespace

QCoro::Task<LocationPermission> FakePositionService::requestPermission() {
    ++permissionRequests;
    // The answer is stored as well as returned, so a later `checkPermission()` reports the same
    // value.
    permission = requestAnswer;
    co_return permission;
}

QCoro::Task<std::optional<GeoPosition>> FakePositionService::currentPosition() {
    ++readings;
    co_return current;
}

std::unique_ptr<StreamSubscription>
FakePositionService::positionStream(bool highAccuracy, double distanceFilter,
                                    std::function<void(const GeoPosition&)> onPosition) {
    ++streamsOpened;
    lastHighAccuracy = highAccuracy;
    lastDistanceFilter = distanceFilter;
    // Each stream has a filter of its own: one stream may take a position that another skips.
    auto stream = std::make_shared<Stream>(Stream{std::move(onPosition), DistanceFilter(distanceFilter)});
    m_streams.push_back(stream);
    return std::make_unique<EntrySubscription<Stream>>(stream);
}

void FakePositionService::move(const GeoPosition& position) {
    for (const auto& stream : locked(m_streams))
        if (stream->filter.accept(position))
            stream->onPosition(position);
}

// Counts without pruning, since the method is const. With three streams opened and one dropped
// this gives 2, while `streamsOpened` stays 3.
int FakePositionService::openStreams() const {
    int n = 0;
    for (const auto& s : m_streams)
        n += s.expired() ? 0 : 1;
    return n;
}

QCoro::Task<> FakeBleScanner::initialize() {
    // Counted before the failure is thrown, so failed attempts show up too.
    ++initializations;
    if (initializeFailure)
        throw std::runtime_error(initializeFailure->toStdString());
    co_return;
}

std::unique_ptr<StreamSubscription>
FakeBleScanner::scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                     std::function<void(const QString&)> onError, std::function<void()> onDone) {
    ++scansStarted;
    auto scan = std::make_shared<Scan>(Scan{std::move(onBatch), std::move(onError), std::move(onDone)});
    m_scans.push_back(scan);
    return std::make_unique<EntrySubscription<Scan>>(scan);
}

void FakeBleScanner::deliver(const QList<BleAdvertisement>& batch) {
    for (const auto& scan : locked(m_scans))
        scan->onBatch(batch);
}

// Reports the error but ends nothing: the scan still gets later batches until its subscription is
// dropped.
void FakeBleScanner::fail(const QString& error) {
    for (const auto& scan : locked(m_scans))
        scan->onError(error);
}

// Calls `onDone` and leaves the entries in place, so `runningScans()` falls when the subscribers
// let go, not here.
void FakeBleScanner::end() {
    for (const auto& scan : locked(m_scans))
        scan->onDone();
}

int FakeBleScanner::runningScans() const {
    int n = 0;
    for (const auto& s : m_scans)
        n += s.expired() ? 0 : 1;
    return n;
}

FakeNfcTagService::~FakeNfcTagService() {
    // Dropping the promises cancels the polls that still wait.
    m_waiting.clear();
}

QCoro::Task<NfcTag> FakeNfcTagService::poll(NfcPollOptions options) {
    polls.append(options);
    Answer answer;
    // An answer given ahead of the poll is used at once, without suspending. Otherwise the poll
    // joins the back of `m_waiting`.
    if (!m_queued.empty()) {
        answer = m_queued.front();
        m_queued.pop_front();
    } else {
        auto promise = std::make_shared<QPromise<Answer>>();
        promise->start();
        QFuture<Answer> future = promise->future();
        m_waiting.push_back(promise);
        co_await future;
        // A cancelled poll: the fake may be gone, so nothing of it is touched.
        if (future.resultCount() == 0)
            throw NfcServiceError(QStringLiteral("409"), QStringLiteral("Session cancelled"));
        answer = future.result();
    }
    // An answer without a tag stands for a failed poll. It throws before `m_records` is set, so
    // the records of the last successful poll stay readable.
    if (!answer.tag)
        throw NfcServiceError(answer.code, answer.message);
    m_records = answer.records;
    co_return *answer.tag;
}

void FakeNfcTagService::present(const NfcTag& tag, const QList<NdefRecord>& records) {
    answer(Answer{tag, records, {}, {}});
}

void FakeNfcTagService::failPoll(const QString& code, const QString& message) {
    answer(Answer{std::nullopt, {}, code, message});
}

// Serves the oldest waiting poll, or keeps the answer for the next one. Answers queue only while
// no poll waits, and polls wait only while no answer is queued, so the two queues are never both
// filled. With two polls waiting, one `present()` answers the first and `waitingPolls()` goes from
// 2 to 1.
void FakeNfcTagService::answer(Answer answer) {
    if (m_waiting.empty()) {
        m_queued.push_back(std::move(answer));
        return;
    }
    const auto promise = m_waiting.front();
    // Taken off the queue before it is finished, so a resumed poll is no longer counted as
    // waiting.
    m_waiting.pop_front();
    promise->addResult(std::move(answer));
    promise->finish();
}

QCoro::Task<QList<NdefRecord>> FakeNfcTagService::readNdefRecords() {
    co_return m_records;
}

// The command is logged before the lookup, so unanswered commands appear in `commands` too. A
// response is not used up: the same command gets it again. The timeout is ignored.
QCoro::Task<QString> FakeNfcTagService::transceive(QString command, int) {
    commands.append(command);
    const auto it = responses.constFind(command);
    if (it == responses.constEnd())
        throw NfcServiceError(QStringLiteral("500"), QStringLiteral("The tag did not answer ") + command);
    co_return *it;
}

QCoro::Task<> FakeNfcTagService::writeNdefRecords(QList<NdefRecord> records) {
    if (writeFailure)
        throw NfcServiceError(QStringLiteral("500"), *writeFailure);
    // Adds one entry per write, holding all the records of that write. A failed write has thrown
    // already and adds nothing.
    written.append(records);
    co_return;
}

QCoro::Task<> FakeNfcTagService::finish(std::optional<QString> iosAlertMessage) {
    // No text gives "finish", while an empty text gives "finish " with the trailing space.
    exchange.append(iosAlertMessage ? QStringLiteral("finish ") + *iosAlertMessage
                                    : QStringLiteral("finish"));
    co_return;
}

QCoro::Task<> FakeNfcTagService::setIosAlertMessage(QString message) {
    exchange.append(QStringLiteral("alert ") + message);
    co_return;
}

class FakeMethodChannel final : public IMethodChannel {
public:
    FakeMethodChannel(FakePlatformChannels& host, QString name)
        : m_host(host)
        , m_name(std::move(name)) {}
    QCoro::Task<QString> invokeMethod(QString method, QString argument) override {
        // Logged before the failure check, so failing calls are recorded too. An empty argument
        // leaves a trailing space after the method.
        m_host.calls.append(m_name + QLatin1Char(' ') + method + QLatin1Char(' ') + argument);
        if (m_host.failure)
            throw std::runtime_error(m_host.failure->toStdString());
        co_return QString();
    }

private:
    FakePlatformChannels& m_host;
    QString m_name;
};

// Has to stay outside the unnamed namespace: the friend declaration in `FakePlatformChannels`
// names a class in `vyn`, and that friendship opens `Listener` and `m_listeners` to it. It refers
// to its host, which must outlive it.
class FakeEventChannel final : public IEventChannel {
public:
    FakeEventChannel(FakePlatformChannels& host, QString name)
        : m_host(host)
        , m_name(std::move(name)) {}
    std::unique_ptr<StreamSubscription> listen(std::function<void(const QString&)> onEvent,
                                               std::function<void(const QString&)> onError) override {
        auto listener = std::make_shared<FakePlatformChannels::Listener>(
            FakePlatformChannels::Listener{m_name, std::move(onEvent), std::move(onError)});
        m_host.m_listeners.push_back(listener);
        return std::make_unique<EntrySubscription<FakePlatformChannels::Listener>>(listener);
    }

private:
    FakePlatformChannels& m_host;
    QString m_name;
};

std::unique_ptr<IMethodChannel> FakePlatformChannels::methodChannel(const QString& name) {
    opened.append(QStringLiteral("method ") + name);
    return std::make_unique<FakeMethodChannel>(*this, name);
}

std::unique_ptr<IEventChannel> FakePlatformChannels::eventChannel(const QString& name) {
    opened.append(QStringLiteral("event ") + name);
    return std::make_unique<FakeEventChannel>(*this, name);
}

// Gives weak references, unlike `locked()`. The broadcasts lock each one just before its call, so
// a listener dropped by an earlier callback of the same broadcast is skipped.
std::vector<std::weak_ptr<FakePlatformChannels::Listener>>
FakePlatformChannels::live(const QString& name) const {
    std::vector<std::weak_ptr<Listener>> out;
    for (const auto& l : m_listeners)
        if (const auto listener = l.lock(); listener && listener->channel == name)
            out.push_back(listener);
    return out;
}

void FakePlatformChannels::broadcast(const QString& name, const QString& event) {
    for (const auto& l : live(name))
        if (const auto listener = l.lock())
            listener->onEvent(event);
}

void FakePlatformChannels::broadcastError(const QString& name, const QString& error) {
    for (const auto& l : live(name))
        if (const auto listener = l.lock())
            listener->onError(error);
}

int FakePlatformChannels::listeners(const QString& name) const {
    return int(live(name).size());
}

// Registers plain pointers to the members. A second instance alive at the same time would replace
// the first, and the end of either clears the registration for both.
DeviceFakes::DeviceFakes() {
    DeviceServices::setPosition(&position);
    DeviceServices::setBleScanner(&bleScanner);
    DeviceServices::setNfcTags(&nfcTags);
    DeviceServices::setChannels(&channels);
}

DeviceFakes::~DeviceFakes() {
    // Runs before the members are destroyed, so `DeviceServices` never points at a dead fake.
    DeviceServices::setPosition(nullptr);
    DeviceServices::setBleScanner(nullptr);
    DeviceServices::setNfcTags(nullptr);
    DeviceServices::setChannels(nullptr);
}

} // namespace vyn
