#include "host_api.h"

#include <stdio.h>

int load_klyra(KlyraApi* api) {
  api->module = LoadLibraryA("SDKKlyra.dll");
  if (api->module == NULL) {
    printf("FAIL load: LoadLibrary(SDKKlyra.dll) failed with error %lu\n", GetLastError());
    return 0;
  }
  api->factory = (KlyraFactory)(void*)GetProcAddress(api->module, MAKEINTRESOURCEA(1));
  api->set_settings =
      (KlyraSettingsFunction)(void*)GetProcAddress(api->module, MAKEINTRESOURCEA(6));
  if (api->factory == NULL || api->set_settings == NULL) {
    printf("FAIL load: ordinal 1 or 6 is not exported\n");
    return 0;
  }
  return 1;
}
