# sotra-probe: what HID devices and sensors this computer sees, from the
# command line. The logic is a library so that tests can run it against a
# made-up backend; the program adds the platform's real backend. --watch's
# printer and output (watch_*) are the probe's too: they print the fleet
# session's readings.
add_library(sotra_probe STATIC
  probe/probe_options.cpp
  probe/probe_run.cpp
  probe/status_report_text.cpp
  probe/watch_output.cpp
  probe/watch_printer.cpp)
target_include_directories(sotra_probe PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/probe)
target_link_libraries(sotra_probe PUBLIC sotra_fleet_session sotra_formats sotra_link sotra_hid sotra_sensor
                      PRIVATE sotra_entry)
sotra_warnings(sotra_probe)
# The fleet session brings the platform backend's definitions (NOMINMAX on
# Windows), which a header precompiled without them is refused for.
if(WIN32)
  sotra_precompiled_headers(sotra_probe cli)
else()
  sotra_precompiled_headers(sotra_probe cli REUSE_FROM sotra_window_options)
endif()

add_executable(sotra-probe probe_main.cpp)
target_link_libraries(sotra-probe PRIVATE sotra_probe sotra_entry sotra_hid_${SOTRA_HID_PLATFORM})
sotra_warnings(sotra-probe)
