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
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "Klyra audio identification SDK
The shared library libSDKKlyra.so.${PROJECT_VERSION_MAJOR}: fingerprints a WAV file or samples,
asks the Klyra identification service over HTTP and returns the matching songs.")
# shlibs file and ldconfig trigger for libSDKKlyra.so.2.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libsdkklyra-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KLYRA_SAME_LIBRARY}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Klyra audio identification SDK, development files
The public headers, the libSDKKlyra.so link, the pkg-config file klyra.pc
and the CMake package (find_package(Klyra), target Klyra::SDKKlyra).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME klyra)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${KLYRA_SAME_LIBRARY}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Klyra command-line host of the SDK
klyra identifies, verifies and uploads audio files through the Klyra
service, pings it, and prints the fingerprints of WAV files.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME klyra-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Klyra reference identification server
klyra-server answers the SDK's requests and its redirector query, from an
SQLite or PostgreSQL catalogue it imports audio files into.")

include(CPack)
