# vorev.dll for the 32-bit Windows host KESTRO.exe (included by src/CMakeLists.txt
# for target vorev when WIN32).
#
# Exports: exactly LumMain, stdcall, under its plain name; src/host/vorev.def
#   maps it to the compiler's LumMain@4. LumMain carries no dllexport, so the
#   .def file alone decides what is exported.
# Imports: err (cdecl, variadic) from the host executable KESTRO.exe, through an
#   import library that dlltool makes from src/host/kestro.def at build time.

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
endif()

set(VOREV_EXPORTS_DEF ${PROJECT_SOURCE_DIR}/src/host/vorev.def)
set(VOREV_KESTRO_DEF ${PROJECT_SOURCE_DIR}/src/host/kestro.def)
set(VOREV_KESTRO_IMPLIB ${CMAKE_BINARY_DIR}/libkestro.a)

add_custom_command(
  OUTPUT ${VOREV_KESTRO_IMPLIB}
  COMMAND ${CMAKE_DLLTOOL} -d ${VOREV_KESTRO_DEF} -l ${VOREV_KESTRO_IMPLIB}
  DEPENDS ${VOREV_KESTRO_DEF}
  COMMENT "Import library for the host's exports (KESTRO.exe)"
  VERBATIM)
add_custom_target(vorev_kestro_implib DEPENDS ${VOREV_KESTRO_IMPLIB})
add_dependencies(vorev vorev_kestro_implib)

# A .def source is handed to the linker as the DLL's export list.
target_sources(vorev PRIVATE ${VOREV_EXPORTS_DEF})
target_link_libraries(vorev PRIVATE ${VOREV_KESTRO_IMPLIB})
# No automatic exports: nothing of the driver or of the static runtime leaks
# into the export table beside the .def's entry.
target_link_options(vorev PRIVATE -Wl,--exclude-all-symbols)

set_target_properties(vorev PROPERTIES
  PREFIX ""
  OUTPUT_NAME vorev
  IMPORT_PREFIX ""
  LINK_DEPENDS "${VOREV_EXPORTS_DEF};${VOREV_KESTRO_IMPLIB}")

# Version information, and no debug data in a release build: the static
# runtime's debug sections would otherwise come along.
include(${PROJECT_SOURCE_DIR}/cmake/win32-version.cmake)
vorev_version_resource(vorev vorev.dll DLL "vorev chiller driver for YORK TALK comms TRANSLATOR and TRANSLATOR XL")
target_link_options(vorev PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
