# TinyXML with its own string class (no TIXML_USE_STL), compiled from Debian's
# source package that scripts/setup.sh unpacks into .deps/tinyxml. The build
# compiles a copy in the build tree with the patch set below applied, so the
# unpacked package stays as Debian ships it.
set(KLYRA_TINYXML_DIR "${PROJECT_SOURCE_DIR}/.deps/tinyxml" CACHE PATH "TinyXML source")
if(NOT EXISTS "${KLYRA_TINYXML_DIR}/tinyxml.h")
  message(FATAL_ERROR "TinyXML source not found in ${KLYRA_TINYXML_DIR}; run scripts/setup.sh")
endif()

# Applied in order with patch -p1.
set(KLYRA_TINYXML_PATCHES
  # Answers may be parsed on several threads at once.
  ${CMAKE_CURRENT_LIST_DIR}/tinyxml/nullrep-never-written.patch)

set(KLYRA_TINYXML_FILES tinystr.h tinystr.cpp tinyxml.h tinyxml.cpp tinyxmlerror.cpp
  tinyxmlparser.cpp)
set(stage "${PROJECT_BINARY_DIR}/tinyxml-stage")
set(KLYRA_TINYXML_PATCHED_DIR "${PROJECT_BINARY_DIR}/tinyxml")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
foreach(name ${KLYRA_TINYXML_FILES})
  file(COPY "${KLYRA_TINYXML_DIR}/${name}" DESTINATION "${stage}")
endforeach()
foreach(patch_file ${KLYRA_TINYXML_PATCHES})
  execute_process(COMMAND patch -s -p1 -i "${patch_file}" WORKING_DIRECTORY "${stage}"
    RESULT_VARIABLE patch_result)
  if(NOT patch_result EQUAL 0)
    message(FATAL_ERROR "TinyXML patch ${patch_file} does not apply to ${KLYRA_TINYXML_DIR}")
  endif()
endforeach()
# Copied only when changed, so that a new configure run rebuilds nothing.
foreach(name ${KLYRA_TINYXML_FILES})
  configure_file("${stage}/${name}" "${KLYRA_TINYXML_PATCHED_DIR}/${name}" COPYONLY)
endforeach()
file(REMOVE_RECURSE "${stage}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KLYRA_TINYXML_PATCHES})

add_library(klyra_tinyxml STATIC
  ${KLYRA_TINYXML_PATCHED_DIR}/tinystr.cpp
  ${KLYRA_TINYXML_PATCHED_DIR}/tinyxml.cpp
  ${KLYRA_TINYXML_PATCHED_DIR}/tinyxmlerror.cpp
  ${KLYRA_TINYXML_PATCHED_DIR}/tinyxmlparser.cpp)
target_include_directories(klyra_tinyxml SYSTEM PUBLIC ${KLYRA_TINYXML_PATCHED_DIR})
set_target_properties(klyra_tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden)
target_compile_options(klyra_tinyxml PRIVATE -w)
