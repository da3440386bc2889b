// A node gives back the memory of large requests: after bursts of parallel
// requests of the largest body its resident size returns to where it was.
// glibc keeps such buffers in the heap (its mapping threshold rises past the
// first one freed), so without the server's own care tens of MiB stayed per
// burst, a gigabyte with larger bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/url_encode.h"
#include "protocol/request_documents.h"
#include "raw_http.h"
#include "server/service/identification_service.h"
#include "server_process.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

// Resident memory of process pid, in KiB (VmRSS of its status).
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The SDK's identification of frames rows of varied bytes, as a POST.
std::string IdentifyRequestBytes(size_t frames) {
  std::vector<uint8_t> rows(frames * 10);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 131 % 251);
  const std::string document =
      BuildKlyraRequest("u", "memory", 1, 0, 0, {rows.data(), static_cast<int32_t>(rows.size())});
  const std::string body = "request=" + UrlEncode(document.data(), document.size());
  return "POST /klyra HTTP/1.0\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

TEST(MemoryReturn, LargeRequestsLeaveNoResidentMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in quarantine";
#else
  TempDir dir;
  ServerProcess node(
      // One peer sends all 16: its share of the budget (a quarter) must hold them.
      {"serve", "--db", dir.File("catalogue.db"), "--create", "--threads", "8", "--quiet",
       "--max-inflight-mib", "256"},
      dir.File("node.log"));
  // The largest body the node takes, refused after reading (code 10).
  const std::string request = IdentifyRequestBytes(server::ServiceLimits().uploadFrames);
  const auto burst = [&] {
    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i) {
      clients.emplace_back([&] {
        const std::string answer = Exchange(node.Port(), request, std::chrono::seconds(30));
        EXPECT_NE(answer.find("<CODE>10</CODE>"), std::string::npos) << answer.substr(0, 200);
      });
    }
    for (std::thread& client : clients) client.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  burst();  // thread arenas and first buffers
  const long before = ResidentKiB(node.Pid());
  for (int i = 0; i < 3; ++i) burst();
  const long after = ResidentKiB(node.Pid());
  // 16 bodies of 3.3 MB are 53 MB; what stays is a few MiB of heap.
  EXPECT_LT(after - before, 12 * 1024) << before << " KiB before, " << after << " KiB after";
#endif
}

}  // namespace
}  // namespace klyra::test
