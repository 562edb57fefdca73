# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# so std::thread and std::mutex work) and runs the results under Wine.
#
#   cmake --preset windows-cross
#
# Our programs link libgcc, libstdc++ and winpthread statically; the window's
# Qt DLLs need the MinGW runtime DLLs, which the Windows zip ships beside them
# and which Wine finds through run-under-wine.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SOTRA_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${SOTRA_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SOTRA_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SOTRA_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the MinGW sysroot only; build
# tools still run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SOTRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Qt for the window, and the folders of the DLLs its programs load under Wine
# (Qt's own, the MinGW runtime that Qt links to).
include(${CMAKE_CURRENT_LIST_DIR}/qt6-mingw.cmake)
# SQLite for the history store.
include(${CMAKE_CURRENT_LIST_DIR}/sqlite-mingw.cmake)
set(SOTRA_MINGW_RUNTIME_DIRS)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(dll_dir "${dll_path}" DIRECTORY)
  get_filename_component(dll_dir "${dll_dir}" ABSOLUTE)
  list(APPEND SOTRA_MINGW_RUNTIME_DIRS "${dll_dir}")
endforeach()

# Tests and gtest_discover_tests run the programs under Wine, in a prefix of
# the build directory's own (made on first use, which takes a few seconds),
# with Wine's debug chatter off; run-under-wine.sh says why it is needed.
find_program(SOTRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SOTRA_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(SOTRA_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the cross-built programs")
  set(sotra_wine_dlls "${SOTRA_MINGW_RUNTIME_DIRS}")
  set(sotra_wine_plugins "")
  if(SOTRA_QT_MINGW_DIR)
    list(PREPEND sotra_wine_dlls "${SOTRA_QT_MINGW_DIR}/bin")
    set(sotra_wine_plugins "QT_PLUGIN_PATH=Z:${SOTRA_QT_MINGW_DIR}/plugins")
  endif()
  string(REPLACE ";" ":" sotra_wine_dlls "${sotra_wine_dlls}")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINE=${SOTRA_WINE}" "WINEPREFIX=${SOTRA_WINEPREFIX}" WINEDEBUG=-all
      "SOTRA_WINE_DLL_DIRS=${sotra_wine_dlls}" ${sotra_wine_plugins}
      "${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh")
  # One Wine start per GoogleTest program, not per case (wine/GoogleTest.cmake).
  list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/wine")
endif()
