# The device link: record, queues, thread manager, link object, transfer loop.
add_library(sotra_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/link_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/microsecond_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_signal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usb_link.cpp)
target_include_directories(sotra_link PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sotra_link PUBLIC sotra_base sotra_hid)
sotra_warnings(sotra_link)
