// Reader of RIFF/WAVE files: linear PCM with one or two bytes per sample and
// G.711 mu-law with one byte per sample, any channel count. In: a path; out:
// the format and 16-bit signed samples, channels interleaved as stored. Counts
// are samples over all channels. Failures raise WavReaderException.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/file.h"

namespace klyra {

// Filled in by opening, each value as stored in the format chunk.
struct WavFormatInfo {
  int32_t channels;
  uint32_t sampleRate;
  int32_t bitsPerSample;
};

// Carries one of the reader's constant message texts.
class WavReaderException : public std::exception {
 public:
  explicit WavReaderException(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

class WavReader {
 public:
  // Format tags the reader decodes.
  static constexpr uint16_t kFormatPcm = 1;
  static constexpr uint16_t kFormatMuLaw = 7;

  // Opens and checks the file; afterwards the cursor stands on the first
  // audio byte. Throws WavReaderException and holds no file on failure.
  WavReader(const char* path, WavFormatInfo& info);
  ~WavReader() = default;
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // Samples the data chunk declares (data size / bytes per sample); the file
  // may hold fewer, in which case reads come back short.
  uint32_t TotalSamples() const { return totalSamples_; }
  // Moves the cursor forward by count samples; past the end is allowed.
  void SkipSamples(uint64_t count);
  // Reads up to count samples into buffer (room for count values) and returns
  // how many were read. Throws WavReaderException for formats it cannot decode.
  uint32_t ReadSamples(int16_t* buffer, uint32_t count);

  uint16_t FormatTag() const { return formatTag_; }
  // Block alignment / channels: 1 or 2 for the decodable formats.
  uint32_t BytesPerSample() const { return bytesPerSample_; }

 private:
  platform::ReadOnlyFile file_;
  uint16_t formatTag_ = 0;
  uint32_t bytesPerSample_ = 0;
  uint32_t totalSamples_ = 0;
};

}  // namespace klyra
