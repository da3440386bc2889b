// Verify: asks the server whether, and where, a recording matches a song. In:
// the song's id, its server fields (rewritten by server selection) and error
// text, the recording; out: a result code and, on 0, the match flag and
// position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/error_text.h"

namespace klyra {

struct VerifyAudio {
  const int16_t* samples;
  int32_t count;
  int32_t sampleRate;
  int32_t offsetMs;
  int32_t durationMs;
};

// A record's server: its host text with the room it was created with.
struct ServerField {
  char* host;
  size_t hostRoom;
  int32_t* port;
};

int32_t RunVerify(const char* songId, const ServerField& server, const VerifyAudio& audio,
                  ErrorText& error, int32_t* matched, int32_t* position);

}  // namespace klyra
