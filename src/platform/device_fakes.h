#pragma once

#include "platform/ble_scanner.h"
#include "platform/nfc_tag_service.h"
#include "platform/platform_channels.h"
#include "platform/position_service.h"

#include <QHash>
#include <QPromise>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace vyn {

/// Device services that tests drive and inspect. `DeviceFakes` installs one of each.

/// Positions come when the test hands them over; streams honour their distance filter.
class FakePositionService final : public IPositionService {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return enabled; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override;
    std::unique_ptr<StreamSubscription>
    positionStream(bool highAccuracy, double distanceFilter,
                   std::function<void(const GeoPosition&)> onPosition) override;

    /// Hands `position` to every open stream.
    void move(const GeoPosition& position);
    int openStreams() const;

    bool enabled = true;
    LocationPermission permission = LocationPermission::WhileInUse;
    /// What a request for permission turns the permission into.
    LocationPermission requestAnswer = LocationPermission::WhileInUse;
    /// The answer of a one-shot reading.
    std::optional<GeoPosition> current = GeoPosition::at(0, 0);
    int permissionRequests = 0;
    int readings = 0;
    int streamsOpened = 0;
    bool lastHighAccuracy = false;
    double lastDistanceFilter = -1;

private:
    struct Stream {
        std::function<void(const GeoPosition&)> onPosition;
        DistanceFilter filter{0};
    };
    std::vector<std::weak_ptr<Stream>> m_streams;
};

/// Advertisement batches come when the test delivers them.
class FakeBleScanner final : public IBleScanner {
public:
    QCoro::Task<> initialize() override;
    std::unique_ptr<StreamSubscription> scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                                             std::function<void(const QString&)> onError,
                                             std::function<void()> onDone) override;

    void deliver(const QList<BleAdvertisement>& batch);
    void fail(const QString& error);
    /// Ends every running scan by itself.
    void end();
    int runningScans() const;

    /// Set: initialising fails with this text.
    std::optional<QString> initializeFailure;
    int initializations = 0;
    int scansStarted = 0;

private:
    struct Scan {
        std::function<void(const QList<BleAdvertisement>&)> onBatch;
        std::function<void(const QString&)> onError;
        std::function<void()> onDone;
    };
    std::vector<std::weak_ptr<Scan>> m_scans;
};

/// A reader where a poll waits until the test presents a tag or fails the poll. The tag presented is
/// the one the following reads, commands and writes reach.
class FakeNfcTagService final : public INfcTagService {
public:
    ~FakeNfcTagService() override;

    QCoro::Task<NfcTag> poll(NfcPollOptions options) override;
    QCoro::Task<QList<NdefRecord>> readNdefRecords() override;
    QCoro::Task<QString> transceive(QString command, int timeoutMs) override;
    QCoro::Task<> writeNdefRecords(QList<NdefRecord> records) override;
    QCoro::Task<> finish(std::optional<QString> iosAlertMessage) override;
    QCoro::Task<> setIosAlertMessage(QString message) override;

    /// Answers the oldest waiting poll (or the next poll) with `tag` and its NDEF `records`.
    void present(const NfcTag& tag, const QList<NdefRecord>& records = {});
    /// Fails the oldest waiting poll (or the next poll) with `code`.
    void failPoll(const QString& code, const QString& message = QStringLiteral("poll failed"));
    int waitingPolls() const { return int(m_waiting.size()); }

    QList<NfcPollOptions> polls;
    /// Responses to commands, by command; a command without one fails.
    QHash<QString, QString> responses;
    QStringList commands;
    QList<QList<NdefRecord>> written;
    /// Set: writing fails with this text.
    std::optional<QString> writeFailure;
    /// The alert texts set and the finishes, in order ("alert TEXT", "finish", "finish TEXT").
    QStringList exchange;

private:
    struct Answer {
        std::optional<NfcTag> tag;
        QList<NdefRecord> records;
        QString code;
        QString message;
    };
    void answer(Answer answer);

    std::deque<Answer> m_queued;
    std::deque<std::shared_ptr<QPromise<Answer>>> m_waiting;
    QList<NdefRecord> m_records;
};

/// Channels whose host side is the test: it sees every method call and broadcasts events.
class FakePlatformChannels final : public IPlatformChannels {
public:
    std::unique_ptr<IMethodChannel> methodChannel(const QString& name) override;
    std::unique_ptr<IEventChannel> eventChannel(const QString& name) override;

    /// Hands `event` to every listener of the event channel `name`.
    void broadcast(const QString& name, const QString& event);
    void broadcastError(const QString& name, const QString& error);
    int listeners(const QString& name) const;

    /// The channels opened, in order ("method NAME", "event NAME").
    QStringList opened;
    /// Each method call as "CHANNEL METHOD ARGUMENT".
    QStringList calls;
    /// Set: method calls fail with this text.
    std::optional<QString> failure;

private:
    friend class FakeMethodChannel;
    friend class FakeEventChannel;
    struct Listener {
        QString channel;
        std::function<void(const QString&)> onEvent;
        std::function<void(const QString&)> onError;
    };
    std::vector<std::weak_ptr<Listener>> live(const QString& name) const;
    std::vector<std::weak_ptr<Listener>> m_listeners;
};

/// Installs a fake of every device service for its lifetime, then restores the neutral ones.
class DeviceFakes {
public:
    DeviceFakes();
    ~DeviceFakes();
    DeviceFakes(const DeviceFakes&) = delete;
    DeviceFakes& operator=(const DeviceFakes&) = delete;

    FakePositionService position;
    FakeBleScanner bleScanner;
    FakeNfcTagService nfcTags;
    FakePlatformChannels channels;
};

} // namespace vyn
