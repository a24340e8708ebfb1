#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QGeoPositionInfoSource;

namespace vyn {

class IBarcodeReader;
class IBleScanner;
class ICameraComponent;
class IPositionService;
class ISoundPlayer;
class MediaVideoPlayer;
struct MqttClientCalls;

/// What the device library gives the program once it is loaded: the services over the system's media,
/// Bluetooth and positioning back ends, the barcode reader and the MQTT client. The library links nothing
/// of the program: what it reports goes through the log sink the program hands it.
class IDeviceLibrary {
public:
    virtual ~IDeviceLibrary() = default;

    /// Where the library's messages go; `error` is false for a debugging line.
    using LogSink = std::function<void(const QString& message, const QString& caller, bool error)>;
    virtual void setLog(LogSink log) = 0;

    /// A backend position source the caller then owns; null when there is none.
    using SourceFactory = std::function<QGeoPositionInfoSource*()>;
    /// The position service; each reading and each stream gets its own source from `factory` (the
    /// system's default source when empty).
    virtual std::unique_ptr<IPositionService> createPositionService(SourceFactory factory) = 0;
    virtual std::unique_ptr<IBleScanner> createBleScanner() = 0;
    virtual std::unique_ptr<ISoundPlayer> createSoundPlayer() = 0;
    /// The cameras; each picture is saved at the path `newPicturePath` gives.
    virtual std::unique_ptr<ICameraComponent>
    createCameraComponent(std::function<QString()> newPicturePath) = 0;
    /// A player of the video at `url`, not yet opened.
    virtual std::unique_ptr<MediaVideoPlayer> createVideoPlayer(const QUrl& url) = 0;
    /// The reader of barcodes in pictures; it may be used from any thread.
    virtual const IBarcodeReader& barcodeReader() = 0;
    /// The calls of the MQTT client library.
    virtual const MqttClientCalls& mqttClient() = 0;
};

/// The device library, kept beside the program and loaded the first time a sound plays, a video or a
/// camera shows, a position or Bluetooth source starts, a picture is scanned for barcodes or an MQTT
/// source is made: a program that uses none of them never maps the media, Bluetooth, positioning,
/// barcode and MQTT libraries.
class DeviceLibrary {
public:
    /// The library, loaded on the first call; null (and a log line, once) when it cannot be loaded.
    static IDeviceLibrary* get();
    /// Whether the library is loaded.
    static bool isLoaded();
    /// Where the library is looked for: the program's folder, then the one above it (test programs).
    static QStringList candidates();

    /// Services that load the library when first asked something. Without the library the position
    /// service is disabled, the scanner finds no adapter and sounds do not start.
    static std::unique_ptr<IPositionService> deferredPositionService();
    static std::unique_ptr<IBleScanner> deferredBleScanner();
    static std::unique_ptr<ISoundPlayer> deferredSoundPlayer();
};

} // namespace vyn

#define VYN_DEVICE_LIBRARY_IID "vyn.DeviceLibrary/2"
Q_DECLARE_INTERFACE(vyn::IDeviceLibrary, VYN_DEVICE_LIBRARY_IID)
