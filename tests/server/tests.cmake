# The reference server's tests: its library against raw HTTP and documents,
# the SDK against it over loopback, and the server program killed and
# restarted. Built only where the server is (native builds with hosts).
if(TARGET klyra_server_core)
  # Helpers the server's, the matcher's and the scale tests share: synthetic
  # music and its fingerprints.
  add_library(klyra_music_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/synthesized_music.cpp)
  target_include_directories(klyra_music_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(klyra_music_test_support PUBLIC klyra_internal PRIVATE klyra_warnings)

  # One folder of tests per server library, as server/ has them.
  set(KLYRA_SERVER_TEST_SOURCES "")
  foreach(folder request service http cluster ops import catalogue node commands)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${folder}/*_test.cpp)
    list(APPEND KLYRA_SERVER_TEST_SOURCES ${sources})
  endforeach()
  add_executable(klyra_server_tests ${KLYRA_SERVER_TEST_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/server_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/switchable_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk_rows.cpp)
  target_include_directories(klyra_server_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  # TagLib writes the album artist tags that the importer reads.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TEST_TAGLIB REQUIRED IMPORTED_TARGET taglib)
  target_link_libraries(klyra_server_tests PRIVATE klyra_test_support klyra_music_test_support
    klyra_server_core PkgConfig::TEST_TAGLIB GTest::gtest_main klyra_warnings)
  target_compile_definitions(klyra_server_tests PRIVATE
    KLYRA_SERVER_PROGRAM="$<TARGET_FILE:klyra-server>")
  add_dependencies(klyra_server_tests klyra-server)
  gtest_discover_tests(klyra_server_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

  # The status page in headless Chromium (Debian's chromium); reported as
  # skipped, not passed, where chromium is not installed.
  add_executable(klyra_status_page_browser ${CMAKE_CURRENT_LIST_DIR}/ops/status_page_browser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/server_fixture.cpp)
  target_include_directories(klyra_status_page_browser PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(klyra_status_page_browser PRIVATE klyra_test_support
    klyra_music_test_support klyra_server_core klyra_warnings)
  target_compile_definitions(klyra_status_page_browser PRIVATE
    KLYRA_SERVER_PROGRAM="$<TARGET_FILE:klyra-server>")
  add_test(NAME server.status_page_in_chromium
    COMMAND klyra_status_page_browser ${PROJECT_BINARY_DIR}/tests/status_page.png)
  set_tests_properties(server.status_page_in_chromium PROPERTIES SKIP_RETURN_CODE 77
    TIMEOUT 180)

  # The systemd unit, where systemd is installed (skipped otherwise).
  add_test(NAME server.systemd_unit
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/node/systemd_unit_test.sh
      ${PROJECT_SOURCE_DIR}/packaging/klyra-server.service $<TARGET_FILE:klyra-server>)
  set_tests_properties(server.systemd_unit PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

  file(GLOB KLYRA_MATCH_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/match/*_test.cpp)
  # The matcher's own tests link the matcher alone: no database, no HTTP.
  add_executable(klyra_match_tests ${KLYRA_MATCH_TEST_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/synthesized_music.cpp ${CMAKE_CURRENT_LIST_DIR}/walk_rows.cpp)
  target_include_directories(klyra_match_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(klyra_match_tests PRIVATE klyra_test_support klyra_match
    GTest::gtest_main klyra_warnings)
  gtest_discover_tests(klyra_match_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()
