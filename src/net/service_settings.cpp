#include "net/service_settings.h"

#include <cstring>

// The built-in defaults come from the cache variables of the top-level
// CMakeLists.txt (KLYRA_DEFAULT_*), their one definition.

namespace klyra {
namespace {

static_assert(sizeof(KLYRA_DEFAULT_REDIRECTOR_HOST1) <= ServerAddress::kHostSize &&
                  sizeof(KLYRA_DEFAULT_REDIRECTOR_HOST2) <= ServerAddress::kHostSize &&
                  sizeof(KLYRA_DEFAULT_SERVER_HOST) <= ServerAddress::kHostSize,
              "a default host does not fit a host field");

ServiceSettings Defaults() {
  return ServiceSettings{
      ServerAddress(KLYRA_DEFAULT_REDIRECTOR_HOST1, KLYRA_DEFAULT_REDIRECTOR_PORT),
      ServerAddress(KLYRA_DEFAULT_REDIRECTOR_HOST2, KLYRA_DEFAULT_REDIRECTOR_PORT),
      ServerAddress(KLYRA_DEFAULT_SERVER_HOST, KLYRA_DEFAULT_SERVER_PORT),
      KLYRA_DEFAULT_REDIRECTOR_WAIT_MS};
}

ServiceSettings& Settings() {
  static ServiceSettings settings = Defaults();
  return settings;
}

bool Fits(const char* host) { return host == nullptr || ServerAddress::Fits(host); }

// A null host or a port <= 0 keeps the address's current value.
void Replace(ServerAddress& address, const char* host, int32_t port) {
  if (host != nullptr) address.SetHost(host, std::strlen(host));
  if (port > 0) address.SetPort(port);
}

}  // namespace

const ServiceSettings& CurrentSettings() { return Settings(); }

bool ApplySettings(const KlyraServiceSettings& update) {
  if (!Fits(update.redirectorHost1) || !Fits(update.redirectorHost2) || !Fits(update.serverHost)) {
    return false;
  }
  ServiceSettings& s = Settings();
  Replace(s.redirector1, update.redirectorHost1, update.redirectorPort1);
  Replace(s.redirector2, update.redirectorHost2, update.redirectorPort2);
  Replace(s.server, update.serverHost, update.serverPort);
  if (update.redirectorWaitMs > 0) s.redirectorWaitMs = update.redirectorWaitMs;
  return true;
}

void ResetSettings() { Settings() = Defaults(); }

}  // namespace klyra
