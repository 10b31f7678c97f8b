# Installation beside the library, the header and the tools (installed from
# their own folders): the pkg-config file, the CMake package, the man pages
# and the documents. Included from the top-level CMakeLists.txt on Linux.
include(CMakePackageConfigHelpers)

set(VOREV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorev)

# ---- CMake package: find_package(vorev) -> vorev::vorev
install(EXPORT vorevTargets NAMESPACE vorev:: DESTINATION ${VOREV_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorevConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/vorevConfig.cmake
                              INSTALL_DESTINATION ${VOREV_CMAKE_PACKAGE_DIR})
# The soname changes with the major version; so does compatibility.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/vorevConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/vorevConfig.cmake ${PROJECT_BINARY_DIR}/package/vorevConfigVersion.cmake
        DESTINATION ${VOREV_CMAKE_PACKAGE_DIR})

# ---- pkg-config: vorev.pc
# Written as it is installed, with the prefix of that installation
# (`cmake --install --prefix`, or /usr when CPack makes the package), not the
# one the build tree was configured with.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VOREV_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    # Escaped once more: the value is read again inside install(CODE).
    set(VOREV_PC_${kind} "\\\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(VOREV_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VOREV_PC_LIBDIR \"${VOREV_PC_LIBDIR}\")
  set(VOREV_PC_INCLUDEDIR \"${VOREV_PC_INCLUDEDIR}\")
  set(pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/vorev.pc\")
  message(STATUS \"Installing: \${pc}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/vorev.pc.in\" \"\${pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")
")

# ---- documents
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The documents and the simulator's example scenario.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md"
        PATTERN "*.toml")

# ---- man pages
include(${CMAKE_CURRENT_LIST_DIR}/man-pages.cmake)
