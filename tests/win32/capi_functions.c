/*
 * Expands the header's function list into one GetProcAddress lookup per name, so a function added
 * to that list is loaded here too.
 */
#include "capi_functions.h"

#include "host_report.h"

int load_capi(HMODULE module, KlyraCApi* api) {
  int complete = 1;
/* Lookup continues after a missing name, so one run reports them all. */
#define KLYRA_CAPI_LOAD(name)                                                 \
  api->name = (__typeof__(api->name))(void*)GetProcAddress(module, #name);    \
  if (api->name == NULL) {                                                    \
    report_check("capi.load." #name, 0, "%s is not exported by name", #name); \
    complete = 0;                                                             \
  }
  KLYRA_CAPI_FUNCTIONS(KLYRA_CAPI_LOAD)
#undef KLYRA_CAPI_LOAD
  return complete;
}
