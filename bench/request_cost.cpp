// klyra_request_cost: the CPU time of the dearest requests a client may send,
// against that of a normal identification. In: a catalogue (--db, copied to a
// scratch file first: the upload writes); out: one line per request, the
// median thread CPU time of --runs answers through the service (form body to
// answer document, as the HTTP front hands it over) and its ratio to a ten
// second identification. With --uploads N it then uploads N three-minute
// fingerprints (distinct client ids) and prints the resident memory each
// added.
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/url_encode.h"
#include "protocol/request_documents.h"
#include "server/node/node.h"

namespace {

using namespace klyra;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string Form(const std::string& document) {
  return "request=" + UrlEncode(document.data(), document.size());
}

// frames rows of recording, from frame first on, repeated when it is short.
std::vector<uint8_t> Rows(const std::vector<uint8_t>& recording, size_t first, size_t frames) {
  std::vector<uint8_t> rows;
  const size_t available = recording.size() / server::kFingerprintBands;
  for (size_t t = 0; t < frames; ++t) {
    const size_t from = (first + t) % available * server::kFingerprintBands;
    rows.insert(rows.end(), recording.begin() + static_cast<std::ptrdiff_t>(from),
                recording.begin() + static_cast<std::ptrdiff_t>(from + server::kFingerprintBands));
  }
  return rows;
}

std::string Identify(const std::vector<uint8_t>& rows) {
  return Form(
      BuildKlyraRequest("u", "bench", 1, 0, 0, {rows.data(), static_cast<int32_t>(rows.size())}));
}

// An upload by a client id of its own each time, of rows scrambled anew:
// one client's second upload of the same rows would be answered as a
// duplicate, and a copy of the catalogue's recording refused (code 23),
// both without indexing.
std::string Upload(std::vector<uint8_t> rows) {
  static uint32_t uploads = 0;
  const std::string client = "bench-" + std::to_string(++uploads);
  uint32_t state = uploads * 2654435761u;
  for (uint8_t& value : rows) {
    state = state * 1664525u + 1013904223u;
    value ^= static_cast<uint8_t>(state >> 24);
  }
  const UploadTags tags{"Long", "Bench", nullptr, nullptr, nullptr, -1, -1};
  return Form(BuildUploadRequest("u", client.c_str(), 1000, tags,
                                 {rows.data(), static_cast<int32_t>(rows.size())}));
}

// A Ping document whose form body is padded to about bytes with unit.
std::string Flood(const std::string& unit, size_t bytes) {
  std::string document = "<QELVOSDK><METHOD>Ping</METHOD><Q7CID>c</Q7CID>";
  const size_t encodedUnit = Form(unit).size() - Form("").size();
  for (size_t encoded = Form(document).size(); encoded + encodedUnit < bytes;
       encoded += encodedUnit) {
    document += unit;
  }
  return Form(document + "</QELVOSDK>");
}

// Resident memory of this process in bytes (VmRSS).
size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

struct Request {
  std::string name;
  std::function<std::string()> body;  // made anew for every run: uploads consume theirs
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra_request_cost: CPU time of the dearest requests against a normal one"};
  std::string db;
  int runs = 3;
  app.add_option("--db", db, "catalogue file (copied to a scratch file)")->required();
  app.add_option("--runs", runs, "answers per request; the median is shown")->capture_default_str();
  size_t uploads = 0;
  app.add_option("--uploads", uploads, "three-minute uploads whose resident memory is measured");
  std::string indexDir = "none";
  app.add_option("--index-dir", indexDir, "the node's index folder (none: in memory)")
      ->capture_default_str();
  size_t parallel = 0;
  app.add_option("--parallel", parallel,
                 "threads that each answer one identification at the query bound, whose resident "
                 "memory is measured while the threads live on");
  CLI11_PARSE(app, argc, argv);

  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("klyra_request_cost_" + std::to_string(getpid()));
  std::filesystem::copy_file(db, scratch, std::filesystem::copy_options::overwrite_existing);
  // The node klyra-server serve opens, its index in memory; its front
  // listens on a free loopback port but the requests go to its service.
  server::NodeOptions options;
  options.db = scratch.string();
  options.indexDir = indexDir;
  options.listen = {"127.0.0.1", 0};
  options.syncMs = 0;
  options.openUploads = true;
  options.uploadsPerMinute = 0;
  options.unlistedUploadsPerMinute = 0;
  options.unlistedFramesPerDay = 0;
  server::RequestLog log(server::LogLevel::kError, server::LogFormat::kText, std::cerr);
  std::unique_ptr<server::Node> node = server::Node::Open(options, log);
  server::IdentificationService& service = node->Service();
  std::vector<uint8_t> material;
  node->Store().ForEachRecordingAfter(0, 1, [&](const server::RecordingFingerprints& recording) {
    if (material.empty()) material = recording.phases.at(0);
  });

