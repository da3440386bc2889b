# The Python package (python/klyra) against the shared library of this build
# and a klyra-server its fixtures start, run by pytest with Debian's python3.
# pytest exits non-zero when a test fails and with 5 when it collects none;
# a skipped test fails the entry too, so that nothing passes by not running.
if(TARGET klyra-server)
  find_program(KLYRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(sanitizer_environment)
  if(KLYRA_SANITIZE)
    # The interpreter is not instrumented: the sanitizer runtime must be
    # loaded before everything else for the sanitized library to load, and
    # the C++ runtime with it, since the interpreter does not link it. The
    # interpreter leaves its objects allocated at exit, so leaks are left to
    # the native suites, which call the same library.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
      OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(sanitizer_environment "LD_PRELOAD=${asan_runtime} ${cxx_runtime}"
      ASAN_OPTIONS=detect_leaks=0)
  endif()
  add_test(NAME python.pytest
    COMMAND ${CMAKE_COMMAND} -E env ${sanitizer_environment}
      KLYRA_LIBRARY=$<TARGET_FILE:SDKKlyra> KLYRA_SERVER=$<TARGET_FILE:klyra-server>
      PYTHONDONTWRITEBYTECODE=1
      ${KLYRA_SYSTEM_PYTHON} -m pytest -p no:cacheprovider -rs
      --basetemp=${CMAKE_CURRENT_BINARY_DIR}/python-tmp ${PROJECT_SOURCE_DIR}/python/tests)
  set_tests_properties(python.pytest PROPERTIES TIMEOUT 600
    FAIL_REGULAR_EXPRESSION "[0-9]+ skipped;no tests ran")
endif()
