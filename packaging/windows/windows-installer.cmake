# The installer: CPack's NSIS generator makes
# sotra-monitor-<version>-win64-setup.exe from the same files as the zip.
#
# Per machine, into Program Files, with Start-menu entries for every user:
# the programs then sit in a folder users cannot write to, so nothing can
# put a DLL beside them that they would load; one install serves every
# account of a PC the sensor is plugged into; and it is the install CPack's
# own NSIS script makes (it asks for administrator rights). Those who may
# not install take the zip, which needs none.
#
# The uninstaller removes what was installed, its Start-menu entries and
# its entry in Windows' list of programs. The readings and settings the
# programs keep live in the user's own data folders and stay.
#
# Included by windows-packages.cmake before CPack.

# A 64-bit installer (Debian's NSIS has the amd64 stubs and plugins): it
# runs where the 64-bit programs do, Wine's wine64 included, and writes to
# the registry's and Program Files' 64-bit views.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

set(CPACK_PACKAGE_INSTALL_DIRECTORY "Sotra Monitor")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Sotra Monitor")
# The installer's title and its Start-menu folder.
set(CPACK_NSIS_PACKAGE_NAME "Sotra Monitor")
set(CPACK_NSIS_DISPLAY_NAME "Sotra Monitor")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_URL_INFO_ABOUT "https://morvena.ru")
set(CPACK_NSIS_CONTACT "sotra-monitor@morvena.ru")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/sotra-monitor.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/packaging/icons/sotra-monitor.ico")
# The icon Windows' list of programs shows: the monitor's own.
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\sotra-monitor.exe")
# A second install over a first replaces it rather than leaving two entries.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The GPL asks for no consent, so no licence page to click through; the
# texts are installed beside the programs (COPYING.txt, licenses\).

# Start-menu entries: executable name (in bin\), then its label. CPack's
# script is not Unicode, so the labels keep to ASCII.
set(CPACK_PACKAGE_EXECUTABLES
    sotra-monitor "Sotra Monitor"
    sotra-monitor-demo "Sotra Monitor (demo)")

# Only the installer's name differs from the zip's: CPack reads this file
# once per generator.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-per-generator.cmake.in
               ${CMAKE_BINARY_DIR}/cpack-per-generator.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-per-generator.cmake)
