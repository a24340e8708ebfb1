#pragma once

namespace vyn {

/// Registers the data-source classes (GET, POST, PUT, DELETE, HTTP, LOG, STASH, DATA, the streams SOCKET,
/// MQTT and SSE, the device sources GPS, BEACON, NFC and ZEBRA, and the detectors BARCODE, OCR and the face
/// detector) with the element factory.
void registerDataSourceElements();

} // namespace vyn
