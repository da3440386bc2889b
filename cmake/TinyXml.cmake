# TinyXML with its own string class (no TIXML_USE_STL), compiled from Debian's
# source package that scripts/setup.sh unpacks into .deps/tinyxml.
set(KLYRA_TINYXML_DIR "${PROJECT_SOURCE_DIR}/.deps/tinyxml" CACHE PATH "TinyXML source")
if(NOT EXISTS "${KLYRA_TINYXML_DIR}/tinyxml.h")
  message(FATAL_ERROR "TinyXML source not found in ${KLYRA_TINYXML_DIR}; run scripts/setup.sh")
endif()
add_library(klyra_tinyxml STATIC
  ${KLYRA_TINYXML_DIR}/tinystr.cpp
  ${KLYRA_TINYXML_DIR}/tinyxml.cpp
  ${KLYRA_TINYXML_DIR}/tinyxmlerror.cpp
  ${KLYRA_TINYXML_DIR}/tinyxmlparser.cpp)
target_include_directories(klyra_tinyxml SYSTEM PUBLIC ${KLYRA_TINYXML_DIR})
set_target_properties(klyra_tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden)
target_compile_options(klyra_tinyxml PRIVATE -w)
