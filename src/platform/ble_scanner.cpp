/*
 * Turns Qt's stream of single Bluetooth discoveries into one batch per period. Each scan makes an
 * AgentSubscription, which owns the discovery agent, a timer and the advertisements gathered so
 * far: the agent's signals fill m_heard, and the timer empties it into onBatch. Dropping the
 * subscription ends the scan. Call initialize first, as scan itself does not check for an adapter.
 */
#include "platform/ble_scanner.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QTimer>

#include <stdexcept>

namespace vyn {

namespace {

/// Runs a continuous low-energy discovery and hands over what it heard once per period.
class AgentSubscription final : public StreamSubscription {
public:
    AgentSubscription(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                      std::function<void(const QString&)> onError, std::function<void()> onDone)
        : m_onBatch(std::move(onBatch)) {
        // 0: discover until stopped.
        m_agent.setLowEnergyDiscoveryTimeout(0);
        // The signals are connected before the agent starts, so a failure during the start is
        // reported as well. New and updated devices take the same path.
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &m_agent,
                         [this](const QBluetoothDeviceInfo& info) { heard(info); });
        QObject::connect(
            &m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, &m_agent,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { heard(info); });
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &m_agent,
                         [this, onError = std::move(onError)](QBluetoothDeviceDiscoveryAgent::Error) {
                             onError(m_agent.errorString());
                         });
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::finished, &m_agent,
                         [this, onDone = std::move(onDone)] {
                             // The timer stops first, so no further batches, not even empty ones,
                             // follow onDone.
                             m_period.stop();
                             onDone();
                         });
        QObject::connect(&m_period, &QTimer::timeout, &m_agent, [this] { flush(); });
        m_period.start(IBleScanner::kPeriodMs);
        m_agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    }

    // Both sources are stopped while the members their handlers use still exist; m_heard and
    // m_onBatch are destroyed before the timer and the agent.
    ~AgentSubscription() override {
        m_period.stop();
        m_agent.stop();
    }

private:
    void heard(const QBluetoothDeviceInfo& info) {
        BleAdvertisement advertisement;
        advertisement.address = info.address().isNull() ? QString() : info.address().toString();
        // Qt gives 0 when it has no signal strength, so 0 leaves rssi unset.
        if (info.rssi() != 0)
            advertisement.rssi = info.rssi();
        const QMultiHash<quint16, QByteArray> data = info.manufacturerData();
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            advertisement.manufacturerData.insert(it.key(), it.value());
        // Where the system hides addresses, the device UUID keeps such devices apart; with the
        // empty address as key they would overwrite one another.
        const QString key =
            advertisement.address.isEmpty() ? info.deviceUuid().toString() : advertisement.address;
        // A later report replaces the earlier one: a device heard at -70 and then -64 dBm within a
        // period appears once, with -64.
        m_heard.insert(key, advertisement);
    }

    // Runs on every tick even if nothing was heard, which is how an empty list reaches the
    // listener. The map is cleared before the callback, so the next period starts empty.
    void flush() {
        const QList<BleAdvertisement> batch = m_heard.values();
        m_heard.clear();
        m_onBatch(batch);
    }

    QBluetoothDeviceDiscoveryAgent m_agent;
    QTimer m_period;
    QHash<QString, BleAdvertisement> m_heard;
    std::function<void(const QList<BleAdvertisement>&)> m_onBatch;
};

} // namespace

QCoro::Task<> QtBleScanner::initialize() {
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        throw std::runtime_error("No Bluetooth adapter is available");
    if (!(QBluetoothDeviceDiscoveryAgent::supportedDiscoveryMethods() &
          QBluetoothDeviceDiscoveryAgent::LowEnergyMethod))
        throw std::runtime_error("The Bluetooth adapter cannot scan for low-energy devices");
    // Makes this function a coroutine, so the exceptions above reach the caller when it awaits the
    // task.
    co_return;
}

std::unique_ptr<StreamSubscription>
QtBleScanner::scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                   std::function<void(const QString&)> onError, std::function<void()> onDone) {
    return std::make_unique<AgentSubscription>(std::move(onBatch), std::move(onError), std::move(onDone));
}

} // namespace vyn
