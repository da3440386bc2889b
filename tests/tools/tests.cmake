# Tests of the klyra host: its parts (klyra_tool_core) and the binary itself,
# run on files the tests write.
if(TARGET klyra)
  klyra_add_test_folder(tools klyra_tool_core)
  if(TARGET klyra_tools_tests)
    add_dependencies(klyra_tools_tests klyra)
    target_compile_definitions(klyra_tools_tests PRIVATE KLYRA_TOOL="$<TARGET_FILE:klyra>")
    # The scan test runs a real klyra-server on songs of the scale tests.
    if(TARGET klyra-server)
      target_sources(klyra_tools_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/tests/scale/server_process.cpp
        ${PROJECT_SOURCE_DIR}/tests/scale/background_process.cpp
        ${PROJECT_SOURCE_DIR}/tests/scale/melody.cpp)
      target_include_directories(klyra_tools_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/scale)
      target_compile_definitions(klyra_tools_tests PRIVATE
        KLYRA_SERVER_BINARY="$<TARGET_FILE:klyra-server>")
      add_dependencies(klyra_tools_tests klyra-server)
    endif()
  endif()
endif()
