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

# Whether the MQTT side is in, as a header rather than a definition, so the
# precompiled headers stay the same for every target that includes it.
if(SOTRA_BUILD_EXPORTER_MQTT)
  set(sotra_exporter_mqtt 1)
else()
  set(sotra_exporter_mqtt 0)
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/exporter-build/exporter_build.h
     CONTENT "#pragma once\n// Written by app/exporter.cmake: 1 when the MQTT side is built in.\n#define SOTRA_EXPORTER_MQTT ${sotra_exporter_mqtt}\n")

add_library(sotra_exporter STATIC exporter/exporter_options.cpp)
target_include_directories(sotra_exporter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/exporter
                           ${CMAKE_CURRENT_BINARY_DIR}/exporter-build)
target_link_libraries(sotra_exporter PUBLIC sotra_exporter_prometheus sotra_fleet_session PRIVATE sotra_entry)
if(SOTRA_BUILD_EXPORTER_MQTT)
  target_link_libraries(sotra_exporter PUBLIC sotra_exporter_mqtt)
endif()
sotra_warnings(sotra_exporter)
sotra_precompiled_headers(sotra_exporter cli REUSE_FROM sotra_window_options)

add_executable(sotra-exporter exporter_main.cpp)
target_compile_definitions(sotra-exporter PRIVATE SOTRA_VERSION="${PROJECT_VERSION}")
target_link_libraries(sotra-exporter PRIVATE sotra_exporter sotra_entry sotra_hid_${SOTRA_HID_PLATFORM})
sotra_warnings(sotra-exporter)
