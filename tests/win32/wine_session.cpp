/*
 * Feeds the wine host programs the port of a scripted loopback server and compares what they
 * report and send with values computed natively. A test that wants answers calls StartServer
 * before RunSession, and Request needs it too, since it uses server_ unchecked. Expected bytes run
 * from WineSamples through FingerprintOf to View.
 */
#include "wine_session.h"

#include "client/audio_fingerprint.h"
#include "wine_signal.h"

namespace klyra::test {

void WineSessionTest::StartServer(std::vector<Script> scripts) {
  server_ = std::make_unique<LoopbackServer>(std::move(scripts));
}

std::vector<std::string> WineSessionTest::SessionArguments(int32_t redirector1,
                                                           int32_t redirector2) const {
  // Zero stands for a redirector the test did not choose and becomes a port from UnusedPort.
  const auto port = [](int32_t given) {
    return std::to_string(given != 0 ? given : LoopbackServer::UnusedPort());
  };
  return {port(redirector1), port(redirector2),
          std::to_string(server_ != nullptr ? server_->Port() : LoopbackServer::UnusedPort()),
          kWineClientId};
}

HostOutput WineSessionTest::RunSession(const std::string& group,
                                       const std::vector<std::string>& extra,
                                       const std::string& prefix, int32_t redirector1,
                                       int32_t redirector2) {
  std::vector<std::string> arguments = SessionArguments(redirector1, redirector2);
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunGroup(prefix, group, arguments);
}

std::string WineSessionTest::Request(size_t index) {
  const auto requests = server_->Requests(index + 1);
  // Asking for index + 1 requests makes the wanted one the last; a shorter list gives a
  // placeholder, so a comparison fails instead of reading past the end.
  return requests.size() > index ? requests[index] : std::string("<no request>");
}

std::vector<int16_t> WineSamples(int32_t first, int32_t count) {
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    samples[static_cast<size_t>(i)] = klyra_test_sample(first + i);
  return samples;
}

std::vector<uint8_t> FingerprintOf(const std::vector<int16_t>& samples) {
  AudioFingerprint fingerprint(samples.data(), static_cast<int32_t>(samples.size()),
                               KLYRA_TEST_RATE);
  const FingerprintBytes bytes = fingerprint.Bytes();
  return std::vector<uint8_t>(bytes.bytes, bytes.bytes + bytes.size);
}

// The result points into bytes and owns nothing, so the vector must outlive it.
FingerprintBytes View(const std::vector<uint8_t>& bytes) {
  return {bytes.data(), static_cast<int32_t>(bytes.size())};
}

ValueTable Prefixed(const std::string& prefix, const ValueTable& table) {
  ValueTable prefixed;
  for (const auto& [key, value] : table) prefixed.emplace_back(prefix + "." + key, value);
  return prefixed;
}

void ExpectValues(const HostOutput& output, const ValueTable& expected) {
  for (const auto& [key, value] : expected) {
    size_t seen = 0;
    for (const auto& [name, actual] : output.values) {
      if (name != key) continue;
      ++seen;
      EXPECT_EQ(actual, value) << key;
    }
    // A missing key leaves seen at 0 and a repeated one takes it to 2 or more, and both fail here;
    // host values that expected does not name are ignored.
    EXPECT_EQ(seen, 1u) << key << " reported " << seen << " times";
  }
}

}  // namespace klyra::test
