#include "degradations.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "audio/excerpt.h"

namespace klyra::bench {
namespace {

void WriteWav(const std::string& path, const Excerpt& excerpt) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(excerpt.rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  sf_write_short(file, excerpt.samples.data(), static_cast<sf_count_t>(excerpt.samples.size()));
  sf_close(file);
}

}  // namespace

Excerpt LoadFirstChannel(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::vector<int16_t> interleaved(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(file, interleaved.data(), info.frames);
  sf_close(file);
  Excerpt excerpt;
  excerpt.rate = static_cast<uint32_t>(info.samplerate);
  for (size_t i = 0; i < interleaved.size(); i += static_cast<size_t>(info.channels)) {
    excerpt.samples.push_back(interleaved[i]);
  }
  return excerpt;
}

namespace {

// Runs sox from in.wav to the output file with the given options around it.
Excerpt Sox(const Excerpt& clean, const std::string& scratch, const std::string& outputOptions,
            const std::string& outputName, const std::string& effects) {
  const std::string in = scratch + "/in.wav";
  const std::string out = scratch + "/" + outputName;
  WriteWav(in, clean);
  const std::string command = "sox -q -V1 " + in + " " + outputOptions + " " + out + " " + effects;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return LoadFirstChannel(out);
}

int16_t Clip(double value) {
  return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

// Noise of the given colour scaled to snrDb below the excerpt's power.
Excerpt AddNoise(const Excerpt& clean, bool pink, double snrDb, std::mt19937& random) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<double> noise(clean.samples.size());
  // Pink: white noise through Paul Kellet's economy filter (-3 dB/octave).
  double b0 = 0, b1 = 0, b2 = 0;
  for (double& n : noise) {
    const double white = gauss(random);
    if (!pink) {
      n = white;
      continue;
    }
    b0 = 0.99765 * b0 + white * 0.0990460;
    b1 = 0.96300 * b1 + white * 0.2965164;
    b2 = 0.57000 * b2 + white * 1.0526913;
    n = b0 + b1 + b2 + white * 0.1848;
  }
  double signalPower = 0, noisePower = 0;
  for (size_t i = 0; i < noise.size(); ++i) {
    signalPower += static_cast<double>(clean.samples[i]) * clean.samples[i];
    noisePower += noise[i] * noise[i];
  }
  const double scale =
      std::sqrt(signalPower / std::max(noisePower, 1e-12) / std::pow(10.0, snrDb / 10.0));
  Excerpt noisy{{}, clean.rate};
  for (size_t i = 0; i < noise.size(); ++i)
    noisy.samples.push_back(Clip(clean.samples[i] + scale * noise[i]));
  return noisy;
}

}  // namespace

std::vector<Degradation> StandardDegradations() {
  return {
      {"clean", Degradation::kClean, 0},
      {"ogg re-encode (q1)", Degradation::kOgg, 1},
      {"white noise 10 dB", Degradation::kWhiteNoise, 10},
      {"white noise 5 dB", Degradation::kWhiteNoise, 5},
      {"white noise 0 dB", Degradation::kWhiteNoise, 0},
      {"pink noise 10 dB", Degradation::kPinkNoise, 10},
      {"pink noise 5 dB", Degradation::kPinkNoise, 5},
      {"pink noise 0 dB", Degradation::kPinkNoise, 0},
      {"telephone 8 kHz mu-law", Degradation::kTelephone, 0},
      {"gain -20 dB", Degradation::kGain, -20},
      {"speed +1%", Degradation::kSpeed, 1.01},
  };
}

Excerpt Degrade(const Excerpt& clean, const Degradation& degradation, std::mt19937& random,
                const std::string& scratch) {
  switch (degradation.kind) {
    case Degradation::kClean:
      return clean;
    case Degradation::kOgg:
      return Sox(clean, scratch, "-C " + std::to_string(static_cast<int>(degradation.amount)),
                 "out.ogg", "");
    case Degradation::kWhiteNoise:
      return AddNoise(clean, false, degradation.amount, random);
    case Degradation::kPinkNoise:
      return AddNoise(clean, true, degradation.amount, random);
    case Degradation::kTelephone:
      // The telephone band, then G.711 mu-law at 8 kHz.
      return Sox(clean, scratch, "-r 8000 -e u-law", "out.wav", "sinc 300-3400");
    case Degradation::kGain: {
      Excerpt quiet{{}, clean.rate};
      const double factor = std::pow(10.0, degradation.amount / 20.0);
      for (const int16_t s : clean.samples) quiet.samples.push_back(Clip(s * factor));
      return quiet;
    }
    case Degradation::kSpeed:
      return Sox(clean, scratch, "", "out.wav", "speed " + std::to_string(degradation.amount));
  }
  return clean;
}

std::vector<uint32_t> ExcerptOffsetsMs(uint32_t seconds, uint32_t rate, size_t count,
                                       std::mt19937& random) {
  std::vector<uint32_t> offsets;
  if (seconds < kExcerptSeconds) return offsets;
  klyra::Excerpt plan;
  klyra::PlanExcerpt(uint64_t{seconds} * rate, 1, rate, plan);
  offsets.push_back(plan.startSeconds * 1000);
  std::uniform_int_distribution<uint32_t> pick(0, (seconds - kExcerptSeconds) * 1000);
  while (offsets.size() < count) offsets.push_back(pick(random));
  return offsets;
}

}  // namespace klyra::bench
