# The include graph of src/ runs one way (cmake/check_include_layers.cmake);
# the fault tree proves that the check fails on an include against a layer.
set(KLYRA_LAYER_CHECK ${PROJECT_SOURCE_DIR}/cmake/check_include_layers.cmake)
add_test(NAME layers.src_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -P ${KLYRA_LAYER_CHECK})
add_test(NAME layers.fault_is_found
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/fault -P ${KLYRA_LAYER_CHECK})
set_tests_properties(layers.fault_is_found PROPERTIES
  PASS_REGULAR_EXPRESSION "base/value.h: base \\(level 0\\) includes client \\(level 3\\)")
