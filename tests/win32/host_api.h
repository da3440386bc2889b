/* The DLL as a host loads it: LoadLibrary of SDKKlyra.dll (searched next to
 * the host program first) and its entry points looked up by ordinal, as a
 * host importing by ordinal would. The module stays loaded until exit. */
#ifndef KLYRA_TESTS_WIN32_HOST_API_H
#define KLYRA_TESTS_WIN32_HOST_API_H

#include <windows.h>

#include "SDKKlyra.h"

typedef IdentificationClient*(KLYRA_EXPORT_CALL* KlyraFactory)(void);
typedef int32_t(KLYRA_EXPORT_CALL* KlyraSettingsFunction)(const KlyraServiceSettings*);

typedef struct KlyraApi {
  HMODULE module;
  KlyraFactory factory;               /* ordinal 1 */
  KlyraSettingsFunction set_settings; /* ordinal 6 */
} KlyraApi;

/* Loads the DLL; 0 (with a message on standard output) when it or an entry
 * point is missing. */
int load_klyra(KlyraApi* api);

#endif
