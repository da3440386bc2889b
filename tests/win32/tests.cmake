# Native build: the wine suite. It runs the plain C host programs of the
# Windows cross build (host.exe next to SDKKlyra.dll in KLYRA_WIN32_BUILD_DIR,
# made by `make win32`) under wine, against test servers on 127.0.0.1, and
# reads the DLL's export and import tables with the cross objdump.
set(KLYRA_WIN32_BUILD_DIR "${PROJECT_SOURCE_DIR}/build-win32" CACHE PATH
  "Windows cross build whose SDKKlyra.dll the wine suite tests")
set(KLYRA_WINE_PREFIX_ROOT "${CMAKE_CURRENT_BINARY_DIR}/wine")
set(KLYRA_WINE_RUN_SCRIPT "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")

file(GLOB KLYRA_COM_SOURCES_PRESENT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/com/*.cpp)
if(KLYRA_COM_SOURCES_PRESENT)
  set(KLYRA_WITH_COM 1)
else()
  set(KLYRA_WITH_COM 0)
endif()

file(GLOB KLYRA_WINE_DRIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(klyra_win32_tests ${KLYRA_WINE_DRIVER_SOURCES})
target_link_libraries(klyra_win32_tests PRIVATE klyra_test_support GTest::gtest_main klyra_warnings)
target_compile_definitions(klyra_win32_tests PRIVATE
  KLYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KLYRA_WIN32_BUILD_DIR="${KLYRA_WIN32_BUILD_DIR}"
  KLYRA_WINE_PREFIX_ROOT="${KLYRA_WINE_PREFIX_ROOT}"
  KLYRA_WINE_RUN_SCRIPT="${KLYRA_WINE_RUN_SCRIPT}"
  KLYRA_MINGW_OBJDUMP="i686-w64-mingw32-objdump"
  KLYRA_WITH_COM=${KLYRA_WITH_COM})

# Three prefixes, each created once by a fixture before its tests run in
# parallel: one for the tests that leave the registry alone, one for the
# tests that write user identities into it, one for COM registration.
foreach(prefix shared identity com)
  add_test(NAME win32.wine_prefix.${prefix}
    COMMAND bash ${KLYRA_WINE_RUN_SCRIPT} ${KLYRA_WINE_PREFIX_ROOT}/${prefix})
  set_tests_properties(win32.wine_prefix.${prefix} PROPERTIES
    FIXTURES_SETUP klyra_wine_${prefix} TIMEOUT 300)
endforeach()

gtest_discover_tests(klyra_win32_tests TEST_FILTER "WineIdentity.*"
  TEST_LIST KLYRA_WINE_IDENTITY_TESTS DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED klyra_wine_identity TIMEOUT 300)
gtest_discover_tests(klyra_win32_tests TEST_FILTER "WineComRegistration.*"
  TEST_LIST KLYRA_WINE_COM_TESTS DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED klyra_wine_com TIMEOUT 300)
gtest_discover_tests(klyra_win32_tests TEST_FILTER "-WineIdentity.*:WineComRegistration.*"
  TEST_LIST KLYRA_WINE_SHARED_TESTS DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED klyra_wine_shared TIMEOUT 300)
