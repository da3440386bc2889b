// Verify: asks the server whether, and where, a recording matches a song. In:
// the song's id, its server address (rewritten by server selection), listener
// (asked at stage 4 while the request goes out and the answer is awaited; not
// owned) and error text, the recording; out: a result code and, on 0, the
// match flag and position.
#pragma once

#include <cstdint>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/server_address.h"

namespace klyra {

struct VerifyAudio {
  const int16_t* samples;
  int32_t count;
  int32_t sampleRate;
  int32_t offsetMs;
  int32_t durationMs;
};

int32_t RunVerify(const char* songId, ServerAddress& server, const VerifyAudio& audio,
                  ProgressListener* listener, ErrorText& error, int32_t* matched,
                  int32_t* position);

}  // namespace klyra
