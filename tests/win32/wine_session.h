// Fixture of the wine groups that talk to servers: a scripted server on
// 127.0.0.1 that the DLL in wine uses as its default server (redirectors
// refuse unless a test starts one), and expected bytes computed with the
// native library from the signal the C hosts also generate (wine_signal.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_output.h"
#include "protocol/request_documents.h"
#include "support/loopback_server.h"

namespace klyra::test {

// Registered by every session; a blank, "&" and "<>" test both encodings.
inline const char* kWineClientId = "wine client & <7>";

class WineSessionTest : public ::testing::Test {
 protected:
  // The identification server, one script per connection in order.
  void StartServer(std::vector<Script> scripts);
  // Host arguments: redirector ports (refused by default), server, client id.
  std::vector<std::string> SessionArguments(int32_t redirector1 = 0, int32_t redirector2 = 0) const;
  // Runs host.exe GROUP with the session arguments, then extra.
  HostOutput RunSession(const std::string& group, const std::vector<std::string>& extra = {},
                        const std::string& prefix = SharedWinePrefix(), int32_t redirector1 = 0,
                        int32_t redirector2 = 0);
  // The request of the index-th connection to the server.
  std::string Request(size_t index);

  std::unique_ptr<LoopbackServer> server_;
};

// count samples of wine_signal.h from first on.
std::vector<int16_t> WineSamples(int32_t first, int32_t count);

// The fingerprint bytes of samples at the suite's rate, as the native
// library computes them, and a view of them for the request builders.
std::vector<uint8_t> FingerprintOf(const std::vector<int16_t>& samples);
FingerprintBytes View(const std::vector<uint8_t>& bytes);

using ValueTable = std::vector<std::pair<std::string, std::string>>;

// table with "prefix." before every key.
ValueTable Prefixed(const std::string& prefix, const ValueTable& table);

// Every key of expected has exactly its value among the host's value lines.
void ExpectValues(const HostOutput& output, const ValueTable& expected);

}  // namespace klyra::test
