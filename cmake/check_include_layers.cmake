# Fails when an #include in a tree (src/, server/ or tools/) runs against its
# layers. Run as
#   cmake -DSOURCE_DIR=<tree> -DLEVELS=<table> [-DDEPTH=<n>] [-DEDGES=<edges>]
#         [-DFORBIDDEN=<folders>] -P check_include_layers.cmake
# LEVELS: every folder of the tree with its level, as folder:level pairs
#   separated by commas ("base:0,platform:1,net:2"). A file may include its
#   own folder and any folder of a lower level; folders of one level include
#   each other only along an edge of EDGES ("audio->fingerprint", commas
#   between edges).
# DEPTH: how many leading components an include path has before the folder
#   (0 for src/, whose includes read "net/socket.h"; 1 for server/, whose
#   read "server/match/matcher.h"); those components must name the tree.
#   Includes of other trees, the public headers, the standard library and
#   TinyXML are not checked, except that
# FORBIDDEN: leading include components the tree must never use
#   ("server,tools" for src/: the SDK includes no host).
# Files at the top of the tree (a program's main.cpp, the .def file) are not
# checked: the program may include every layer.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

foreach(required SOURCE_DIR LEVELS)
  if(NOT ${required})
    message(FATAL_ERROR "${required} not given")
  endif()
endforeach()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT DEPTH)
  set(DEPTH 0)
endif()
string(REPLACE "," ";" levels "${LEVELS}")
string(REPLACE "," ";" edges "${EDGES}")
string(REPLACE "," ";" forbidden "${FORBIDDEN}")

foreach(pair ${levels})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 folder)
  list(GET pair 1 level)
  set(level_${folder} ${level})
endforeach()

# The components that must lead an include of this tree: the last DEPTH
# components of its path.
set(tree "${SOURCE_DIR}")
set(tree_prefix "")
foreach(step RANGE 1 ${DEPTH})
  if(DEPTH EQUAL 0)
    break()
  endif()
  get_filename_component(name "${tree}" NAME)
  get_filename_component(tree "${tree}" DIRECTORY)
  set(tree_prefix "${name}/${tree_prefix}")
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(from STREQUAL file)
    continue()
  endif()
  if(NOT DEFINED level_${from})
    string(APPEND faults "\n  ${file}: folder ${from} has no level in LEVELS")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
    string(REGEX MATCH "^[^/]+" first "${path}")
    if(first IN_LIST forbidden)
      string(APPEND faults "\n  ${file}: ${from} includes ${first}/, which this tree may not: ${line}")
      continue()
    endif()
    if(tree_prefix)
      string(FIND "${path}" "${tree_prefix}" at)
      if(NOT at EQUAL 0)
        continue()  # another tree's header
      endif()
      string(LENGTH "${tree_prefix}" skip)
      string(SUBSTRING "${path}" ${skip} -1 path)
    endif()
    string(REGEX MATCH "^[^/]+" to "${path}")
    if(to STREQUAL path OR to STREQUAL from OR NOT IS_DIRECTORY ${SOURCE_DIR}/${to})
      continue()
    endif()
    if(NOT DEFINED level_${to})
      string(APPEND faults "\n  ${file}: includes ${to}/, which has no level")
    elseif(level_${to} GREATER level_${from})
      string(APPEND faults "\n  ${file}: ${from} (level ${level_${from}}) includes ${to} (level ${level_${to}}): ${line}")
    elseif(level_${to} EQUAL level_${from})
      list(FIND edges "${from}->${to}" edge)
      if(edge EQUAL -1)
        string(APPEND faults "\n  ${file}: ${from} includes ${to} of the same level, an edge not listed: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the layers:${faults}")
endif()
list(LENGTH files checked)
message(STATUS "include layers: ${checked} files of ${SOURCE_DIR} checked")
