# Reads a CLI11 program's --help text (cmake -P scripts only): its one-line
# summary, its subcommands and each subcommand's options. The man page and
# the bash completion are made from it, so they follow the programs' options.

# klyra_program_help(<out> <program> [subcommand]): the --help text.
function(klyra_program_help out program)
  execute_process(COMMAND ${program} ${ARGN} --help OUTPUT_VARIABLE text
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} ${ARGN} --help failed (${status}): ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# klyra_help_summary(<out> <text>): the first line without its "name: ".
function(klyra_help_summary out text)
  string(REGEX MATCH "^[^\n]*" line "${text}")
  string(REGEX REPLACE "^[^ :]+: " "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# klyra_help_subcommands(<out> <text>): the names listed under "Subcommands:".
function(klyra_help_subcommands out text)
  set(names "")
  if(text MATCHES "\nSubcommands:\n(([^\n]+\n)*)")
    string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" name)
      list(APPEND names ${name})
    endforeach()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# klyra_help_options(<out> <text>): every option name (-h and --help alike).
function(klyra_help_options out text)
  set(names "")
  string(REGEX MATCHALL "\n  -[-A-Za-z0-9,]+" lines "${text}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" spelling)
    string(REPLACE "," ";" spelling "${spelling}")
    list(APPEND names ${spelling})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# klyra_help_value_options(<out> <text>): the options that take a value
# (CLI11 prints a type name after them: --server HOST[:PORT]).
function(klyra_help_value_options out text)
  set(names "")
  string(REGEX MATCHALL "\n  (-[A-Za-z],)?--[a-z0-9-]+ [A-Z]" lines "${text}")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "-[-A-Za-z0-9]+" spellings "${line}")
    list(APPEND names ${spellings})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# klyra_help_choices(<out> <text>): "option=choice choice ..." for each
# option whose values are a fixed set (CLI11 prints TEXT:{a,b,c}).
function(klyra_help_choices out text)
  set(entries "")
  string(REGEX MATCHALL "\n  --[a-z0-9-]+ [A-Z]+:{[^}]*}" lines "${text}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "--[a-z0-9-]+" option "${line}")
    string(REGEX MATCH "{[^}]*}" choices "${line}")
    string(REGEX REPLACE "[{}]" "" choices "${choices}")
    string(REPLACE "," " " choices "${choices}")
    list(APPEND entries "${option}=${choices}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
