# What the reading programs share (sotra-probe --watch, sotra-exporter): the
# sensor fleet run in real time on the platform's or simulated sensors, and
# the line formats of --watch.
add_library(sotra_readings STATIC
  readings/fleet_session.cpp
  readings/reading_format.cpp
  readings/watch_printer.cpp)
target_include_directories(sotra_readings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/readings)
target_link_libraries(sotra_readings PUBLIC sotra_link sotra_sim sotra_hid_${SOTRA_HID_PLATFORM} sotra_hid)
sotra_warnings(sotra_readings)
