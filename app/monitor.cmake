# sotra-monitor: the monitor window on this platform's real HID backend.
add_executable(sotra-monitor ${CMAKE_CURRENT_LIST_DIR}/monitor_main.cpp)
target_link_libraries(sotra-monitor PRIVATE sotra_window_program sotra_window_options sotra_hid_${SOTRA_HID_PLATFORM})
sotra_warnings(sotra-monitor)
sotra_windows_app(sotra-monitor)
sotra_history_module(sotra-monitor)
