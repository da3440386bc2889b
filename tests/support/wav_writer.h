// Builds WAV files for tests. In: a format (tag, channels, rate, bits, block
// alignment) and 16-bit samples, or raw chunks for malformed variants; out:
// the file's bytes, or a file written at a path. Samples are encoded as the
// format asks: PCM16, PCM8 (top byte + 128) or G.711 mu-law.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klyra::test {

struct WavFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;
  // 0: channels * bytes per sample (bits / 8).
  uint16_t blockAlignment = 0;

  uint16_t BlockAlignment() const;
};

// The 16-byte format record followed by extra (for longer format chunks).
std::vector<uint8_t> FormatRecord(const WavFormat& format, size_t extra = 0);
// Samples stored as the format's tag and bytes per sample ask.
std::vector<uint8_t> EncodeSamples(const WavFormat& format, const std::vector<int16_t>& samples);
uint8_t EncodeMuLaw(int16_t sample);

// Chunk by chunk: each Chunk call appends id, size and data, plus the pad
// byte after odd-sized data. declaredSize overrides the size field.
class WavBuilder {
 public:
  WavBuilder();  // "RIFF", body size (patched in Bytes()), "WAVE"
  WavBuilder& Chunk(const std::string& id, const std::vector<uint8_t>& data);
  WavBuilder& ChunkDeclaring(const std::string& id, uint32_t declaredSize,
                             const std::vector<uint8_t>& data);
  WavBuilder& Format(const WavFormat& format) { return Chunk("fmt ", FormatRecord(format)); }
  WavBuilder& Data(const WavFormat& format, const std::vector<int16_t>& samples) {
    return Chunk("data", EncodeSamples(format, samples));
  }
  WavBuilder& Raw(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Bytes() const;
  void Save(const std::string& path) const;

 private:
  std::vector<uint8_t> bytes_;
};

// A canonical 44-byte-header file with the given samples.
void WriteWav(const std::string& path, const WavFormat& format,
              const std::vector<int16_t>& samples);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace klyra::test
