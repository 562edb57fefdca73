# What the reading programs share (sotra-probe --watch, sotra-exporter): the
# sensor fleet run in real time on the platform's or simulated sensors, and
# --watch's printer of its readings.
add_library(sotra_fleet_session STATIC
  readings/fleet_session.cpp
  readings/watch_output.cpp
  readings/watch_printer.cpp)
target_include_directories(sotra_fleet_session PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/readings)
target_link_libraries(sotra_fleet_session PUBLIC sotra_formats sotra_readings sotra_link sotra_sim sotra_hid_${SOTRA_HID_PLATFORM}
                      sotra_hid)
sotra_warnings(sotra_fleet_session)
