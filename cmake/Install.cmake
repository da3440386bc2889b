# What `cmake --install` puts under the prefix (native builds only; the
# Windows DLL ships as the one file build-win32/SDKKlyra.dll):
#   lib/<multiarch>/libSDKKlyra.so.2.4.3, its SONAME link .so.2 and the .so
#   link for linkers (lib/x86_64-linux-gnu on amd64, Debian's folder);
#   include/klyra/*.h, the public headers;
#   lib/<multiarch>/pkgconfig/klyra.pc and lib/<multiarch>/cmake/Klyra/
#   (find_package(Klyra) gives Klyra::SDKKlyra);
#   bin/klyra, which finds the library through RUNPATH $ORIGIN/../lib/<multiarch>,
#   and bin/klyra-server;
#   share/man/man1 (compressed) and share/bash-completion/completions
#   (cmake/HostDocs.cmake); share/doc/<package>/ (copyright, changelog);
#   klyra-server's systemd unit (lib/systemd/system) and its sample
#   configuration (share/doc/klyra-server/examples).
# Install components, one Debian package each (cmake/Packaging.cmake):
# library, development, tools, server.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# Debian's multiarch folder for every prefix, not only /usr (GNUInstallDirs
# chooses it for /usr alone, and the packages install what a build under
# /usr/local would): one layout for `cmake --install` and the packages.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
# The headers in a folder of their own: klyra.h and SDKKlyra.h are too
# general names for the top of /usr/include.
set(KLYRA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/klyra)

# The library's ABI version is the project's: SONAME libSDKKlyra.so.<major>.
# Its dynamic symbols are only those the version script lists.
set(KLYRA_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/SDKKlyra.map)
set_target_properties(SDKKlyra PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${KLYRA_EXPORT_MAP})
target_link_options(SDKKlyra PRIVATE "LINKER:--version-script=${KLYRA_EXPORT_MAP}")

install(TARGETS SDKKlyra EXPORT KlyraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${KLYRA_INSTALL_INCLUDEDIR})

file(GLOB KLYRA_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${KLYRA_PUBLIC_HEADERS} DESTINATION ${KLYRA_INSTALL_INCLUDEDIR}
  COMPONENT development)

# pkg-config: klyra.pc finds the prefix from its own place, so the installed
# tree may be moved or installed with --prefix at install time.
set(KLYRA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KLYRA_PC_PREFIX_FROM_PCDIR /${KLYRA_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" KLYRA_PC_PREFIX_FROM_PCDIR "${KLYRA_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/klyra.pc.in ${PROJECT_BINARY_DIR}/klyra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/klyra.pc DESTINATION ${KLYRA_PKGCONFIG_DIR}
  COMPONENT development)

# CMake package: KlyraConfig.cmake, its version file (same major version is
# compatible, as the SONAME says) and the exported target Klyra::SDKKlyra.
set(KLYRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Klyra)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KlyraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KlyraConfig.cmake INSTALL_DESTINATION ${KLYRA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KlyraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KlyraConfig.cmake
  ${PROJECT_BINARY_DIR}/KlyraConfigVersion.cmake
  DESTINATION ${KLYRA_CMAKE_DIR} COMPONENT development)
install(EXPORT KlyraTargets NAMESPACE Klyra:: DESTINATION ${KLYRA_CMAKE_DIR}
  COMPONENT development)

if(TARGET klyra AND TARGET klyra-server)
  # The build tree keeps its absolute RPATH (tests run klyra in place); the
  # installed klyra finds the library from its own place. klyra-server links
  # the SDK's internals statically and needs no search path.
  file(RELATIVE_PATH KLYRA_LIB_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(klyra PROPERTIES
    INSTALL_RPATH "\$ORIGIN/${KLYRA_LIB_FROM_BIN}")
  install(TARGETS klyra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  install(TARGETS klyra-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
endif()
