# The include graphs of src/, server/ and tools/ run one way
# (cmake/check_include_layers.cmake, which takes each tree's level table);
# the fault trees prove that the check fails on an include against a layer,
# on a same-level include without an edge and on a forbidden tree.
set(KLYRA_LAYER_CHECK ${PROJECT_SOURCE_DIR}/cmake/check_include_layers.cmake)

# src/: the SDK. The excerpt rule asks the extractor which sample rates it
# serves (audio->fingerprint); the SDK includes no host, nor what the hosts
# share (hosts/).
set(KLYRA_SRC_LEVELS
  "base:0,platform:1,net:2,protocol:2,fingerprint:2,audio:2,identity:2,client:3,com:4,capi:4")
set(KLYRA_SRC_LAYERS -DLEVELS=${KLYRA_SRC_LEVELS} -DDEPTH=0 -DEDGES=audio->fingerprint
  -DFORBIDDEN=server,tools,hosts)
# server/: its libraries from the request path up to the subcommands.
set(KLYRA_SERVER_LEVELS
  "request:0,match:1,catalogue:2,service:3,import:3,http:4,cluster:5,ops:6,node:7,commands:8")
set(KLYRA_SERVER_LAYERS -DLEVELS=${KLYRA_SERVER_LEVELS} -DDEPTH=1 -DFORBIDDEN=tools)
# tools/: the klyra host, which reaches the SDK but never the server.
set(KLYRA_TOOLS_LAYERS -DLEVELS=klyra:0 -DDEPTH=0 -DFORBIDDEN=server)

add_test(NAME layers.src_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src ${KLYRA_SRC_LAYERS}
    -P ${KLYRA_LAYER_CHECK})
add_test(NAME layers.server_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/server ${KLYRA_SERVER_LAYERS}
    -P ${KLYRA_LAYER_CHECK})
add_test(NAME layers.tools_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/tools ${KLYRA_TOOLS_LAYERS}
    -P ${KLYRA_LAYER_CHECK})

add_test(NAME layers.fault_is_found
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/fault ${KLYRA_SRC_LAYERS}
    -P ${KLYRA_LAYER_CHECK})
set_tests_properties(layers.fault_is_found PROPERTIES
  PASS_REGULAR_EXPRESSION "base/value.h: base \\(level 0\\) includes client \\(level 3\\)")
# The server's fault tree sits in a folder called server, as the includes
# name it.
add_test(NAME layers.server_fault_is_found
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/server_fault/server
    ${KLYRA_SERVER_LAYERS} -P ${KLYRA_LAYER_CHECK})
set_tests_properties(layers.server_fault_is_found PROPERTIES PASS_REGULAR_EXPRESSION
  "request/form_field.h: request \\(level 0\\) includes http \\(level 4\\).*service/rate_limiter.h: service includes import of the same level.*service/upload_gate.h: service includes tools/, which this tree may not")
