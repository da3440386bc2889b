#include "net/service_settings.h"

#include <cstring>

// The built-in defaults come from the cache variables of the top-level
// CMakeLists.txt (KLYRA_DEFAULT_*), their one definition.

namespace klyra {
namespace {

ServiceSettings Defaults() {
  ServiceSettings s{};
  std::strcpy(s.redirectorHost1, KLYRA_DEFAULT_REDIRECTOR_HOST1);
  s.redirectorPort1 = KLYRA_DEFAULT_REDIRECTOR_PORT;
  std::strcpy(s.redirectorHost2, KLYRA_DEFAULT_REDIRECTOR_HOST2);
  s.redirectorPort2 = KLYRA_DEFAULT_REDIRECTOR_PORT;
  std::strcpy(s.serverHost, KLYRA_DEFAULT_SERVER_HOST);
  s.serverPort = KLYRA_DEFAULT_SERVER_PORT;
  s.redirectorWaitMs = KLYRA_DEFAULT_REDIRECTOR_WAIT_MS;
  return s;
}

ServiceSettings& Settings() {
  static ServiceSettings settings = Defaults();
  return settings;
}

bool Fits(const char* host) {
  return host == nullptr || std::strlen(host) < ServiceSettings::kHostSize;
}

void ReplaceHost(char* field, const char* host) {
  if (host != nullptr) std::strcpy(field, host);
}

void ReplaceNumber(int32_t& field, int32_t value) {
  if (value > 0) field = value;
}

}  // namespace

const ServiceSettings& CurrentSettings() { return Settings(); }

bool ApplySettings(const KlyraServiceSettings& update) {
  if (!Fits(update.redirectorHost1) || !Fits(update.redirectorHost2) || !Fits(update.serverHost)) {
    return false;
  }
  ServiceSettings& s = Settings();
  ReplaceHost(s.redirectorHost1, update.redirectorHost1);
  ReplaceNumber(s.redirectorPort1, update.redirectorPort1);
  ReplaceHost(s.redirectorHost2, update.redirectorHost2);
  ReplaceNumber(s.redirectorPort2, update.redirectorPort2);
  ReplaceHost(s.serverHost, update.serverHost);
  ReplaceNumber(s.serverPort, update.serverPort);
  ReplaceNumber(s.redirectorWaitMs, update.redirectorWaitMs);
  return true;
}

void ResetSettings() { Settings() = Defaults(); }

}  // namespace klyra
