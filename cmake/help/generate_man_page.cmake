# cmake -DPROGRAM=<built program> -DNAME=<installed name> -DVERSION=<version>
#       -DHELP2MAN=<help2man> -DOUTPUT=<page.1> -P generate_man_page.cmake
# Writes a CLI11 program's man page with help2man: its --help gives NAME,
# SYNOPSIS and OPTIONS, and each subcommand's --help one part of a
# SUBCOMMANDS section (help2man reads those parts from an include file).
include(${CMAKE_CURRENT_LIST_DIR}/ProgramHelp.cmake)

# Help text as roff, kept as printed (.nf): backslashes and hyphens escaped,
# lines that would read as requests protected.
function(klyra_roff_verbatim out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

klyra_program_help(help "${PROGRAM}")
klyra_help_summary(summary "${help}")
klyra_help_subcommands(subcommands "${help}")
set(include_text "[SUBCOMMANDS]\n")
# The subcommands' help is kept as printed, under the page's indent of 8:
# printed 72 columns wide it reads at 80.
set(ENV{COLUMNS} 72)
foreach(subcommand IN LISTS subcommands)
  klyra_program_help(sub_help "${PROGRAM}" ${subcommand})
  # CLI11 prints the program as it was started: a path in the build tree.
  string(REPLACE "${PROGRAM}" "${NAME}" sub_help "${sub_help}")
  # The global options once, in OPTIONS, not under every subcommand.
  string(FIND "${sub_help}" "Global options (before or after the subcommand):" global_at)
  if(global_at GREATER -1)
    string(SUBSTRING "${sub_help}" 0 ${global_at} sub_help)
  endif()
  string(STRIP "${sub_help}" sub_help)
  klyra_roff_verbatim(sub_help "${sub_help}")
  string(APPEND include_text ".SS ${subcommand}\n.nf\n${sub_help}\n.fi\n")
endforeach()
# EXAMPLES, ENVIRONMENT, EXIT STATUS, SEE ALSO (and FILES), written by hand.
file(READ "${CMAKE_CURRENT_LIST_DIR}/${NAME}.sections.h2m" sections)
string(APPEND include_text "${sections}")
file(WRITE "${OUTPUT}.h2m" "${include_text}")

execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--version-string=${VERSION}"
  "--name=${summary}" "--include=${OUTPUT}.h2m" "--output=${OUTPUT}" "${PROGRAM}"
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM} failed (${status}): ${error}")
endif()
