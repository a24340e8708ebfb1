#pragma once

#include "http/network_library.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// Whether the program can reach a network: a one-time check, and a report on every change.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Connectivity>()>;

    explicit Connectivity(QObject* parent = nullptr);

    /// The status now. Can say there is no connection; never fails.
    virtual bool isConnected() const = 0;

    /// Starts following the platform's own reports, for a monitor that loads a backend for them. Loading
    /// one maps several libraries, so the program asks for it once its first frame is shown; until then
    /// the status is what the monitor knows without it. Later calls change nothing.
    virtual void follow() {}

    /// Makes the monitor the program uses: the platform's own, unless a test installed a factory.
    static std::unique_ptr<Connectivity> create();
    /// Installs `factory` for `create` (empty restores the platform's monitor).
    static void setFactory(Factory factory);

signals:
    /// The first report comes on the event loop's next turn after the monitor is made, so a listener
    /// connected right after `create` hears the current status; then one report per change.
    void connectedChanged(bool connected);

protected:
    /// Emits `connected` when it is the first report or differs from the last one.
    void report(bool connected);

private:
    std::optional<bool> m_reported;
};

/// The platform's monitor, over the network-information backend when one loads (from `follow` on, with
/// the network library). A status the backend does not know counts as connected, as does every status
/// before `follow`: requests then report their own failures.
class NetworkConnectivity final : public Connectivity {
    Q_OBJECT
public:
    /// What the status needs to know of one network interface.
    using Interface = NetInterfaceState;

    explicit NetworkConnectivity(QObject* parent = nullptr);

    bool isConnected() const override;
    void follow() override;
    bool isFollowing() const { return m_following; }

    /// The status that the backend's `reachability` and the machine's `interfaces` mean.
    static bool decide(Reachability reachability, const QList<Interface>& interfaces);
    static QList<Interface> interfaces();

private:
    bool m_following = false;
};

/// A monitor a test drives with `setConnected`.
class FakeConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(bool connected = true, QObject* parent = nullptr);

    bool isConnected() const override { return m_connected; }
    /// Changes the status and reports it when it changed.
    void setConnected(bool connected);

private:
    bool m_connected;
};

} // namespace vyn
