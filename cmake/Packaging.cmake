# Debian packages, one per install component: `cpack -G DEB` in the build tree
# writes libsdkklyra2 (the library), libsdkklyra-dev (headers, the .so link,
# pkg-config and CMake files), klyra (the command-line host) and
# klyra-server (the reference server), installed under /usr. Dependencies on
# system libraries come from dpkg-shlibdeps; those between our packages are
# given exactly (same version). Each description's first line is its summary.
set(CPACK_PACKAGE_NAME klyra)
set(CPACK_PACKAGE_VENDOR "Klyra")
set(CPACK_PACKAGE_CONTACT "Klyra developers <dev@klyra.net>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# Packages carry stripped binaries; the build tree keeps the debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL library development)
if(TARGET klyra AND TARGET klyra-server)
  list(APPEND CPACK_COMPONENTS_ALL tools server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps looks for libSDKKlyra.so.2, which klyra needs, where it was
# built; the dependency on its package is given below.
get_target_property(KLYRA_LIBRARY_BUILD_DIR SDKKlyra BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KLYRA_LIBRARY_BUILD_DIR})

set(KLYRA_LIBRARY_PACKAGE libsdkklyra${PROJECT_VERSION_MAJOR})
set(KLYRA_SAME_LIBRARY "${KLYRA_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${KLYRA_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "Klyra audio identification SDK
The shared library libSDKKlyra.so.${PROJECT_VERSION_MAJOR}: fingerprints a WAV file or samples,
asks the Klyra identification service over HTTP and returns the matching songs.")
# The shlibs file (programs built against the library depend on this version
# of its package, as the programs here do) and the ldconfig trigger, written
# out: CPack's own generation gives maintainer scripts calling ldconfig.
set(KLYRA_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
configure_file(${KLYRA_DEBIAN_DIR}/shlibs.in ${PROJECT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/shlibs
  ${KLYRA_DEBIAN_DIR}/triggers ${KLYRA_DEBIAN_DIR}/postinst ${KLYRA_DEBIAN_DIR}/postrm)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libsdkklyra-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KLYRA_SAME_LIBRARY}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Klyra audio identification SDK, development files
The public headers, the libSDKKlyra.so link, the pkg-config file klyra.pc
and the CMake package (find_package(Klyra), target Klyra::SDKKlyra).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME klyra)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${KLYRA_SAME_LIBRARY}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line host of the Klyra audio identification SDK
klyra identifies, verifies and uploads audio files (WAV, FLAC, Ogg, MP3 and
the other formats of libsndfile) through the Klyra service, pings it, scans
long recordings and prints the fingerprints the SDK would send.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME klyra-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "reference identification server of the Klyra service
klyra-server answers the SDK's requests and its redirector query, from an
SQLite or PostgreSQL catalogue it imports audio files into. The package holds
a systemd unit and a sample configuration.")

# Each package's copyright and changelog (gzip -9n: reproducible), and the
# lintian overrides of the two files that carry TinyXML.
configure_file(${KLYRA_DEBIAN_DIR}/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
find_program(KLYRA_GZIP gzip REQUIRED)
execute_process(COMMAND ${KLYRA_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog)
set(KLYRA_PACKAGE_OF_library ${KLYRA_LIBRARY_PACKAGE})
set(KLYRA_PACKAGE_OF_development libsdkklyra-dev)
set(KLYRA_PACKAGE_OF_tools klyra)
set(KLYRA_PACKAGE_OF_server klyra-server)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(package ${KLYRA_PACKAGE_OF_${component}})
  install(FILES ${KLYRA_DEBIAN_DIR}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
foreach(embedding IN ITEMS "library|usr/${CMAKE_INSTALL_LIBDIR}/libSDKKlyra.so.${PROJECT_VERSION}"
                           "server|usr/${CMAKE_INSTALL_BINDIR}/klyra-server")
  string(REPLACE "|" ";" embedding "${embedding}")
  list(GET embedding 0 component)
  list(GET embedding 1 FILE)
  if(NOT component IN_LIST CPACK_COMPONENTS_ALL)
    continue()
  endif()
  set(PACKAGE ${KLYRA_PACKAGE_OF_${component}})
  configure_file(${KLYRA_DEBIAN_DIR}/embedded-library.overrides.in
    ${PROJECT_BINARY_DIR}/debian/overrides/${PACKAGE} @ONLY)
  if(component STREQUAL "library")
    file(APPEND ${PROJECT_BINARY_DIR}/debian/overrides/${PACKAGE}
      "# Its scripts only keep CPack from writing ones that call ldconfig: the\n"
      "# triggers file has dpkg run it.\n"
      "${PACKAGE}: maintainer-script-empty [postinst]\n"
      "${PACKAGE}: maintainer-script-empty [postrm]\n")
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/debian/overrides/${PACKAGE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()

if(server IN_LIST CPACK_COMPONENTS_ALL)
  # The unit under the prefix's lib/systemd/system (/usr/lib/systemd/system
  # from the package); the sample configuration as an example to copy to
  # /etc/klyra-server/, where the unit reads it.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/klyra-server.service
    DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/klyra-server.toml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/klyra-server/examples COMPONENT server)
endif()

include(CPack)
