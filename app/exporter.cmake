# sotra-exporter: the sensors' readings for Prometheus over HTTP, served by a
# small loop of its own (exporter/metrics_server.cpp: epoll, one thread, no
# Qt in a daemon). Built where libmosquitto and OpenSSL are at hand: on Debian
# (libmosquitto-dev, libssl-dev), not in the MinGW cross-build.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT WIN32)
  # MQTT publishing (Home Assistant): libmosquitto, the broker project's own
  # client, with its reconnects, TLS and last will.
  pkg_check_modules(MOSQUITTO QUIET IMPORTED_TARGET libmosquitto)
  # libmosquitto's own TLS library, to read --mqtt.ca-file at start.
  find_package(OpenSSL QUIET COMPONENTS Crypto)
endif()
if(MOSQUITTO_FOUND AND OPENSSL_FOUND)
  set(SOTRA_BUILD_EXPORTER ON CACHE INTERNAL "")
  add_library(sotra_exporter STATIC
    exporter/exporter_options.cpp
    exporter/http_request.cpp
    exporter/metrics_server.cpp
    exporter/metrics_text.cpp
    exporter/mqtt_ca_file.cpp
    exporter/mqtt_errors.cpp
    exporter/mqtt_messages.cpp
    exporter/mqtt_options.cpp
    exporter/mqtt_publisher.cpp)
  target_include_directories(sotra_exporter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/exporter)
  target_link_libraries(sotra_exporter PUBLIC sotra_fleet_session PkgConfig::MOSQUITTO
                        PRIVATE sotra_entry OpenSSL::Crypto)
  sotra_warnings(sotra_exporter)
  sotra_precompiled_headers(sotra_exporter cli REUSE_FROM sotra_window_options)

  add_executable(sotra-exporter exporter_main.cpp)
  target_compile_definitions(sotra-exporter PRIVATE SOTRA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(sotra-exporter PRIVATE sotra_exporter sotra_entry sotra_hid_${SOTRA_HID_PLATFORM})
  sotra_warnings(sotra-exporter)
else()
  set(SOTRA_BUILD_EXPORTER OFF CACHE INTERNAL "")
  message(STATUS "libmosquitto or OpenSSL not found: sotra-exporter is not built")
endif()
