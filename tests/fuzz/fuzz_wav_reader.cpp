// The WAV reader on a file holding the input: opening, skipping and reading
// samples in the pattern of a file identification.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/wav_reader.h"

namespace {

// One file per process, rewritten for every input.
const std::string& InputPath() {
  static const std::string path = "/tmp/klyra_fuzz_wav_" + std::to_string(getpid()) + ".wav";
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  try {
    klyra::WavFormatInfo info{};
    klyra::WavReader reader(InputPath().c_str(), info);
    std::vector<int16_t> samples(4096);
    reader.SkipSamples(reader.TotalSamples() / 2);
    while (reader.ReadSamples(samples.data(), static_cast<uint32_t>(samples.size())) > 0) {
    }
  } catch (const klyra::WavReaderException&) {
  }
  return 0;
}
