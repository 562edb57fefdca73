# sotra-exporter: the sensors' readings for Prometheus over HTTP and, where
# libmosquitto is at hand, over MQTT for Home Assistant. Two sides, each a
# library in its own folder, built where what it needs is found: the
# Prometheus side (exporter/prometheus: a small epoll loop of its own, one
# thread, no Qt in a daemon) wherever the exporter is built (not Windows),
# the MQTT side (exporter/mqtt) where libmosquitto and OpenSSL are too. The
# exporter's own library joins their options; its main runs them.
if(WIN32)
  set(SOTRA_BUILD_EXPORTER OFF CACHE INTERNAL "")
  set(SOTRA_BUILD_EXPORTER_MQTT OFF CACHE INTERNAL "")
  message(STATUS "sotra-exporter is not built on Windows")
  return()
endif()
set(SOTRA_BUILD_EXPORTER ON CACHE INTERNAL "")

add_subdirectory(exporter/prometheus)
option(SOTRA_EXPORTER_MQTT "sotra-exporter publishes over MQTT where libmosquitto and OpenSSL are found" ON)
set(SOTRA_BUILD_EXPORTER_MQTT OFF CACHE INTERNAL "")
if(SOTRA_EXPORTER_MQTT)
  add_subdirectory(exporter/mqtt) # sets SOTRA_BUILD_EXPORTER_MQTT where it is built
else()
  message(STATUS "SOTRA_EXPORTER_MQTT is OFF: sotra-exporter serves Prometheus alone")
endif()

add_library(sotra_exporter STATIC exporter/exporter_options.cpp)
target_include_directories(sotra_exporter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/exporter)
# Whether the MQTT side is in: the joined options and the main ask it.
target_compile_definitions(sotra_exporter PUBLIC SOTRA_EXPORTER_MQTT=$<BOOL:${SOTRA_BUILD_EXPORTER_MQTT}>)
target_link_libraries(sotra_exporter PUBLIC sotra_exporter_prometheus sotra_fleet_session PRIVATE sotra_entry)
if(SOTRA_BUILD_EXPORTER_MQTT)
  target_link_libraries(sotra_exporter PUBLIC sotra_exporter_mqtt)
endif()
sotra_warnings(sotra_exporter)
sotra_precompiled_headers(sotra_exporter cli REUSE_FROM sotra_window_options)

add_executable(sotra-exporter exporter_main.cpp)
target_compile_definitions(sotra-exporter PRIVATE SOTRA_VERSION="${PROJECT_VERSION}")
target_link_libraries(sotra-exporter PRIVATE sotra_exporter sotra_monitoring sotra_entry sotra_hid_${SOTRA_HID_PLATFORM})
sotra_warnings(sotra-exporter)
