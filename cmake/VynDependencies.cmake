# Every third-party package the layers link. All come from Debian's packages (scripts/install-deps).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Svg WebSockets Multimedia
    Positioning Bluetooth Test)
# Only the program and the web-engine smoke test link these two.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineWidgets WebChannel)
find_package(QCoro6 REQUIRED COMPONENTS Core)
qcoro_enable_coroutines()
find_package(pugixml REQUIRED)
find_package(simdjson REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Boost REQUIRED)
find_package(Threads REQUIRED)
find_package(eclipse-paho-mqtt-c REQUIRED)
find_package(ZXing REQUIRED)
