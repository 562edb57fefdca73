# sotra-monitor-demo: the same window, link and worker on a simulated sensor.
if(SOTRA_BUILD_GUI AND TARGET sotra_window AND TARGET sotra_hid_sim)
  add_executable(sotra-monitor-demo
    ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/bench_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/bench_report.h
    ${CMAKE_CURRENT_LIST_DIR}/demo/flaky_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/flaky_connection.h
    ${CMAKE_CURRENT_LIST_DIR}/demo/reading_drift.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/reading_drift.h)
  set_target_properties(sotra-monitor-demo PROPERTIES AUTOMOC ON)
  target_include_directories(sotra-monitor-demo PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(sotra-monitor-demo PRIVATE sotra_window sotra_hid_sim)
  sotra_warnings(sotra-monitor-demo)
  if(WIN32)
    if(NOT COMMAND sotra_windows_app AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/windows/windows-app.cmake)
      include(${CMAKE_CURRENT_LIST_DIR}/windows/windows-app.cmake)
    endif()
    if(COMMAND sotra_windows_app)
      sotra_windows_app(sotra-monitor-demo)
    endif()
  endif()
endif()
