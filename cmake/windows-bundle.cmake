# The zip a Windows integrator unpacks: vorev.dll, KESTRO.exe, README.txt and
# an example init file, in a folder vorev-VERSION-win32/. Built with the rest
# of the MinGW build (target windows-bundle); text files get CR LF line ends.
set(VOREV_BUNDLE_NAME vorev-${PROJECT_VERSION}-win32)
set(VOREV_BUNDLE_ZIP ${CMAKE_BINARY_DIR}/${VOREV_BUNDLE_NAME}.zip)
set(VOREV_BUNDLE_TEXT ${CMAKE_BINARY_DIR}/bundle-text)
set(VOREV_BUNDLE_STAGE ${CMAKE_BINARY_DIR}/bundle)

configure_file(${PROJECT_SOURCE_DIR}/docs/windows/README.txt ${VOREV_BUNDLE_TEXT}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows/vorEV01.int ${VOREV_BUNDLE_TEXT}/vorEV01.int @ONLY
               NEWLINE_STYLE CRLF)

add_custom_command(
  OUTPUT ${VOREV_BUNDLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VOREV_BUNDLE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VOREV_BUNDLE_STAGE}/${VOREV_BUNDLE_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorev> $<TARGET_FILE:lumhost> ${VOREV_BUNDLE_TEXT}/README.txt
          ${VOREV_BUNDLE_TEXT}/vorEV01.int ${VOREV_BUNDLE_STAGE}/${VOREV_BUNDLE_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VOREV_BUNDLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${VOREV_BUNDLE_STAGE} ${CMAKE_COMMAND} -E tar cf ${VOREV_BUNDLE_ZIP} --format=zip
          ${VOREV_BUNDLE_NAME}
  DEPENDS vorev lumhost ${VOREV_BUNDLE_TEXT}/README.txt ${VOREV_BUNDLE_TEXT}/vorEV01.int
  COMMENT "Packing ${VOREV_BUNDLE_NAME}.zip"
  VERBATIM)
add_custom_target(windows-bundle ALL DEPENDS ${VOREV_BUNDLE_ZIP})
