// klyra_set_service_settings: KlyraSetServiceSettings with plain arguments.
#include "capi/c_export.h"

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_set_service_settings(
    const char* redirector_host1, int32_t redirector_port1, const char* redirector_host2,
    int32_t redirector_port2, const char* server_host, int32_t server_port,
    int32_t redirector_wait_ms) {
  const KlyraServiceSettings settings{redirector_host1,  redirector_port1, redirector_host2,
                                      redirector_port2,  server_host,      server_port,
                                      redirector_wait_ms};
  return KlyraSetServiceSettings(&settings);
}
