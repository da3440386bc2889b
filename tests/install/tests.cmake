# Tests of what `cmake --install` gives an SDK user (a temporary prefix, hosts
# built against it), of the Debian packages and of the generated bash
# completions. Native builds with the programs only.
if(TARGET klyra AND TARGET klyra-server)
  # A sanitized library needs its runtime in the hosts built against it.
  set(KLYRA_INSTALL_HOST_FLAGS "")
  if(KLYRA_SANITIZE)
    set(KLYRA_INSTALL_HOST_FLAGS "-fsanitize=address,undefined")
  endif()
  add_test(NAME Install.Prefix
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_CXX_COMPILER}
      "${KLYRA_INSTALL_HOST_FLAGS}")
  add_test(NAME Install.BashCompletion
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion_test.sh ${PROJECT_BINARY_DIR}/completions)
  add_test(NAME Install.DebianPackages
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_CPACK_COMMAND}
      ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_INSTALL_LIBDIR})
  set_tests_properties(Install.Prefix Install.BashCompletion Install.DebianPackages
    PROPERTIES TIMEOUT 300)
  # 77: the packages passed every check but lintian's, which was not there.
  set_tests_properties(Install.DebianPackages PROPERTIES SKIP_RETURN_CODE 77)
endif()
