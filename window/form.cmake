# The monitor window: the form, its poll cycle, the history window, the
# application object and the glue between the HID layer and Qt's event loop.
add_library(sotra_window STATIC
  alarm_notifier.h
  alarm_texts.cpp
  alarm_texts.h
  alarm_watcher.cpp
  alarm_watcher.h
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
  platform_start.cpp
  platform_start.h
  qt_hid_event_loop.cpp
  qt_hid_event_loop.h
  qt_translations.cpp
  qt_translations.h
  run_main_form.cpp
  run_main_form.h
  screen_fit.cpp
  screen_fit.h
  login_start.h
  sensor_preferences.cpp
  sensor_preferences.h
  sensor_settings_dialog.cpp
  sensor_settings_dialog.h
  tray_icon.cpp
  tray_icon.h
  tray_icon_image.cpp
  tray_icon_image.h
  wheel_needs_focus.cpp
  wheel_needs_focus.h
  resources.qrc)
set_target_properties(sotra_window PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sotra_window PUBLIC sotra_widgets sotra_monitoring sotra_alarms sotra_formats sotra_readings sotra_link Qt6::Widgets)
# The window reads and writes kept history, alarms too, through the store.
target_link_libraries(sotra_window PUBLIC sotra_store)
# Alarms reach the desktop: over D-Bus on Linux, by the tray's balloon on
# Windows.
if(WIN32)
  target_sources(sotra_window PRIVATE alarm_notifier_tray.cpp login_start_windows.cpp)
else()
  find_package(Qt6 REQUIRED COMPONENTS DBus)
  target_sources(sotra_window PRIVATE alarm_notifier_dbus.cpp login_start_xdg.cpp)
  target_link_libraries(sotra_window PUBLIC Qt6::DBus)
endif()
if(SOTRA_BUILD_HISTORY_CHART)
  target_sources(sotra_window PRIVATE
    history_alarm_list.cpp
    history_alarm_list.h
    history_alarm_markers.cpp
    history_alarm_markers.h
    history_area_painter.cpp
    history_area_painter.h
    history_band_painter.cpp
    history_band_painter.h
    history_chart.cpp
    history_chart.h
    history_colours.h
    history_duty_chart.cpp
    history_duty_chart.h
    history_hover.cpp
    history_hover.h
    history_joined.cpp
    history_joined.h
    history_legend.cpp
    history_legend.h
    history_level_csv.cpp
    history_level_csv.h
    history_level_summary.cpp
    history_level_summary.h
    history_level_view.cpp
    history_level_view.h
    history_minutes.cpp
    history_minutes.h
    history_minutes_csv.cpp
    history_minutes_csv.h
    history_plot_x.h
    history_save.cpp
    history_save.h
    history_save_dialog.cpp
    history_save_dialog.h
    history_replay_bands.cpp
    history_replay_bands.h
    history_replay_feed.cpp
    history_replay_feed.h
    history_threshold_panel.cpp
    history_threshold_panel.h
    history_settings_markers.cpp
    history_settings_markers.h
    history_thresholds.h
    history_window.cpp
    history_window.h
    history_worker.cpp
    history_worker.h)
  target_compile_definitions(sotra_window PUBLIC SOTRA_HISTORY_CHART=1)
  target_link_libraries(sotra_window PUBLIC Qt6::Charts)
endif()
# The settings file and the LEVEL output's next switch.
target_sources(sotra_window PRIVATE
  file_folder.cpp
  file_folder.h
  level_switch_text.cpp
  level_switch_text.h
  main_form_level.cpp
  settings_file_actions.cpp
  settings_file_actions.h
  settings_file_dialog.cpp
  settings_file_dialog.h
  text_rows.cpp
  text_rows.h)
sotra_warnings(sotra_window)
sotra_precompiled_headers(sotra_window qt_window)
# main_form.h derives from the generated Ui::MainForm, so its users need the
# folder that AUTOUIC writes ui_main_form.h to.
get_property(sotra_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(sotra_multi_config)
  target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/sotra_window_autogen/include_$<CONFIG>)
else()
  target_include_directories(sotra_window PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/sotra_window_autogen/include)
endif()
