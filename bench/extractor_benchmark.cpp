// Extraction throughput: audio seconds fingerprinted per CPU second, for ten
// seconds of generated audio at 11025, 22050 and 44100 Hz fed in one call.
// Run: build/bench/klyra_extractor_benchmark (counter audio_s_per_cpu_s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fingerprint/fingerprint_extractor.h"

namespace {

// A chord and white noise, at about a quarter of full scale.
std::vector<float> Audio(uint32_t rate, size_t count) {
  std::vector<float> out(count);
  uint32_t noise = 12345;
  for (size_t i = 0; i < count; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = double(i) / rate;
    out[i] = static_cast<float>(0.1 * std::sin(2 * M_PI * 220 * t) +
                                0.05 * std::sin(2 * M_PI * 1760 * t) +
                                0.1 * (double(noise >> 9) / (1 << 23) - 0.5));
  }
  return out;
}

void BM_Extract(benchmark::State& state) {
  const uint32_t rate = static_cast<uint32_t>(state.range(0));
  const int seconds = 10;
  const std::vector<float> audio = Audio(rate, size_t{rate} * seconds);
  for (auto _ : state) {
    klyra::FingerprintExtractor extractor(rate);
    extractor.AddSamples(audio.data(), static_cast<int32_t>(audio.size()));
    int32_t size = 0;
    benchmark::DoNotOptimize(extractor.GetFingerprint(size));
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(double(seconds) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Extract)->Arg(11025)->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
