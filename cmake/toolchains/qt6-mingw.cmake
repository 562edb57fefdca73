# Qt 6 for MinGW-w64, for the cross-built window. Debian ships none, so the
# project uses a prebuilt one kept beside the repository:
#
#   <repository>/../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz
#
# (SOTRA_QT_MINGW_TARBALL, in the environment or the cache, points elsewhere;
# scripts/build-qt-mingw.sh builds one from Debian's source).
# Its checksum is checked on every configure; it is unpacked once into
# <repository>/build/cache/ and put on the prefix path and the find root. A
# missing or damaged tarball stops the configure: the Windows build is never
# quietly made without its window. Configuring with -DSOTRA_BUILD_GUI=OFF
# leaves Qt out altogether.
#
# Included by mingw-w64-x86_64.cmake; toolchain files are read again for each
# try_compile, so everything here must be cheap and repeatable.

if(DEFINED SOTRA_BUILD_GUI AND NOT SOTRA_BUILD_GUI)
  return()
endif()

set(sotra_qt_sha256 3eb7c4531ddb4565f83e6a75e333f28b98bc088cc4dbfef70093c8e9ab8a82c5)
get_filename_component(sotra_repo "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

# The environment wins over the cache, so a script can point a configured
# build elsewhere.
if(DEFINED ENV{SOTRA_QT_MINGW_TARBALL} AND NOT "$ENV{SOTRA_QT_MINGW_TARBALL}" STREQUAL "")
  set(SOTRA_QT_MINGW_TARBALL "$ENV{SOTRA_QT_MINGW_TARBALL}" CACHE FILEPATH "Qt 6 for MinGW-w64 (tar.xz)" FORCE)
elseif(NOT SOTRA_QT_MINGW_TARBALL)
  get_filename_component(sotra_qt_default
    "${sotra_repo}/../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz" ABSOLUTE)
  set(SOTRA_QT_MINGW_TARBALL "${sotra_qt_default}" CACHE FILEPATH "Qt 6 for MinGW-w64 (tar.xz)")
endif()

if(NOT EXISTS "${SOTRA_QT_MINGW_TARBALL}")
  message(FATAL_ERROR "Qt for MinGW-w64 not found at ${SOTRA_QT_MINGW_TARBALL}.\n"
    "The Windows build needs it for the window. Build it with scripts/build-qt-mingw.sh and set "
    "SOTRA_QT_MINGW_TARBALL to the tarball it makes (or put the shared toolchains folder beside the repository) "
    "(or configure with -DSOTRA_BUILD_GUI=OFF for the window-less build).")
endif()
# One built by scripts/build-qt-mingw.sh carries its own checksum beside it
# (a rebuild is not byte for byte the shared one).
if(EXISTS "${SOTRA_QT_MINGW_TARBALL}.sha256")
  file(STRINGS "${SOTRA_QT_MINGW_TARBALL}.sha256" sotra_qt_sum_line LIMIT_COUNT 1)
  string(REGEX MATCH "^[0-9a-f]+" sotra_qt_sha256 "${sotra_qt_sum_line}")
endif()
file(SHA256 "${SOTRA_QT_MINGW_TARBALL}" sotra_qt_actual)
if(NOT sotra_qt_actual STREQUAL sotra_qt_sha256)
  message(FATAL_ERROR "Qt for MinGW-w64 at ${SOTRA_QT_MINGW_TARBALL} is damaged:\n"
    "  sha256 ${sotra_qt_actual}\n  expected ${sotra_qt_sha256}")
endif()

string(SUBSTRING ${sotra_qt_sha256} 0 12 sotra_qt_id)
set(sotra_qt_cache "${sotra_repo}/build/cache/qt6-mingw-${sotra_qt_id}")
set(SOTRA_QT_MINGW_DIR "${sotra_qt_cache}/qt6-mingw")
if(NOT EXISTS "${sotra_qt_cache}/unpacked")
  # Unpacked beside and renamed into place, so a configure stopped half-way
  # leaves nothing that looks complete; the lock keeps two configures apart.
  file(MAKE_DIRECTORY "${sotra_repo}/build/cache")
  file(LOCK "${sotra_repo}/build/cache/qt6-mingw.lock" GUARD FILE)
  if(NOT EXISTS "${sotra_qt_cache}/unpacked")
    message(STATUS "Unpacking ${SOTRA_QT_MINGW_TARBALL} into ${sotra_qt_cache}")
    file(REMOVE_RECURSE "${sotra_qt_cache}" "${sotra_qt_cache}.part")
    file(ARCHIVE_EXTRACT INPUT "${SOTRA_QT_MINGW_TARBALL}" DESTINATION "${sotra_qt_cache}.part")
    if(NOT EXISTS "${sotra_qt_cache}.part/qt6-mingw/lib/cmake/Qt6/Qt6Config.cmake")
      message(FATAL_ERROR "${SOTRA_QT_MINGW_TARBALL} holds no qt6-mingw/lib/cmake/Qt6: not the expected Qt")
    endif()
    file(TOUCH "${sotra_qt_cache}.part/unpacked")
    file(RENAME "${sotra_qt_cache}.part" "${sotra_qt_cache}")
  endif()
  file(LOCK "${sotra_repo}/build/cache/qt6-mingw.lock" RELEASE)
endif()

# Qt Charts, for the history window: an add-on tarball holding only what the
# module adds, unpacked over the same folder. Beside the Qt tarball by
# default (SOTRA_QT_MINGW_CHARTS_TARBALL points elsewhere), checked like it;
# a missing or damaged one stops the configure unless the chart is left out
# on purpose (-DSOTRA_BUILD_HISTORY_CHART=OFF).
if(NOT DEFINED SOTRA_BUILD_HISTORY_CHART OR SOTRA_BUILD_HISTORY_CHART)
  set(sotra_charts_sha256 5290d8c90d02f1928c50f8d2e6d828fddb299b575ea8fb56e4e239337776fb5a)
  if(DEFINED ENV{SOTRA_QT_MINGW_CHARTS_TARBALL} AND NOT "$ENV{SOTRA_QT_MINGW_CHARTS_TARBALL}" STREQUAL "")
    set(SOTRA_QT_MINGW_CHARTS_TARBALL "$ENV{SOTRA_QT_MINGW_CHARTS_TARBALL}" CACHE FILEPATH
        "Qt Charts for MinGW-w64, an add-on to the Qt tarball (tar.xz)" FORCE)
  elseif(NOT SOTRA_QT_MINGW_CHARTS_TARBALL)
    get_filename_component(sotra_qt_tarball_dir "${SOTRA_QT_MINGW_TARBALL}" DIRECTORY)
    set(SOTRA_QT_MINGW_CHARTS_TARBALL "${sotra_qt_tarball_dir}/qt6.4.2-charts-mingw-w64-x86_64.tar.xz"
        CACHE FILEPATH "Qt Charts for MinGW-w64, an add-on to the Qt tarball (tar.xz)")
  endif()
  if(NOT EXISTS "${SOTRA_QT_MINGW_CHARTS_TARBALL}")
    message(FATAL_ERROR "Qt Charts for MinGW-w64 not found at ${SOTRA_QT_MINGW_CHARTS_TARBALL}.\n"
      "The history window needs it. Build it with scripts/build-qt-mingw.sh and set "
      "SOTRA_QT_MINGW_CHARTS_TARBALL to the tarball it makes "
      "(or configure with -DSOTRA_BUILD_HISTORY_CHART=OFF for a window without the chart).")
  endif()
  if(EXISTS "${SOTRA_QT_MINGW_CHARTS_TARBALL}.sha256")
    file(STRINGS "${SOTRA_QT_MINGW_CHARTS_TARBALL}.sha256" sotra_charts_sum_line LIMIT_COUNT 1)
    string(REGEX MATCH "^[0-9a-f]+" sotra_charts_sha256 "${sotra_charts_sum_line}")
  endif()
  file(SHA256 "${SOTRA_QT_MINGW_CHARTS_TARBALL}" sotra_charts_actual)
  if(NOT sotra_charts_actual STREQUAL sotra_charts_sha256)
    message(FATAL_ERROR "Qt Charts for MinGW-w64 at ${SOTRA_QT_MINGW_CHARTS_TARBALL} is damaged:\n"
      "  sha256 ${sotra_charts_actual}\n  expected ${sotra_charts_sha256}")
  endif()
  # A marker per add-on checksum: a new add-on is unpacked over the old one,
  # and one stopped half-way is unpacked again (it leaves no marker).
  string(SUBSTRING ${sotra_charts_sha256} 0 12 sotra_charts_id)
  set(sotra_charts_marker "${sotra_qt_cache}/charts-${sotra_charts_id}.unpacked")
  if(NOT EXISTS "${sotra_charts_marker}")
    file(LOCK "${sotra_repo}/build/cache/qt6-mingw.lock" GUARD FILE)
    if(NOT EXISTS "${sotra_charts_marker}")
      message(STATUS "Unpacking ${SOTRA_QT_MINGW_CHARTS_TARBALL} over ${SOTRA_QT_MINGW_DIR}")
      file(ARCHIVE_EXTRACT INPUT "${SOTRA_QT_MINGW_CHARTS_TARBALL}" DESTINATION "${sotra_qt_cache}")
      if(NOT EXISTS "${SOTRA_QT_MINGW_DIR}/lib/cmake/Qt6Charts/Qt6ChartsConfig.cmake")
        message(FATAL_ERROR "${SOTRA_QT_MINGW_CHARTS_TARBALL} holds no qt6-mingw/lib/cmake/Qt6Charts: not the expected add-on")
      endif()
      file(TOUCH "${sotra_charts_marker}")
    endif()
    file(LOCK "${sotra_repo}/build/cache/qt6-mingw.lock" RELEASE)
  endif()
endif()

# Qt's translation catalogues are the same files on every platform, and this
# Qt ships none: Debian's Russian one joins it, where Qt looks for it.
set(sotra_qt_ru /usr/share/qt6/translations/qtbase_ru.qm)
if(NOT EXISTS ${sotra_qt_ru})
  message(FATAL_ERROR "${sotra_qt_ru} is missing: install qt6-translations-l10n (scripts/install-deps.sh)")
endif()
file(COPY ${sotra_qt_ru} DESTINATION "${SOTRA_QT_MINGW_DIR}/translations")

list(APPEND CMAKE_PREFIX_PATH "${SOTRA_QT_MINGW_DIR}")
list(APPEND CMAKE_FIND_ROOT_PATH "${SOTRA_QT_MINGW_DIR}")
# Moc, uic and rcc are the host's: Debian's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt for the build tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake packages")
