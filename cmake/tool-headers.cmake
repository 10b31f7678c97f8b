# The header-only libraries the tools use: CLI11 (options) and nlohmann-json
# (JSON), from Debian's libcli11-dev and nlohmann-json3-dev. The MinGW build
# must not see the host's /usr/include as a whole, so both are copied into an
# include directory of the build tree that holds only them; native and cross
# builds include them from there alike. The driver never links this target.
set(VOREV_TOOL_HEADER_DIR ${CMAKE_BINARY_DIR}/tool-headers)
foreach(header_folder CLI nlohmann)
  set(source_folder /usr/include/${header_folder})
  if(NOT EXISTS ${source_folder})
    message(FATAL_ERROR "${source_folder} is missing: run scripts/deps.sh (libcli11-dev, nlohmann-json3-dev)")
  endif()
  file(COPY ${source_folder} DESTINATION ${VOREV_TOOL_HEADER_DIR})
endforeach()

add_library(vorev_tool_headers INTERFACE)
# SYSTEM: the libraries' own code is not held to the project's warning set.
target_include_directories(vorev_tool_headers SYSTEM INTERFACE ${VOREV_TOOL_HEADER_DIR})
