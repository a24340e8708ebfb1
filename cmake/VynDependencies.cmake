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
# SQLite and pugixml go into the program itself where the system ships their static libraries: as
# shared libraries they cost the loader some 1,700 symbol bindings and two more mappings at every start,
# and nothing else in the program's process uses them (the libraries it loads later link none of ours).
add_library(vyn_sqlite3 INTERFACE IMPORTED)
find_library(VYN_SQLITE3_STATIC NAMES libsqlite3.a)
if(VYN_SQLITE3_STATIC)
    target_include_directories(vyn_sqlite3 INTERFACE ${SQLite3_INCLUDE_DIRS})
    target_link_libraries(vyn_sqlite3 INTERFACE ${VYN_SQLITE3_STATIC} m)
else()
    target_link_libraries(vyn_sqlite3 INTERFACE SQLite::SQLite3)
endif()
add_library(vyn_pugixml INTERFACE IMPORTED)
if(TARGET pugixml::static)
    target_link_libraries(vyn_pugixml INTERFACE pugixml::static)
else()
    target_link_libraries(vyn_pugixml INTERFACE pugixml::pugixml)
endif()
find_package(Boost REQUIRED)
find_package(Threads REQUIRED)
find_package(eclipse-paho-mqtt-c REQUIRED)
find_package(ZXing REQUIRED)
