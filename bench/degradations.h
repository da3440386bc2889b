// The degradations of the matcher benchmark. In: a clean excerpt of mono
// 16-bit samples and its rate; out: the degraded excerpt (samples and rate)
// as a client would fingerprint it. Codec and resampling steps run sox on
// files in a scratch folder; noise, gain and mixing are computed here.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace klyra::bench {

struct Excerpt {
  std::vector<int16_t> samples;
  uint32_t rate = 0;
};

struct Degradation {
  std::string name;
  enum Kind { kClean, kOgg, kWhiteNoise, kPinkNoise, kTelephone, kGain, kSpeed } kind;
  double amount = 0.0;  // SNR in dB, gain in dB, or speed factor
};

// The rows of the benchmark table, in order.
std::vector<Degradation> StandardDegradations();

// The first channel of an audio file as 16-bit samples, as a client reading
// a stereo file hands it over.
Excerpt LoadFirstChannel(const std::string& path);

// Length of every query excerpt, as the client sends at most.
constexpr uint32_t kExcerptSeconds = 10;

// Excerpt starts in milliseconds for a track of seconds at rate: first the
// client's standard excerpt (the start its excerpt rule picks), then random
// ones, count in all; none for a track shorter than one excerpt.
std::vector<uint32_t> ExcerptOffsetsMs(uint32_t seconds, uint32_t rate, size_t count,
                                       std::mt19937& random);

// scratch: an existing folder for sox's files.
Excerpt Degrade(const Excerpt& clean, const Degradation& degradation, std::mt19937& random,
                const std::string& scratch);

}  // namespace klyra::bench
