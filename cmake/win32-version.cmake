# A VERSIONINFO resource for a Windows binary of the project, from the
# project's version, compiled by the toolchain's resource compiler
# (i686-w64-mingw32-windres).
#   vorev_version_resource(TARGET FILE_NAME DLL|APP DESCRIPTION)
enable_language(RC)

function(vorev_version_resource target file_name type description)
  set(VOREV_RC_FILE_NAME ${file_name})
  get_filename_component(VOREV_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(VOREV_RC_FILE_TYPE VFT_${type})
  set(VOREV_RC_DESCRIPTION "${description}")
  # Four numbers for the binary fields: 7.0 gives 7,0,0,0.
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  set(VOREV_RC_VERSION_COMMAS "")
  foreach(number IN LISTS numbers)
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND VOREV_RC_VERSION_COMMAS ${number})
  endforeach()
  list(JOIN VOREV_RC_VERSION_COMMAS "," VOREV_RC_VERSION_COMMAS)
  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/win32-version.rc.in ${rc_file} @ONLY)
  target_sources(${target} PRIVATE ${rc_file})
endfunction()
