// Samples as the tables take them, one channel. In: interleaved 16-bit frames
// of one or two channels (not owned); out: the mono samples (the caller's own
// buffer for one channel, a copy of the left channel for two), valid while
// this object lives. Other channel counts are refused by the caller first.
#pragma once

#include <cstdint>
#include <vector>

namespace klyra::capi {

class MonoSamples {
 public:
  // Whether channels is a count the C interface accepts (1 or 2).
  static bool Accepts(int32_t channels) { return channels == 1 || channels == 2; }

  // Null samples or a frame count below 1 pass through unchanged, so that the
  // tables judge them.
  MonoSamples(const int16_t* samples, int32_t frames, int32_t channels);

  const int16_t* Data() const { return data_; }

 private:
  std::vector<int16_t> left_;
  const int16_t* data_;
};

}  // namespace klyra::capi
