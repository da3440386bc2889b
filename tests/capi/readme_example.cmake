# Builds and runs the C example of README.md as it stands there: the block
# that follows the "The C interface" heading, inside a main with the headers
# it needs. Without a WAV file at hand the example takes its error path, which
# must print the SDK's message and free everything it got.
# In: -DREADME=... -DINCLUDE_DIR=... -DLIBRARY=... -DCC=... -DWORK_DIR=...
file(READ "${README}" readme)
string(FIND "${readme}" "## The C interface" section)
if(section EQUAL -1)
  message(FATAL_ERROR "README.md has no section on the C interface")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(REGEX MATCH "```c\n([^`]*)```" block "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "the C interface section of README.md has no C example")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/example.c"
  "#include <stdio.h>\n#include \"klyra.h\"\nint main(void) {\n${CMAKE_MATCH_1}return 0;\n}\n")
get_filename_component(library_dir "${LIBRARY}" DIRECTORY)
execute_process(
  COMMAND "${CC}" -std=c11 -Wall -Wextra -Werror -I "${INCLUDE_DIR}" "${WORK_DIR}/example.c"
    "${LIBRARY}" "-Wl,-rpath,${library_dir}" -o "${WORK_DIR}/example"
  RESULT_VARIABLE built ERROR_VARIABLE build_errors)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the README's C example does not build:\n${build_errors}")
endif()
execute_process(COMMAND "${WORK_DIR}/example" WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT ran EQUAL 0 OR NOT err MATCHES "Could not open wav-file")
  message(FATAL_ERROR "the README's C example gave ${ran}, stdout '${out}', stderr '${err}'")
endif()
