#pragma once

#include "datasources/datasource/device_reader.h"
#include "datasources/zebra/barcode.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vyn {

class IEventChannel;
class IMethodChannel;
class StreamSubscription;

/// Hears every wedge scan.
class IZebraListener {
public:
    virtual ~IZebraListener() = default;
    virtual void onZebraData(const BarcodePayload& barcodes) = 0;
};

/// The program's one barcode-wedge reader, created (channels opened, profile requested) on first use.
/// A host-side component on the device relays the commands of the command channel to the wedge service
/// and its scans back over the scan channel; the reader hands every scan to each listener.
class ZebraReader final : public DeviceReader<ZebraReader, IZebraListener> {
public:
    static const QString kCommandChannel;
    static const QString kScanChannel;
    /// The longest scan event read; longer ones are dropped.
    static constexpr qsizetype kMaxEventLength = 64 * 1024;

    void registerListener(IZebraListener* listener);
    void removeListener(IZebraListener* listener);

    /// Sends `command` with `parameter` to the wedge service; a failure is logged and nothing else.
    QCoro::Task<> sendCommand(QString command, QString parameter);
    /// One event of the scan channel: a JSON object with "barcode" and "format".
    void onScan(const QString& event);
    /// The barcode an event announces; none for an event that is not a JSON object or is empty.
    static std::optional<Barcode> parseScan(const QString& event);

    ZebraReader();
    ~ZebraReader();

private:
    friend class DeviceReader<ZebraReader, IZebraListener>;
    /// Opens the channels, listens to the scans and asks for the scan profile.
    void created();
    /// Closes the channels.
    void released();

    std::unique_ptr<IMethodChannel> m_commands;
    std::unique_ptr<IEventChannel> m_scans;
    std::unique_ptr<StreamSubscription> m_subscription;
};

} // namespace vyn
