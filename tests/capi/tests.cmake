# The flat C interface of include/klyra.h, through the shared library (the
# tables it wraps come from the same library's DllFactory2).
file(GLOB KLYRA_CAPI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(klyra_capi_tests ${KLYRA_CAPI_TEST_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/capi_fixture.cpp)
target_link_libraries(klyra_capi_tests PRIVATE SDKKlyra klyra_test_support GTest::gtest_main
  klyra_warnings)
gtest_discover_tests(klyra_capi_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The README's C example, compiled and run as the README shows it.
add_test(NAME capi.readme_example
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include -DLIBRARY=$<TARGET_FILE:SDKKlyra>
    -DCC=${CMAKE_C_COMPILER} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/readme_example
    -P ${CMAKE_CURRENT_LIST_DIR}/readme_example.cmake)
