# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# so std::thread and std::mutex work) and runs the results under Wine.
#
#   cmake --preset windows-cross
#
# Everything is linked statically (libgcc, libstdc++, winpthread), so an .exe
# runs on Windows or under Wine without copying runtime DLLs beside it.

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

# Tests and gtest_discover_tests run the programs under Wine, in a prefix of
# the build directory's own (made on first use, which takes a few seconds),
# with Wine's debug chatter off; run-under-wine.sh says why it is needed.
find_program(SOTRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SOTRA_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(SOTRA_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the cross-built programs")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINE=${SOTRA_WINE}" "WINEPREFIX=${SOTRA_WINEPREFIX}" WINEDEBUG=-all
      "${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh")
endif()
