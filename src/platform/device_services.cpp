#include "platform/device_services.h"

#include "platform/ble_scanner.h"
#include "platform/nfc_tag_service.h"
#include "platform/platform_channels.h"
#include "platform/position_service.h"

#include <stdexcept>

namespace vyn {

namespace {

class NeutralPosition final : public IPositionService {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return false; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return LocationPermission::Denied; }
    QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::Denied; }
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override { co_return std::nullopt; }
    std::unique_ptr<StreamSubscription> positionStream(bool, double,
                                                       std::function<void(const GeoPosition&)>) override {
        // A real object rather than null, so the caller can hold and destroy it like any other
        // subscription.
        return std::make_unique<NoStream>();
    }
};

class NeutralBleScanner final : public IBleScanner {
public:
    QCoro::Task<> initialize() override {
        throw std::runtime_error("No Bluetooth adapter is available");
        // Never reached, but it makes the function a coroutine: the exception is then kept in the
        // task and thrown where the task is awaited, not at the call.
        co_return;
    }
    std::unique_ptr<StreamSubscription> scan(std::function<void(const QList<BleAdvertisement>&)>,
                                             std::function<void(const QString&)>,
                                             std::function<void()>) override {
        return std::make_unique<NoStream>();
    }
};

// Shared by the tag operations that need a reader, so they all fail with the same code.
[[noreturn]] void noReader() {
    throw NfcServiceError(QStringLiteral("503"), QStringLiteral("No NFC reader is available"));
}

// Polling, reading, writing and commands fail, but finish and setIosAlertMessage succeed quietly,
// so clean-up after a failed poll raises no second error.
class NeutralNfcTags final : public INfcTagService {
public:
    QCoro::Task<NfcTag> poll(NfcPollOptions) override {
        noReader();
        co_return NfcTag{};
    }
    QCoro::Task<QList<NdefRecord>> readNdefRecords() override {
        noReader();
        co_return {};
    }
    QCoro::Task<QString> transceive(QString, int) override {
        noReader();
        co_return {};
    }
    QCoro::Task<> writeNdefRecords(QList<NdefRecord>) override {
        noReader();
        co_return;
    }
    QCoro::Task<> finish(std::optional<QString>) override { co_return; }
    QCoro::Task<> setIosAlertMessage(QString) override { co_return; }
};

/// No host component listens: every call fails and no event ever comes.
class UnansweredMethodChannel final : public IMethodChannel {
public:
    // The name is kept only for the error message.
    explicit UnansweredMethodChannel(QString name)
        : m_name(std::move(name)) {}
    QCoro::Task<QString> invokeMethod(QString method, QString) override {
        throw std::runtime_error(
            ("No host component answers " + method + " on the channel " + m_name).toStdString());
        co_return {};
    }

private:
    QString m_name;
};

class SilentEventChannel final : public IEventChannel {
public:
    std::unique_ptr<StreamSubscription> listen(std::function<void(const QString&)>,
                                               std::function<void(const QString&)>) override {
        return std::make_unique<NoStream>();
    }
};

// Each request creates a new channel owned by the caller; the channel's own calls decline, not its
// creation.
class NeutralChannels final : public IPlatformChannels {
public:
    std::unique_ptr<IMethodChannel> methodChannel(const QString& name) override {
        return std::make_unique<UnansweredMethodChannel>(name);
    }
    std::unique_ptr<IEventChannel> eventChannel(const QString&) override {
        return std::make_unique<SilentEventChannel>();
    }
};

template <class Interface, class Neutral> struct DeviceSlot {
    Interface* installed = nullptr;
    Interface& get() {
        static Neutral neutral;
        return installed ? *installed : neutral;
    }
};

DeviceSlot<IPositionService, NeutralPosition> g_position;
DeviceSlot<IBleScanner, NeutralBleScanner> g_bleScanner;
DeviceSlot<INfcTagService, NeutralNfcTags> g_nfcTags;
DeviceSlot<IPlatformChannels, NeutralChannels> g_channels;

} // namespace

IPositionService& DeviceServices::position() {
    return g_position.get();
}

IBleScanner& DeviceServices::bleScanner() {
    return g_bleScanner.get();
}

INfcTagService& DeviceServices::nfcTags() {
    return g_nfcTags.get();
}

IPlatformChannels& DeviceServices::channels() {
    return g_channels.get();
}

// Stores the bare pointer, as the other setters do: the service must stay alive until it is
// replaced or the slot is set back to null.
void DeviceServices::setPosition(IPositionService* service) {
    g_position.installed = service;
}

void DeviceServices::setBleScanner(IBleScanner* service) {
    g_bleScanner.installed = service;
}

void DeviceServices::setNfcTags(INfcTagService* service) {
    g_nfcTags.installed = service;
}

void DeviceServices::setChannels(IPlatformChannels* service) {
    g_channels.installed = service;
}

} // namespace vyn
