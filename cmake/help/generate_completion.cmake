# cmake -DPROGRAM=<built program> -DNAME=<installed name> -DTEMPLATE=<completion.bash.in>
#       -DOUTPUT=<file> -P generate_completion.cmake
# Writes the bash completion of a CLI11 program from its --help texts.
include(${CMAKE_CURRENT_LIST_DIR}/ProgramHelp.cmake)

klyra_program_help(help "${PROGRAM}")
klyra_help_subcommands(subcommands "${help}")
klyra_help_options(options "${help}")
list(JOIN subcommands " " SUBCOMMANDS)
list(JOIN options " " words)
set(OPTION_CASES "    \"\") options=\"${words}\" ;;\n")
set(CHOICE_CASES "")
foreach(subcommand IN LISTS subcommands)
  klyra_program_help(help "${PROGRAM}" ${subcommand})
  klyra_help_options(options "${help}")
  list(JOIN options " " words)
  string(APPEND OPTION_CASES "    ${subcommand}) options=\"${words}\" ;;\n")
  klyra_help_choices(choices "${help}")
  foreach(entry IN LISTS choices)
    string(REGEX MATCH "^[^=]+" option "${entry}")
    string(REGEX REPLACE "^[^=]+=" "" values "${entry}")
    string(APPEND CHOICE_CASES
      "    \"${subcommand} ${option}\")\n"
      "      COMPREPLY=($(compgen -W \"${values}\" -- \"$cur\"))\n"
      "      return\n"
      "      ;;\n")
  endforeach()
endforeach()
string(MAKE_C_IDENTIFIER "${NAME}" FUNCTION)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
