# The flat C interface of include/klyra.h, through the shared library (the
# tables it wraps come from the same library's DllFactory2).
file(GLOB KLYRA_CAPI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(klyra_capi_tests ${KLYRA_CAPI_TEST_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/capi_fixture.cpp)
target_link_libraries(klyra_capi_tests PRIVATE SDKKlyra klyra_test_support GTest::gtest_main
  klyra_warnings)
gtest_discover_tests(klyra_capi_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
