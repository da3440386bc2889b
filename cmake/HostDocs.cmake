# Man pages (share/man/man1) and bash completions
# (share/bash-completion/completions) of klyra and klyra-server, made at build
# time from the built programs' --help (cmake/help/), so they list the options
# the programs have. Installed with the program they describe.
if(NOT (TARGET klyra AND TARGET klyra-server))
  return()
endif()

find_program(KLYRA_HELP2MAN help2man REQUIRED)
find_program(KLYRA_GZIP gzip REQUIRED)
set(KLYRA_HELP_DIR ${CMAKE_CURRENT_LIST_DIR}/help)
set(KLYRA_HELP_SCRIPTS ${KLYRA_HELP_DIR}/ProgramHelp.cmake)

# klyra_host_docs(<target> <component>): <target>.1 and the completion script.
function(klyra_host_docs target component)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  set(completion ${PROJECT_BINARY_DIR}/completions/${target})
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
      -DVERSION=${PROJECT_VERSION} -DHELP2MAN=${KLYRA_HELP2MAN} -DOUTPUT=${page}
      -P ${KLYRA_HELP_DIR}/generate_man_page.cmake
    DEPENDS ${target} ${KLYRA_HELP_SCRIPTS} ${KLYRA_HELP_DIR}/generate_man_page.cmake
      ${KLYRA_HELP_DIR}/${target}.sections.h2m
    COMMENT "Man page of ${target}")
  add_custom_command(OUTPUT ${completion}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
      -DTEMPLATE=${KLYRA_HELP_DIR}/completion.bash.in -DOUTPUT=${completion}
      -P ${KLYRA_HELP_DIR}/generate_completion.cmake
    DEPENDS ${target} ${KLYRA_HELP_SCRIPTS} ${KLYRA_HELP_DIR}/generate_completion.cmake
      ${KLYRA_HELP_DIR}/completion.bash.in
    COMMENT "Bash completion of ${target}")
  # Installed compressed, as Debian's policy asks; -n keeps no name or time
  # in the file, so that builds are reproducible.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${KLYRA_GZIP} -9nkf ${page}
    DEPENDS ${page}
    COMMENT "Compressed man page of ${target}")
  add_custom_target(${target}_docs ALL DEPENDS ${page}.gz ${completion})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    COMPONENT ${component})
endfunction()

klyra_host_docs(klyra tools)
klyra_host_docs(klyra-server server)
