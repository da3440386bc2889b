# The Python package (python/klyra) against the shared library of this build
# and a klyra-server its fixtures start, run by pytest with Debian's python3.
# pytest exits non-zero when a test fails and with 5 when it collects none;
# a skipped test fails the entry too, so that nothing passes by not running.
if(TARGET klyra-server)
  find_program(KLYRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME python.pytest
    COMMAND ${CMAKE_COMMAND} -E env
      KLYRA_LIBRARY=$<TARGET_FILE:SDKKlyra> KLYRA_SERVER=$<TARGET_FILE:klyra-server>
      PYTHONDONTWRITEBYTECODE=1
      ${KLYRA_SYSTEM_PYTHON} -m pytest -p no:cacheprovider -rs
      --basetemp=${CMAKE_CURRENT_BINARY_DIR}/python-tmp ${PROJECT_SOURCE_DIR}/python/tests)
  set_tests_properties(python.pytest PROPERTIES TIMEOUT 600
    FAIL_REGULAR_EXPRESSION "[0-9]+ skipped;no tests ran")
endif()
