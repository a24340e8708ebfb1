#pragma once

// The parts of the device library (the media, Bluetooth and positioning back ends, the barcode reader and
// the MQTT client), which the program loads on their first use: see platform/device_library.h.

#include "platform/device_library.h"

namespace vyn::devices {

/// Hands `message` to the program's log.
void log(const QString& message, const QString& caller, bool error);

std::unique_ptr<ISoundPlayer> makeSoundPlayer();
std::unique_ptr<ICameraComponent> makeCameraComponent(std::function<QString()> newPicturePath);
std::unique_ptr<MediaVideoPlayer> makeVideoPlayer(const QUrl& url);
const IBarcodeReader& barcodeReader();
const MqttClientCalls& mqttClientCalls();

} // namespace vyn::devices
