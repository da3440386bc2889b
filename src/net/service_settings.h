// Process-wide service settings: the two redirectors, the default
// identification server and the bound on a silent redirector's wait. Starts at
// the build-time defaults; the exported settings function replaces fields.
#pragma once

#include <cstdint>

#include "SDKKlyra.h"
#include "base/server_address.h"

namespace klyra {

struct ServiceSettings {
  ServerAddress redirector1;
  ServerAddress redirector2;
  ServerAddress server;
  int32_t redirectorWaitMs;
};

const ServiceSettings& CurrentSettings();

// Replaces the fields that update gives (null host, port or wait <= 0 keep the
// current value). Returns false, changing nothing, when a host does not fit.
bool ApplySettings(const KlyraServiceSettings& update);

// Back to the build-time defaults (used by tests).
void ResetSettings();

}  // namespace klyra
