// Identification round trip on loopback against the scripted test server
// (redirector query, fingerprint, POST, answer with three songs), beside the
// fingerprint of the same samples alone: the difference is what the network
// part of an identification costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/process_values.h"
#include "client/audio_fingerprint.h"
#include "client/client_object.h"
#include "net/service_settings.h"
#include "support/loopback_server.h"

namespace {

// Sizes both script lists and the registered iteration count, so each server holds exactly one
// scripted answer per timed round trip.
constexpr int kIterations = 400;

// Ten seconds of a 440 Hz tone whose loudness swells at 0.7 Hz: 110250 samples at 11025 Hz. The
// peak is at most 9000 * 1.5 = 13500, which fits 16 bits.
std::vector<int16_t> Excerpt(int32_t rate) {
  std::vector<int16_t> samples(static_cast<size_t>(10 * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    samples[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) *
                                      (1.0 + 0.5 * std::sin(2 * M_PI * 0.7 * t)));
  }
  return samples;
}

void FingerprintOnly(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  // Made before the loop, so the cost of the sines stays out of the timing.
  const std::vector<int16_t> samples = Excerpt(rate);
  for (auto _ : state) {
    klyra::AudioFingerprint fingerprint(samples.data(), static_cast<int32_t>(samples.size()), rate);
    // Uses the result, so the compiler cannot drop the work being measured.
    benchmark::DoNotOptimize(fingerprint.Bytes().bytes);
  }
}

void IdentifyRoundTrip(benchmark::State& state) {
  using namespace klyra::test;
  const int32_t rate = static_cast<int32_t>(state.range(0));
  const std::vector<int16_t> samples = Excerpt(rate);
  const std::string songs =
      "<QELVOSDK><RESULT><RESULTCODE><CODE>0</CODE></RESULTCODE><RESULTLIST>"
      "<SONG><TIT2>One</TIT2><SONGIDWCS>1-1</SONGIDWCS><CONFIDENCE>90</CONFIDENCE></SONG>"
      "<SONG><TIT2>Two</TIT2></SONG><SONG><TIT2>Three</TIT2></SONG></RESULTLIST></RESULT>"
      "</QELVOSDK>";
  // Every round trip asks the redirector, which names the service.
  const std::vector<Script> answers(kIterations,
                                    Script().Send(LengthAnswer("HTTP/1.0 200 OK", songs)));
  // Started before the redirector, because the redirector's answer has to carry this server's
  // port.
  LoopbackServer service(answers);
  const std::string where = "127.0.0.1\n" + std::to_string(service.Port());
  const std::vector<Script> redirects(kIterations,
                                      Script().Send(LengthAnswer("HTTP/1.1 200 OK", where)));
  LoopbackServer redirector(redirects);
  // Both redirector entries name the same loopback server. By the struct's rule the final wait of
  // 0 keeps the one in force.
  const KlyraServiceSettings settings{"127.0.0.1",
                                      redirector.Port(),
                                      "127.0.0.1",
                                      redirector.Port(),
                                      "127.0.0.1",
                                      service.Port(),
                                      0};
  // The settings and the client id are process-wide, so they are set before the first operation
  // reads them.
  klyra::ApplySettings(settings);
  klyra::SetClientId("bench");
  IdentificationClient* client = new klyra::ClientObject;
  for (auto _ : state) {
    // A result of 0 with other than three songs also counts as a failure; the count is asked for
    // only after a 0. The break still leads to the Release below.
    if (client->IdentifyAudio(samples.data(), static_cast<int32_t>(samples.size()), rate, 0, 0,
                              1) != 0 ||
        client->GetResultCount() != 3) {
      state.SkipWithError(client->GetErrorMessage());
      break;
    }
  }
  client->Release();
}

}  // namespace

BENCHMARK(FingerprintOnly)->Arg(11025)->Arg(44100)->Unit(benchmark::kMicrosecond);
// A fixed count stops the library from choosing its own, which would not match the prepared
// scripts.
BENCHMARK(IdentifyRoundTrip)
    ->Arg(11025)
    ->Arg(44100)
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
