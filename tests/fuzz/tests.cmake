# Fuzz targets: every tests/fuzz/fuzz_<name>.cpp defines LLVMFuzzerTestOneInput.
# With KLYRA_FUZZ (clang) each becomes the libFuzzer binary fuzz_<name> that
# `make fuzz` runs; in every build ctest also replays corpus/<name>/ (seeds and
# fixed crashers) through it, with a plain replay main when libFuzzer is absent.
set(KLYRA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB KLYRA_FUZZ_SOURCES CONFIGURE_DEPENDS ${KLYRA_FUZZ_DIR}/fuzz_*.cpp)
foreach(source ${KLYRA_FUZZ_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${stem})
  if(KLYRA_FUZZ)
    set(target ${stem})
    add_executable(${target} ${source} ${KLYRA_FUZZ_DIR}/../support/socket_pair.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_replay.${name} COMMAND ${target} -runs=0 ${KLYRA_FUZZ_DIR}/corpus/${name})
  else()
    set(target klyra_replay_${name})
    add_executable(${target} ${source} ${KLYRA_FUZZ_DIR}/replay_main.cpp
      ${KLYRA_FUZZ_DIR}/../support/socket_pair.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${target} ${KLYRA_FUZZ_DIR}/corpus/${name})
  endif()
  target_include_directories(${target} PRIVATE ${KLYRA_FUZZ_DIR}/..)
  target_link_libraries(${target} PRIVATE klyra_internal klyra_warnings)
  set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 60)
endforeach()
