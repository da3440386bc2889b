// The identification proper: server selection, fingerprint, request of METHOD
// Klyra, answer into Song records. In: mono 16-bit samples and the client's
// fields; out: a result code, and on CODE 0 the client's result list replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"

namespace klyra {

struct IdentifyAudioRequest {
  const int16_t* samples;
  int32_t count;
  int32_t sampleRate;
  int32_t offsetMs;    // sent as TOFFS when positive
  int32_t durationMs;  // sent as TLEN when positive
  int32_t action;      // sent in hexadecimal as Q7ACT and ACTIONID
};

// The parts of a client that an identification reads and writes.
struct IdentifyClientFields {
  char* host;  // rewritten by server selection
  size_t hostRoom;
  int32_t& port;
  ProgressListener* listener;
  ErrorText& error;
  std::vector<Song*>& results;
};

int32_t IdentifyAudioInternal(const IdentifyAudioRequest& request,
                              const IdentifyClientFields& client);

}  // namespace klyra
