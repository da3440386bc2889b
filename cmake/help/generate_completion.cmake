# cmake -DPROGRAM=<built program> -DNAME=<installed name> -DTEMPLATE=<completion.bash.in>
#       -DOUTPUT=<file> -P generate_completion.cmake
# Writes the bash completion of a CLI11 program from its --help texts.
include(${CMAKE_CURRENT_LIST_DIR}/ProgramHelp.cmake)

klyra_program_help(help "${PROGRAM}")
klyra_help_subcommands(subcommands "${help}")
klyra_help_options(options "${help}")
list(JOIN subcommands " " SUBCOMMANDS)
# The global options that take a value: the word after them is no subcommand.
klyra_help_value_options(value_options "${help}")
list(JOIN value_options "|" VALUE_OPTIONS)
if(VALUE_OPTIONS STREQUAL "")
  set(VALUE_OPTIONS "--no-option-takes-a-value")
endif()
list(JOIN options " " words)
set(OPTION_CASES "    \"\") options=\"${words}\" ;;\n")
set(CHOICE_CASES "")
set(NESTED_CASES "")
set(NESTED_OPTION_CASES "")
foreach(subcommand IN LISTS subcommands)
  klyra_program_help(help "${PROGRAM}" ${subcommand})
  klyra_help_options(options "${help}")
  klyra_help_subcommands(nested "${help}")
  if(nested)
    list(JOIN nested " " nested_words)
    string(APPEND NESTED_CASES "    ${subcommand}) nested=\"${nested_words}\" ;;\n")
    foreach(inner IN LISTS nested)
      klyra_program_help(inner_help "${PROGRAM}" ${subcommand} ${inner})
      klyra_help_options(inner_options "${inner_help}")
      list(JOIN inner_options " " inner_words)
      string(APPEND NESTED_OPTION_CASES
        "    \"${subcommand} ${inner}\") options=\"${inner_words}\" ;;\n")
    endforeach()
  endif()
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
