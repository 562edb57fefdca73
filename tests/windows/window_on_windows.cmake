# The window as Windows shows it, run under Wine on an X display (the tests
# labelled wine-display need DISPLAY; scripts/test-windows.sh starts Xvfb):
#
# - window_on_windows: client area, font and plug/unplug through the Windows
#   messages on the windows platform plugin (a Qt Test);
# - windows.demo_screenshot: the demo on the windows platform plugin, its
#   screenshot compared pixel by pixel with the Linux demo's;
# - windows.packages: one cpack run makes the zip and the installer;
# - windows.zip_in_fresh_prefix: the zip unpacked into a new Wine prefix,
#   the demo started from it;
# - windows.installer_in_fresh_prefix: the installer run silently in a new
#   Wine prefix, the installed programs started, the uninstaller run;
# - windows.qt_tarball_checked: a missing or damaged Qt tarball or Qt Charts
#   add-on, or a damaged SQLite tarball, stops the configure (needs no display).
#
# The Linux demo is the host build's (the default preset's); set
# SOTRA_LINUX_DEMO to use another.

add_executable(window_on_windows_test window_on_windows_test.cpp)
set_target_properties(window_on_windows_test PROPERTIES AUTOMOC ON)
target_link_libraries(window_on_windows_test PRIVATE sotra_window_test_rig sotra_hid_windows)
sotra_warnings(window_on_windows_test)
add_test(NAME windows.window_on_windows COMMAND window_on_windows_test)
# The tests that show windows on the display take turns: they find the form
# by its title.
set_tests_properties(windows.window_on_windows PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=windows"
  LABELS "gui;wine-display" RESOURCE_LOCK x_display)

set(SOTRA_LINUX_DEMO "${PROJECT_SOURCE_DIR}/build/default/app/sotra-monitor-demo" CACHE FILEPATH
    "The Linux demo whose screenshot the Windows demo's is compared with")
string(JOIN " " sotra_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME windows.demo_screenshot
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/demo-screenshot.sh
          $<TARGET_FILE:sotra-monitor-demo> ${SOTRA_LINUX_DEMO} ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(windows.demo_screenshot PROPERTIES
  ENVIRONMENT "SOTRA_WINE_RUN=${sotra_emulator}"
  LABELS "gui;wine-display" RESOURCE_LOCK x_display)

# One cpack run makes both packages, which the zip and installer tests take.
set(sotra_packages_dir ${CMAKE_CURRENT_BINARY_DIR}/packages)
add_test(NAME windows.packages
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cpack-packages.sh ${CMAKE_BINARY_DIR} ${sotra_packages_dir} ${PROJECT_VERSION})
set_tests_properties(windows.packages PROPERTIES
  LABELS packaging FIXTURES_SETUP windows_packages)

add_test(NAME windows.zip_in_fresh_prefix
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/zip-in-fresh-prefix.sh ${sotra_packages_dir} ${CMAKE_CURRENT_BINARY_DIR}/zip-check)
set_tests_properties(windows.zip_in_fresh_prefix PROPERTIES
  ENVIRONMENT "SOTRA_WINE=${SOTRA_WINE}" FIXTURES_REQUIRED windows_packages
  LABELS "gui;wine-display;packaging" RESOURCE_LOCK x_display)

add_test(NAME windows.installer_in_fresh_prefix
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installer-in-fresh-prefix.sh ${sotra_packages_dir}
          ${CMAKE_CURRENT_BINARY_DIR}/installer-check)
set_tests_properties(windows.installer_in_fresh_prefix PROPERTIES
  ENVIRONMENT "SOTRA_WINE=${SOTRA_WINE}" FIXTURES_REQUIRED windows_packages
  LABELS "gui;wine-display;packaging" RESOURCE_LOCK x_display)

# No silent fallback to a window-less build.
add_test(NAME windows.qt_tarball_checked
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/qt-tarball-check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/qt-tarball-check)
set_tests_properties(windows.qt_tarball_checked PROPERTIES LABELS packaging)
