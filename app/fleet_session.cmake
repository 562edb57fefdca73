# The fleet session both reading programs run on (sotra-probe --watch,
# sotra-exporter): the sensor fleet in real time on the platform's or
# simulated sensors.
add_library(sotra_fleet_session STATIC fleet/fleet_session.cpp)
target_include_directories(sotra_fleet_session PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/fleet)
# The platform's backend only inside: its definitions (Windows' NOMINMAX) are
# not its users', whose precompiled headers are made without them.
target_link_libraries(sotra_fleet_session PUBLIC sotra_link sotra_sim sotra_hid PRIVATE sotra_hid_${SOTRA_HID_PLATFORM})
sotra_warnings(sotra_fleet_session)
