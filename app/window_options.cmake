# The window programs' options: plain C++ on CLI11, parsed before Qt starts,
# so they are built and tested even where the window is not.
add_library(sotra_window_options STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demo/demo_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/demo_options.h
  ${CMAKE_CURRENT_LIST_DIR}/monitor/monitor_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor/monitor_options.h)
target_include_directories(sotra_window_options PUBLIC ${CMAKE_CURRENT_LIST_DIR}/demo ${CMAKE_CURRENT_LIST_DIR}/monitor)
target_link_libraries(sotra_window_options PUBLIC sotra_entry)
sotra_warnings(sotra_window_options)
sotra_precompiled_headers(sotra_window_options cli)
