# The Debian package (cpack -G DEB in the build tree, or
# scripts/package-deb.sh): the library, its header, pkg-config file and
# CMake package, lumhost and translator-sim with their man pages, and the
# documents, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorev)
set(CPACK_PACKAGE_VENDOR "vorev developers")
set(CPACK_PACKAGE_CONTACT "vorev developers <vorev@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial driver for chiller units behind a protocol translator")
# The summary above is the first line; CPack indents these (80 columns at
# most) and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "libvorev.so is a driver that a process-control host loads to read chiller
units' monitor pages and write their setpoints and on/off commands through a
protocol translator on an RS-232 line. The host calls its one entry point,
LumMain, and exports err(level, format, ...) for its log.

This package holds the library with its C header, pkg-config file and CMake
package; lumhost, a command-line host for commissioning a station and
collecting its values; and translator-sim, a translator simulator on a
pseudo-terminal for work without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the ldconfig trigger for libvorev.so.7.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader's cache is refreshed by dpkg's ldconfig trigger; the maintainer
# scripts given here keep CPack from calling ldconfig itself.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
    ${CMAKE_CURRENT_LIST_DIR}/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Every Debian package carries its copyright and changelog in its document
# folder, the changelog compressed.
set(VOREV_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
string(TIMESTAMP VOREV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${VOREV_DEBIAN_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9n --stdout ${VOREV_DEBIAN_DIR}/changelog
                OUTPUT_FILE ${VOREV_DEBIAN_DIR}/changelog.Debian.gz RESULT_VARIABLE VOREV_GZIP_STATUS)
if(NOT VOREV_GZIP_STATUS EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed")
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${VOREV_DEBIAN_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
