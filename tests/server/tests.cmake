# The reference server's tests: its library against raw HTTP and documents,
# the SDK against it over loopback, and the server program killed and
# restarted. Built only where the server is (native builds with hosts).
if(TARGET klyra_server_core)
  file(GLOB KLYRA_SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(klyra_server_tests ${KLYRA_SERVER_TEST_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/server_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/synthesized_music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk_rows.cpp)
  target_link_libraries(klyra_server_tests PRIVATE klyra_test_support klyra_server_core
    GTest::gtest_main klyra_warnings)
  target_compile_definitions(klyra_server_tests PRIVATE
    KLYRA_SERVER_PROGRAM="$<TARGET_FILE:klyra-server>")
  add_dependencies(klyra_server_tests klyra-server)
  gtest_discover_tests(klyra_server_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

  file(GLOB KLYRA_MATCH_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/match/*_test.cpp)
  # The matcher's own tests link the matcher alone: no database, no HTTP.
  add_executable(klyra_match_tests ${KLYRA_MATCH_TEST_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/synthesized_music.cpp ${CMAKE_CURRENT_LIST_DIR}/walk_rows.cpp)
  target_include_directories(klyra_match_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(klyra_match_tests PRIVATE klyra_test_support klyra_match
    GTest::gtest_main klyra_warnings)
  gtest_discover_tests(klyra_match_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()
