# klyra_warnings: the warning flags of every target of the project (link it
# PRIVATE, one line per target). -Werror with KLYRA_WERROR, which `make test`
# turns on; third-party code (TinyXML) does not link it.
option(KLYRA_WERROR "Treat compiler warnings as errors" OFF)

add_library(klyra_warnings INTERFACE)
target_compile_options(klyra_warnings INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wcast-qual -Wvla>
  $<$<BOOL:${KLYRA_WERROR}>:-Werror>)
