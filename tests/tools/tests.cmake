# Tests of the klyra host: its parts (klyra_tool_core) and the binary itself,
# run on files the tests write.
if(TARGET klyra)
  klyra_add_test_folder(tools klyra_tool_core)
  if(TARGET klyra_tools_tests)
    add_dependencies(klyra_tools_tests klyra)
    target_compile_definitions(klyra_tools_tests PRIVATE KLYRA_TOOL="$<TARGET_FILE:klyra>")
  endif()
endif()
