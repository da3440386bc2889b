// klyra_set_service_settings: KlyraSetServiceSettings with plain arguments,
// ports beyond TCP's refused (the table would use their low 16 bits).
#include <cstdint>
#include <initializer_list>

#include "capi/c_export.h"

namespace {

// The largest value 16 bits hold: 65536 would come out as port 0 in its low 16 bits.
constexpr int32_t kLargestPort = 65535;

}  // namespace

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_set_service_settings(
    const char* redirector_host1, int32_t redirector_port1, const char* redirector_host2,
    int32_t redirector_port2, const char* server_host, int32_t server_port,
    int32_t redirector_wait_ms) {
  // Only the upper end is tested here, so zero and negative ports go on to
  // KlyraSetServiceSettings.
  for (int32_t port : {redirector_port1, redirector_port2, server_port}) {
    if (port > kLargestPort) return KLYRA_USAGE_ERROR;
  }
  // The struct lives for this call alone and carries the caller's host pointers, not copies of the
  // texts.
  const KlyraServiceSettings settings{redirector_host1,  redirector_port1, redirector_host2,
                                      redirector_port2,  server_host,      server_port,
                                      redirector_wait_ms};
  return KlyraSetServiceSettings(&settings);
}
