# The Windows packages, both from one `cpack` in the cross-build:
# sotra-monitor-<version>-win64.zip, which unpacks to a folder that runs as
# it is, and sotra-monitor-<version>-win64-setup.exe, an installer of the
# same files (windows-installer.cmake). Both hold the programs, the Qt DLLs and plugins they load (what windeployqt
# would copy for a Widgets program, no more), the MinGW runtime DLLs that Qt
# links to, the licences those parts come under, and a README.
#
# Qt is the one from the toolchain (SOTRA_QT_MINGW_DIR); the runtime DLLs are
# the compiler's own (Debian's MinGW-w64 packages).

set(sotra_zip_bin ${CMAKE_INSTALL_BINDIR})

if(SOTRA_BUILD_GUI)
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
          DESTINATION ${sotra_zip_bin})
  # The history window's chart. Qt Charts is GPL-3 only (the texts are the
  # GPL v3 below and Qt's exception to it).
  if(SOTRA_BUILD_HISTORY_CHART)
    install(FILES $<TARGET_FILE:Qt6::Charts> DESTINATION ${sotra_zip_bin})
    install(FILES ${SOTRA_QT_MINGW_DIR}/licenses/Qt-GPL-exception-1.0.txt DESTINATION licenses/qt)
  endif()
  # The windows platform plugin and the style it picks on Windows 10 and 11.
  install(FILES ${SOTRA_QT_MINGW_DIR}/plugins/platforms/qwindows.dll DESTINATION ${sotra_zip_bin}/platforms)
  install(FILES ${SOTRA_QT_MINGW_DIR}/plugins/styles/qwindowsvistastyle.dll DESTINATION ${sotra_zip_bin}/styles)
  # Qt's own texts in Russian, where Qt looks: translations/ beside bin/.
  install(FILES ${SOTRA_QT_MINGW_DIR}/translations/qtbase_ru.qm DESTINATION translations)
  install(FILES ${SOTRA_QT_MINGW_DIR}/licenses/LGPL-3.0-only.txt
                ${SOTRA_QT_MINGW_DIR}/licenses/GPL-3.0-only.txt
          DESTINATION licenses/qt)
endif()

# Our programs link the runtime statically; Qt's DLLs need it as DLLs.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime's ${dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
  endif()
  install(FILES ${path} DESTINATION ${sotra_zip_bin})
endforeach()
# libgcc and libstdc++ come under the GPL with the GCC Runtime Library
# Exception, winpthreads under MIT-style terms; Debian's copyright files hold
# those texts.
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses/mingw-w64
        RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licenses/mingw-w64
        RENAME mingw-w64-and-winpthreads.txt)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.txt DESTINATION .)
# Our own licence, the GPL v3, beside the README; Qt's texts are in licenses/qt.
install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION . RENAME COPYING.txt)

set(CPACK_PACKAGE_NAME sotra-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR morvena)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME sotra-monitor-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
# The installer comes only where makensis is (Debian's nsis package); the
# zip needs nothing.
find_program(SOTRA_MAKENSIS makensis)
mark_as_advanced(SOTRA_MAKENSIS)
if(SOTRA_MAKENSIS)
  set(CPACK_GENERATOR ZIP NSIS)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-installer.cmake)
else()
  message(STATUS "makensis not found: cpack makes the zip only (apt-get install nsis for the installer)")
  set(CPACK_GENERATOR ZIP)
endif()
include(CPack)
