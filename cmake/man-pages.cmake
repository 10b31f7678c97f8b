# Man pages lumhost(1) and translator-sim(1), made at build time from the
# tools' own --help (help2man), so that they say what the built tools do.
# Without help2man there are none (scripts/deps.sh installs it), nor in the
# sanitizer builds, which are never installed (and whose tools would run
# under the sanitizers while building).
find_program(VOREV_HELP2MAN help2man)
find_program(VOREV_GZIP gzip)
if(CMAKE_CROSSCOMPILING OR VOREV_SANITIZE OR VOREV_TSAN OR NOT VOREV_HELP2MAN OR NOT VOREV_GZIP)
  message(STATUS "man pages: not made (needs help2man and gzip, and a native build without sanitizers)")
  return()
endif()

set(VOREV_MAN_PAGES)
function(vorev_man_page tool description)
  set(page ${PROJECT_BINARY_DIR}/man/${tool}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> -DNAME=${tool} "-DDESCRIPTION=${description}"
            -DVERSION=${PROJECT_VERSION} -DHELP2MAN=${VOREV_HELP2MAN} -DGZIP=${VOREV_GZIP}
            -DSECTIONS=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${tool}.h2m -DOUTPUT=${page}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man-page.cmake
    DEPENDS ${tool} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man-page.cmake
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${tool}.h2m
    COMMENT "Man page ${tool}(1) from ${tool} --help"
    VERBATIM)
  set(VOREV_MAN_PAGES ${VOREV_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()

vorev_man_page(lumhost "command-line host for the vorev chiller driver")
vorev_man_page(translator-sim "chiller protocol translator simulator on a serial line")

add_custom_target(man_pages ALL DEPENDS ${VOREV_MAN_PAGES})
install(FILES ${VOREV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
