#pragma once

#include <MQTTAsync.h>

namespace vyn {

/// The calls of the MQTT client library the program makes. The library is linked by the device library
/// (platform/device_library.h), loaded when the first MQTT source is made, so that a program without one
/// never maps the client library and its TLS library; the program reaches the calls through this table.
struct MqttClientCalls {
    decltype(&MQTTAsync_create) create = nullptr;
    decltype(&MQTTAsync_setCallbacks) setCallbacks = nullptr;
    decltype(&MQTTAsync_connect) connect = nullptr;
    decltype(&MQTTAsync_isConnected) isConnected = nullptr;
    decltype(&MQTTAsync_subscribe) subscribe = nullptr;
    decltype(&MQTTAsync_unsubscribe) unsubscribe = nullptr;
    decltype(&MQTTAsync_send) send = nullptr;
    decltype(&MQTTAsync_disconnect) disconnect = nullptr;
    decltype(&MQTTAsync_destroy) destroy = nullptr;
    decltype(&MQTTAsync_freeMessage) freeMessage = nullptr;
    decltype(&MQTTAsync_free) free = nullptr;
};

} // namespace vyn
