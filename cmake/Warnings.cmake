# klyra_warnings: the warning flags of every target of the project (link it
# PRIVATE, one line per target). -Werror with KLYRA_WERROR, which `make test`
# turns on; third-party code (TinyXML) does not link it.
option(KLYRA_WERROR "Treat compiler warnings as errors" OFF)

add_library(klyra_warnings INTERFACE)
target_compile_options(klyra_warnings INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wcast-qual -Wvla>
  # Clang checks the lock annotations of base/thread_annotations.h.
  $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>
  $<$<BOOL:${KLYRA_WERROR}>:-Werror>
  # GCC's AddressSanitizer instrumentation makes -Wmaybe-uninitialized warn
  # on initialised values (in <regex> among others), as GCC's manual warns.
  $<$<AND:$<BOOL:${KLYRA_SANITIZE}>,$<CXX_COMPILER_ID:GNU>>:-Wno-maybe-uninitialized>)
