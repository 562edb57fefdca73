# Our own Qt widgets, which the monitor window's form promotes: the
# seven-segment display, the LED, the spin edit and the check box that
# reports mouse releases.
add_library(sotra_widgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/segment_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_display.h
  ${CMAKE_CURRENT_LIST_DIR}/status_led.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_led.h
  ${CMAKE_CURRENT_LIST_DIR}/spin_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spin_edit.h
  ${CMAKE_CURRENT_LIST_DIR}/mouse_up_check_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_up_check_box.h)
set_target_properties(sotra_widgets PROPERTIES AUTOMOC ON)
target_include_directories(sotra_widgets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sotra_widgets PUBLIC Qt6::Widgets)
sotra_warnings(sotra_widgets)
sotra_precompiled_headers(sotra_widgets qt)
