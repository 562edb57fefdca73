# The Debian package: `cpack -G DEB` in the build directory makes
# sotra-monitor_<version>_<arch>.deb with everything installed under /usr.

set(CPACK_PACKAGE_NAME sotra-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR morvena)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# dpkg shows the long description as written: keep its lines short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Sotra Monitor shows the air temperature and the relative humidity measured"
  "by the Sotra Sens USB sensor and the state of its LEVEL output, and changes"
  "the settings the sensor keeps. It follows the sensor being plugged in and"
  "pulled out."
  ""
  "The package includes a udev rule that gives the logged-in user access to"
  "the sensor.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://morvena.ru)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# The Debian revision and the maintainer are set beside the changelog
# (CMakeLists.txt), which names both.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SOTRA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SOTRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Libraries come from what the programs really link (dpkg-shlibdeps); the fonts
# are loaded at run time, so no tool can find them.
find_program(SOTRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(SOTRA_DPKG_SHLIBDEPS)
if(SOTRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6charts6, libhidapi-hidraw0, libudev1, libmosquitto1, libssl3, libsqlite3-0, fonts-liberation")
endif()

# Qt's own texts (standard buttons, context menus) in Russian; without it
# they are English and the program runs all the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/linux/debian/postinst
    ${CMAKE_CURRENT_LIST_DIR}/linux/debian/prerm
    ${CMAKE_CURRENT_LIST_DIR}/linux/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
