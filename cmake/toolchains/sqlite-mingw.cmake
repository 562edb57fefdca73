# SQLite 3 for MinGW-w64, for the history store: Debian ships none, so the
# project uses a prebuilt one (Debian's 3.40.1 source and compile options)
# kept beside the Qt tarball:
#
#   <repository>/../shared/toolchains/sqlite-3.40.1-mingw-w64-x86_64.tar.xz
#
# (SOTRA_SQLITE_MINGW_TARBALL, in the environment or the cache, points
# elsewhere). Its checksum is checked on every configure; it is unpacked once
# into <repository>/build/cache/, and find_package(SQLite3) is pointed at its
# static library: our programs link everything but Qt statically, and so
# ship no sqlite3.dll. A missing tarball leaves find_package(SQLite3) to say
# what is missing; a damaged one stops the configure.
#
# Included by mingw-w64-x86_64.cmake; toolchain files are read again for each
# try_compile, so everything here must be cheap and repeatable.

set(sotra_sqlite_sha256 bbb02561cebed84a1afab1885d5390c1f1505d0003a5e8989c4304cca05fce49)
get_filename_component(sotra_repo "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

if(DEFINED ENV{SOTRA_SQLITE_MINGW_TARBALL} AND NOT "$ENV{SOTRA_SQLITE_MINGW_TARBALL}" STREQUAL "")
  set(SOTRA_SQLITE_MINGW_TARBALL "$ENV{SOTRA_SQLITE_MINGW_TARBALL}" CACHE FILEPATH "SQLite 3 for MinGW-w64 (tar.xz)" FORCE)
elseif(NOT SOTRA_SQLITE_MINGW_TARBALL)
  get_filename_component(sotra_sqlite_default
    "${sotra_repo}/../shared/toolchains/sqlite-3.40.1-mingw-w64-x86_64.tar.xz" ABSOLUTE)
  set(SOTRA_SQLITE_MINGW_TARBALL "${sotra_sqlite_default}" CACHE FILEPATH "SQLite 3 for MinGW-w64 (tar.xz)")
endif()

if(NOT EXISTS "${SOTRA_SQLITE_MINGW_TARBALL}")
  if(NOT sotra_sqlite_missing_told)
    message(STATUS "SQLite for MinGW-w64 not found at ${SOTRA_SQLITE_MINGW_TARBALL}: "
      "the history store will not find SQLite3 (scripts/build-qt-mingw.sh builds one)")
    set(sotra_sqlite_missing_told ON)
  endif()
  return()
endif()
if(EXISTS "${SOTRA_SQLITE_MINGW_TARBALL}.sha256")
  file(STRINGS "${SOTRA_SQLITE_MINGW_TARBALL}.sha256" sotra_sqlite_sum_line LIMIT_COUNT 1)
  string(REGEX MATCH "^[0-9a-f]+" sotra_sqlite_sha256 "${sotra_sqlite_sum_line}")
endif()
file(SHA256 "${SOTRA_SQLITE_MINGW_TARBALL}" sotra_sqlite_actual)
if(NOT sotra_sqlite_actual STREQUAL sotra_sqlite_sha256)
  message(FATAL_ERROR "SQLite for MinGW-w64 at ${SOTRA_SQLITE_MINGW_TARBALL} is damaged:\n"
    "  sha256 ${sotra_sqlite_actual}\n  expected ${sotra_sqlite_sha256}")
endif()

string(SUBSTRING ${sotra_sqlite_sha256} 0 12 sotra_sqlite_id)
set(sotra_sqlite_cache "${sotra_repo}/build/cache/sqlite-mingw-${sotra_sqlite_id}")
set(SOTRA_SQLITE_MINGW_DIR "${sotra_sqlite_cache}/sqlite-mingw")
if(NOT EXISTS "${sotra_sqlite_cache}/unpacked")
  file(MAKE_DIRECTORY "${sotra_repo}/build/cache")
  file(LOCK "${sotra_repo}/build/cache/sqlite-mingw.lock" GUARD FILE)
  if(NOT EXISTS "${sotra_sqlite_cache}/unpacked")
    message(STATUS "Unpacking ${SOTRA_SQLITE_MINGW_TARBALL} into ${sotra_sqlite_cache}")
    file(REMOVE_RECURSE "${sotra_sqlite_cache}" "${sotra_sqlite_cache}.part")
    file(ARCHIVE_EXTRACT INPUT "${SOTRA_SQLITE_MINGW_TARBALL}" DESTINATION "${sotra_sqlite_cache}.part")
    if(NOT EXISTS "${sotra_sqlite_cache}.part/sqlite-mingw/include/sqlite3.h"
       OR NOT EXISTS "${sotra_sqlite_cache}.part/sqlite-mingw/lib/libsqlite3.a")
      message(FATAL_ERROR "${SOTRA_SQLITE_MINGW_TARBALL} holds no sqlite-mingw/include/sqlite3.h and lib/libsqlite3.a")
    endif()
    file(TOUCH "${sotra_sqlite_cache}.part/unpacked")
    file(RENAME "${sotra_sqlite_cache}.part" "${sotra_sqlite_cache}")
  endif()
  file(LOCK "${sotra_repo}/build/cache/sqlite-mingw.lock" RELEASE)
endif()

# FindSQLite3 takes these as found, whatever the find root says.
set(SQLite3_INCLUDE_DIR "${SOTRA_SQLITE_MINGW_DIR}/include" CACHE PATH "SQLite 3 headers (MinGW-w64)")
set(SQLite3_LIBRARY "${SOTRA_SQLITE_MINGW_DIR}/lib/libsqlite3.a" CACHE FILEPATH "SQLite 3 library (MinGW-w64, static)")
