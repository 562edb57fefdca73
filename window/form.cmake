# The monitor window: the form, its poll cycle, the history window, the
# application object and the glue between the HID layer and Qt's event loop.
add_library(sotra_window STATIC
  application.cpp
  application.h
  history_status_text.cpp
  history_status_text.h
  log_routing.cpp
  log_routing.h
  main_form.cpp
  main_form.h
  main_form.ui
  main_form_poll.cpp
  qt_hid_event_loop.cpp
  qt_hid_event_loop.h
  qt_translations.cpp
  qt_translations.h
  run_main_form.cpp
  run_main_form.h
  resources.qrc)
set_target_properties(sotra_window PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sotra_window PUBLIC sotra_widgets sotra_readings sotra_link Qt6::Widgets)
# The window reads and writes kept history only through the store's interface.
if(TARGET sotra_store)
  target_link_libraries(sotra_window PUBLIC sotra_store)
else()
  target_include_directories(sotra_window PUBLIC ${PROJECT_SOURCE_DIR}/store)
endif()
if(SOTRA_BUILD_HISTORY_CHART)
  target_sources(sotra_window PRIVATE
    history_band_painter.cpp
    history_band_painter.h
    history_chart.cpp
    history_chart.h
    history_colours.h
    history_hover.cpp
    history_hover.h
    history_joined.cpp
    history_joined.h
    history_minutes.cpp
    history_minutes.h
    history_minutes_csv.cpp
    history_minutes_csv.h
    history_save.cpp
    history_save.h
    history_save_dialog.cpp
    history_save_dialog.h
    history_thresholds.h
    history_window.cpp
    history_window.h)
  target_compile_definitions(sotra_window PUBLIC SOTRA_HISTORY_CHART=1)
  target_link_libraries(sotra_window PUBLIC Qt6::Charts)
endif()
sotra_warnings(sotra_window)
# main_form.h derives from the generated Ui::MainForm, so its users need the
# folder that AUTOUIC writes ui_main_form.h to.
get_property(sotra_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(sotra_multi_config)
  target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/sotra_window_autogen/include_$<CONFIG>)
else()
  target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/sotra_window_autogen/include)
endif()
