# Windows dressing for our programs: the application icon, version details
# and a manifest (per-monitor DPI aware, common controls v6, runs as the
# user who starts it, without asking for elevation).
#
#   sotra_windows_app(<target> [CONSOLE])
#
# Without CONSOLE the program is a GUI program (no console window). Does
# nothing when not building for Windows, so callers need no guard of their own.

function(sotra_windows_app target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CONSOLE" "" "")
  if(NOT WIN32)
    return()
  endif()

  set(SOTRA_APP_NAME ${target})
  set(SOTRA_APP_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/app.manifest.in ${manifest} @ONLY)

  # The resources must be rebuilt when the manifest or the icon changes.
  set(resource_inputs ${manifest})
  set(icon ${PROJECT_SOURCE_DIR}/packaging/icons/sotra-monitor.ico)
  set(SOTRA_APP_ICON_LINE "IDI_ICON1 ICON \"${icon}\"")
  list(APPEND resource_inputs ${icon})
  # MSVC's linker writes the manifest resource itself and merges .manifest
  # sources into it; a second one in the .rc would clash. MinGW takes it
  # from the .rc (1 = the process manifest, 24 = RT_MANIFEST).
  set(SOTRA_APP_MANIFEST_LINE "")
  if(MSVC)
    target_sources(${target} PRIVATE ${manifest})
  else()
    set(SOTRA_APP_MANIFEST_LINE "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_windows.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/app.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${resource_inputs}")

  if(NOT arg_CONSOLE)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()
