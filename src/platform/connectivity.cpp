#include "platform/connectivity.h"

#include <QNetworkInterface>

#include <algorithm>

namespace vyn {

namespace {

Connectivity::Factory& installedFactory() {
    static Connectivity::Factory factory;
    return factory;
}

QNetworkInformation* information() {
    // Loading is process-wide and tried once; without a backend the reachability stays unknown.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

} // namespace

Connectivity::Connectivity(QObject* parent)
    : QObject(parent) {
    QMetaObject::invokeMethod(
        this, [this] { report(isConnected()); }, Qt::QueuedConnection);
}

std::unique_ptr<Connectivity> Connectivity::create() {
    if (const Factory& factory = installedFactory())
        return factory();
    return std::make_unique<NetworkConnectivity>();
}

void Connectivity::setFactory(Factory factory) {
    installedFactory() = std::move(factory);
}

void Connectivity::report(bool connected) {
    if (m_reported == connected)
        return;
    m_reported = connected;
    emit connectedChanged(connected);
}

NetworkConnectivity::NetworkConnectivity(QObject* parent)
    : Connectivity(parent) {}

bool NetworkConnectivity::isConnected() const {
    const QNetworkInformation* info = m_following ? information() : nullptr;
    const auto reachability = info ? info->reachability() : QNetworkInformation::Reachability::Unknown;
    // The interfaces weigh only against a report of no connection; listing them asks the kernel.
    if (reachability != QNetworkInformation::Reachability::Disconnected)
        return decide(reachability, {});
    return decide(reachability, interfaces());
}

void NetworkConnectivity::follow() {
    if (m_following)
        return;
    m_following = true;
    if (QNetworkInformation* info = information())
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { report(isConnected()); });
    report(isConnected());
}

bool NetworkConnectivity::decide(QNetworkInformation::Reachability reachability,
                                 const QList<Interface>& interfaces) {
    if (reachability != QNetworkInformation::Reachability::Disconnected)
        return true;
    // The backends call a machine whose only network is loopback disconnected, yet the servers on it
    // are reachable. Disconnected is believed only where some other interface is up (an unplugged
    // cable, a Wi-Fi without a network).
    return std::none_of(interfaces.begin(), interfaces.end(),
                        [](const Interface& i) { return !i.loopback && i.up; });
}

QList<NetworkConnectivity::Interface> NetworkConnectivity::interfaces() {
    QList<Interface> result;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        result.append(
            {flags.testFlag(QNetworkInterface::IsLoopBack), flags.testFlag(QNetworkInterface::IsUp)});
    }
    return result;
}

FakeConnectivity::FakeConnectivity(bool connected, QObject* parent)
    : Connectivity(parent)
    , m_connected(connected) {}

void FakeConnectivity::setConnected(bool connected) {
    m_connected = connected;
    report(connected);
}

} // namespace vyn
