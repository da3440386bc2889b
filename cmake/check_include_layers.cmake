# Fails when an #include in src/ runs against the layers. Run as
#   cmake -DSOURCE_DIR=<repo>/src -P check_include_layers.cmake
# Every folder of src/ has a level; a file may include its own folder and any
# folder of a lower level. Folders of one level include each other only along
# an edge listed in KLYRA_LAYER_EDGES. Includes without a folder (the public
# headers, the standard library, TinyXML) are not checked.

set(KLYRA_LAYER_LEVELS
  base 0
  platform 1
  net 2 protocol 2 fingerprint 2 audio 2 identity 2
  client 3
  com 4 capi 4)

# from -> to, within one level: the excerpt rule asks the extractor which
# sample rates it serves.
set(KLYRA_LAYER_EDGES
  "audio->fingerprint")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

list(LENGTH KLYRA_LAYER_LEVELS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET KLYRA_LAYER_LEVELS ${i} folder)
  list(GET KLYRA_LAYER_LEVELS ${j} level)
  set(level_${folder} ${level})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(from STREQUAL file)
    continue()  # files at the top of src/ (the .def file)
  endif()
  if(NOT DEFINED level_${from})
    string(APPEND faults "\n  ${file}: folder ${from} has no level in ${CMAKE_CURRENT_LIST_FILE}")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*" "\\1" to "${line}")
    if(to STREQUAL from OR NOT IS_DIRECTORY ${SOURCE_DIR}/${to})
      continue()
    endif()
    if(NOT DEFINED level_${to})
      string(APPEND faults "\n  ${file}: includes ${to}/, which has no level")
    elseif(level_${to} GREATER level_${from})
      string(APPEND faults "\n  ${file}: ${from} (level ${level_${from}}) includes ${to} (level ${level_${to}}): ${line}")
    elseif(level_${to} EQUAL level_${from})
      list(FIND KLYRA_LAYER_EDGES "${from}->${to}" edge)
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
message(STATUS "include layers: ${checked} files of src/ checked")
