# Scale and fault tests of klyra-server: several nodes on a private
# PostgreSQL cluster behind the redirector, driven by SDK host processes
# (klyra_scale_client). Needs the server, so only with KLYRA_BUILD_HOSTS.
if(NOT TARGET klyra-server)
  return()
endif()

set(KLYRA_SCALE_DIR ${CMAKE_CURRENT_LIST_DIR})
find_package(CLI11 REQUIRED)

add_executable(klyra_scale_client ${KLYRA_SCALE_DIR}/scale_client.cpp ${KLYRA_SCALE_DIR}/melody.cpp)
target_link_libraries(klyra_scale_client PRIVATE SDKKlyra CLI11::CLI11 klyra_warnings)

file(GLOB KLYRA_SCALE_TESTS CONFIGURE_DEPENDS ${KLYRA_SCALE_DIR}/*_test.cpp)
add_executable(klyra_scale_tests ${KLYRA_SCALE_TESTS}
  ${KLYRA_SCALE_DIR}/background_process.cpp ${KLYRA_SCALE_DIR}/postgres_cluster.cpp
  ${KLYRA_SCALE_DIR}/server_process.cpp ${KLYRA_SCALE_DIR}/melody.cpp
  ${KLYRA_SCALE_DIR}/raw_http.cpp ${KLYRA_SCALE_DIR}/client_lines.cpp)
target_link_libraries(klyra_scale_tests PRIVATE klyra_test_support klyra_music_test_support
  klyra_server_core GTest::gtest_main klyra_warnings)
target_compile_definitions(klyra_scale_tests PRIVATE
  KLYRA_SERVER_BINARY="$<TARGET_FILE:klyra-server>"
  KLYRA_SCALE_CLIENT="$<TARGET_FILE:klyra_scale_client>")
add_dependencies(klyra_scale_tests klyra-server klyra_scale_client)
# Each case starts its own cluster and processes and ends them itself well
# within the time-out; a case killed at the time-out takes its children with
# it (they die with their parent).
gtest_discover_tests(klyra_scale_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180
  LABELS scale)
