#include "platform/connectivity.h"


#include <algorithm>

namespace vyn {

namespace {

Connectivity::Factory& installedFactory() {
    static Connectivity::Factory factory;
    return factory;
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
    // Before `follow` the network library is not asked: loading it maps several libraries.
    const INetworkLibrary* network = m_following ? NetworkLibrary::get() : nullptr;
    const Reachability reachability = network ? network->reachability() : Reachability::Unknown;
    // The interfaces weigh only against a report of no connection; listing them asks the kernel.
    if (reachability != Reachability::Disconnected)
        return decide(reachability, {});
    return decide(reachability, interfaces());
}

void NetworkConnectivity::follow() {
    if (m_following)
        return;
    m_following = true;
    if (INetworkLibrary* network = NetworkLibrary::get())
        network->followReachability(this, [this] { report(isConnected()); });
    report(isConnected());
}

bool NetworkConnectivity::decide(Reachability reachability, const QList<Interface>& interfaces) {
    if (reachability != Reachability::Disconnected)
        return true;
    // The backends call a machine whose only network is loopback disconnected, yet the servers on it
    // are reachable. Disconnected is believed only where some other interface is up (an unplugged
    // cable, a Wi-Fi without a network).
    return std::none_of(interfaces.begin(), interfaces.end(),
                        [](const Interface& i) { return !i.loopback && i.up; });
}

QList<NetworkConnectivity::Interface> NetworkConnectivity::interfaces() {
    const INetworkLibrary* network = NetworkLibrary::get();
    return network ? network->interfaces() : QList<Interface>();
}

FakeConnectivity::FakeConnectivity(bool connected, QObject* parent)
    : Connectivity(parent)
    , m_connected(connected) {}

void FakeConnectivity::setConnected(bool connected) {
    m_connected = connected;
    report(connected);
}

} // namespace vyn
