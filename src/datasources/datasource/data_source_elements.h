#pragma once

namespace vyn {

/// Registers the data-source classes (GET, POST, PUT, DELETE, HTTP, LOG, STASH, DATA, SOCKET, MQTT, SSE)
/// with the element factory.
void registerDataSourceElements();

} // namespace vyn