  const server::ServiceLimits limits;
  const size_t bound = limits.queryFrames;
  const size_t maxBody = limits.BodyBytes();
  const std::vector<Request> requests = {
      {"identify, 10 s (333 frames)", [&] { return Identify(Rows(material, 3000, 333)); }},
      {"identify, 120 s (4000 frames, the bound)",
       [&] { return Identify(Rows(material, 0, bound)); }},
      {"identify, largest body (refused, code 10)",
       [&] { return Identify(Rows(material, 0, limits.uploadFrames)); }},
      {"largest body of '<a>' (refused before parsing)", [&] { return Flood("<a>", maxBody); }},
      {"largest body of ' a=\"\"' (refused before parsing)",
       [&] { return Flood(" a=\"\"", maxBody); }},
      {"Ping with 250 attributes, 500 elements",
       [&] {
         std::string document = "<QELVOSDK";
         for (int i = 0; i < 250; ++i) document += " a" + std::to_string(i) + "=\"\"";
         document += "><METHOD>Ping</METHOD><Q7CID>c</Q7CID>";
         for (int i = 0; i < 124; ++i) document += "<b><c/></b>";
         return Form(document + "</QELVOSDK>");
       }},
      {"upload, 2 hours (" + std::to_string(limits.uploadFrames) + " frames, the bound)",
       [&] { return Upload(Rows(material, 0, limits.uploadFrames)); }},
  };

  double normal = 0.0;
  std::printf("%-48s %10s %10s %8s\n", "request", "body", "CPU ms", "ratio");
  for (const Request& request : requests) {
    std::vector<double> times;
    size_t bodyBytes = 0;
    for (int run = 0; run < runs; ++run) {
      std::string body = request.body();
      bodyBytes = body.size();
      const double started = ThreadCpuMs();
      const std::string answer = service.AnswerForm(std::move(body));
      times.push_back(ThreadCpuMs() - started);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    if (normal == 0.0) normal = median;
    std::printf("%-48s %10zu %10.2f %8.1f\n", request.name.c_str(), bodyBytes, median,
                median / normal);
  }
  if (uploads > 0) {
    constexpr size_t kUploadFrames = 6000;
    const size_t before = ResidentBytes();
    for (size_t i = 0; i < uploads; ++i)
      service.AnswerForm(Upload(Rows(material, i * 7919 % 100000, kUploadFrames)));
    const double added =
        static_cast<double>(ResidentBytes() - before) / static_cast<double>(uploads);
    std::printf(
        "%zu uploads of %zu frames (%.1f KiB of fingerprint each): %.0f KiB resident each\n",
        uploads, kUploadFrames, kUploadFrames * server::kFingerprintBands / 1024.0, added / 1024.0);
  }
  if (parallel > 0) {
    // The threads stay until the figure is read, as a server's workers do:
    // what a query leaves in a thread's buffers counts.
    const std::string body = Identify(Rows(material, 0, bound));
    const size_t before = ResidentBytes();
    std::mutex mutex;
    std::condition_variable changed;
    size_t answered = 0;
    bool measured = false;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < parallel; ++i) {
      threads.emplace_back([&] {
        service.AnswerForm(body);
        std::unique_lock<std::mutex> lock(mutex);
        ++answered;
        changed.notify_all();
        changed.wait(lock, [&] { return measured; });
      });
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return answered == parallel; });
    }
    const size_t after = ResidentBytes();
    {
      std::lock_guard<std::mutex> lock(mutex);
      measured = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    std::printf(
        "%zu parallel identifications of %zu frames: %.1f MiB resident more, %.1f MiB "
        "per thread\n",
        parallel, bound, static_cast<double>(after - before) / 1048576.0,
        static_cast<double>(after - before) / 1048576.0 / static_cast<double>(parallel));
  }
  node.reset();
  std::filesystem::remove(scratch);
  return 0;
}
