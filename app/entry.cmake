# What every program's entry shares: UTF-8 arguments and console, the
# version line, CLI11 for the options, and the sorting out of Qt's own
# arguments for the window programs. CLI11 is header-only (libcli11-dev).
# The headers are the same for every target, so the MinGW cross-build takes
# the host's; a folder holding only them keeps the rest of /usr/include out
# of its include path.
find_path(SOTRA_CLI11_DIR CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(SOTRA_CLI11_INCLUDE_DIR ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${SOTRA_CLI11_INCLUDE_DIR})
file(CREATE_LINK ${SOTRA_CLI11_DIR}/CLI ${SOTRA_CLI11_INCLUDE_DIR}/CLI SYMBOLIC)
if(WIN32)
  set(SOTRA_ENTRY_CONSOLE entry/utf8_console_windows.cpp)
else()
  set(SOTRA_ENTRY_CONSOLE entry/utf8_console_posix.cpp)
endif()
add_library(sotra_entry STATIC
  entry/command_line.cpp
  entry/program_entry.cpp
  entry/qt_arguments.cpp
  ${SOTRA_ENTRY_CONSOLE})
target_include_directories(sotra_entry PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/entry)
target_include_directories(sotra_entry SYSTEM PUBLIC ${SOTRA_CLI11_INCLUDE_DIR})
target_compile_definitions(sotra_entry PRIVATE SOTRA_VERSION="${PROJECT_VERSION}")
target_link_libraries(sotra_entry PUBLIC sotra_base)
if(WIN32)
  target_link_libraries(sotra_entry PRIVATE shell32)
endif()
sotra_warnings(sotra_entry)
