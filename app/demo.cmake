# sotra-monitor-demo: the same window, link and worker on a simulated sensor.
add_executable(sotra-monitor-demo
  ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/bench_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/bench_report.h
  ${CMAKE_CURRENT_LIST_DIR}/demo/flaky_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/flaky_connection.h
  ${CMAKE_CURRENT_LIST_DIR}/demo/history_fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/history_fill.h
  ${CMAKE_CURRENT_LIST_DIR}/demo/reading_drift.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/reading_drift.h)
set_target_properties(sotra-monitor-demo PROPERTIES AUTOMOC ON)
target_include_directories(sotra-monitor-demo PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sotra-monitor-demo PRIVATE sotra_window_program sotra_window_options sotra_sim)
sotra_warnings(sotra-monitor-demo)
# Its own: on Windows a window program's Qt entry point changes the flags.
sotra_precompiled_headers(sotra-monitor-demo qt_window)
sotra_windows_app(sotra-monitor-demo)
sotra_history_module(sotra-monitor-demo)
