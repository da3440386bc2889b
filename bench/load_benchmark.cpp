// klyra_load_benchmark: identifications per second and latency of the
// service under load. "run" starts --clients processes of "client", each an
// SDK host with its own client id that replays pre-built request documents
// (klyra_load_catalogue) through the SDK's own network path: the redirector
// query, then a new connection and the HTTP POST for every identification.
// Only the service's side is measured: fingerprints were computed
// beforehand. Out: one row with the rate, p50/p99 latency of the whole
// identification (redirector query included), errors and wrong answers.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/error_text.h"
#include "base/process_values.h"
#include "client/service_call.h"
#include "net/server_selection.h"
#include "net/service_settings.h"

extern char** environ;

namespace {

using namespace klyra;
using Clock = std::chrono::steady_clock;

struct Request {
  std::string title;  // of the best match; "-" when nothing may match
  std::string document;
};

std::vector<Request> ReadRequests(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Request> requests;
  Request request;
  size_t size = 0;
  while (std::getline(in, request.title) && in >> size && in.get() == '\n') {
    request.document.resize(size);
    in.read(request.document.data(), static_cast<std::streamsize>(size));
    in.get();
    requests.push_back(request);
  }
  if (requests.empty()) throw std::runtime_error("no requests in " + path);
  return requests;
}

// The first SONG's title in an answer, "-" for none; empty for a failure.
std::string BestTitle(const std::string& body) {
  if (body.find("<CODE>0</CODE>") == std::string::npos) return "";
  const size_t song = body.find("<SONG>");
  if (song == std::string::npos) return "-";
  const size_t open = body.find("<TIT2>", song);
  const size_t close = body.find("</TIT2>", open);
  if (open == std::string::npos || close == std::string::npos) return "(untitled)";
  return body.substr(open + 6, close - open - 6);
}

enum class Outcome { kRight, kWrong, kFailed };

// One identification as the SDK makes it, after fingerprinting; *answered
// gets the title answered ("-" for none) when it is wrong.
Outcome Identify(const Request& request, std::string* answered) {
  ServerAddress server = CurrentSettings().server;
  try {
    SelectServer(server);
    ServiceCall call(server);
    ErrorText error;
    if (call.Post(request.document, nullptr, error) != 0) return Outcome::kFailed;
    const std::string title = BestTitle(call.Body());
    if (title.empty()) return Outcome::kFailed;
    if (title == request.title) return Outcome::kRight;
    *answered = title;
    return Outcome::kWrong;
  } catch (...) {
    // The SDK's exceptions of every kind: a network failure here.
    return Outcome::kFailed;
  }
}

struct ClientOptions {
  std::string redirector;
  std::string clientId;
  std::string requests;
  std::string out;
  double warmup = 1.0;
  double seconds = 10.0;
  size_t start = 0;
};

void PointAt(const std::string& redirector) {
  const size_t colon = redirector.rfind(':');
  const std::string host = redirector.substr(0, colon);
  const int32_t port = std::stoi(redirector.substr(colon + 1));
  ApplySettings(
      KlyraServiceSettings{host.c_str(), port, host.c_str(), port, host.c_str(), port, 2000});
}

// Writes "<right> <wrong> <failed>" and then one latency in microseconds per
// line, for the identifications that ended in the measured span; and into
// out.misses one line per wrong answer: the request's index in the file,
// the title expected and the one answered, tab-separated.
int Client(const ClientOptions& options) {
  const std::vector<Request> requests = ReadRequests(options.requests);
  PointAt(options.redirector);
  SetClientId(options.clientId.c_str());
  const Clock::time_point measured =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.warmup));
  const Clock::time_point end = measured + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(options.seconds));
  size_t counts[3] = {0, 0, 0};
  std::vector<long long> latencies;
  std::ofstream misses(options.out + ".misses");
  for (size_t i = options.start; Clock::now() < end; ++i) {
    const Clock::time_point started = Clock::now();
    const Request& request = requests[i % requests.size()];
    std::string answered;
    const Outcome outcome = Identify(request, &answered);
    const Clock::time_point ended = Clock::now();
    if (started < measured || ended > end) continue;
    ++counts[static_cast<int>(outcome)];
    if (outcome == Outcome::kWrong)
      misses << i % requests.size() << "\t" << request.title << "\t" << answered << "\n";
    latencies.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(ended - started).count());
  }
  std::ofstream out(options.out);
  out << counts[0] << " " << counts[1] << " " << counts[2] << "\n";
  for (const long long latency : latencies) out << latency << "\n";
  return out ? 0 : 1;
}

struct RunOptions {
  ClientOptions client;
  unsigned clients = 8;
  std::string label = "run";
  unsigned cores = 1;  // given to the nodes, for the rate per core
  std::string misses;  // where the clients' wrong answers are gathered, if set
};

pid_t Spawn(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + arguments[0]);
  }
  return pid;
}

double Percentile(std::vector<long long>& sorted, double fraction) {
  if (sorted.empty()) return 0.0;
  const auto index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return static_cast<double>(sorted[index]) / 1000.0;
}

int Run(const RunOptions& options) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("klyra-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<pid_t> children;
  std::vector<std::string> outputs;
  for (unsigned i = 0; i < options.clients; ++i) {
    outputs.push_back((scratch / ("client" + std::to_string(i))).string());
    children.push_back(Spawn(
        {"/proc/self/exe", "client", "--redirector", options.client.redirector, "--cid",
         options.label + "-client-" + std::to_string(i), "--requests", options.client.requests,
         "--out", outputs.back(), "--warmup", std::to_string(options.client.warmup), "--seconds",
         std::to_string(options.client.seconds), "--start", std::to_string(i * 37)}));
  }
  size_t counts[3] = {0, 0, 0};
  std::vector<long long> latencies;
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    waitpid(children[i], &status, 0);
    std::ifstream in(outputs[i]);
    size_t right = 0, wrong = 0, failed = 0;
    if (!(in >> right >> wrong >> failed))
      throw std::runtime_error("client " + outputs[i] + " failed");
    counts[0] += right;
    counts[1] += wrong;
    counts[2] += failed;
    for (long long latency = 0; in >> latency;) latencies.push_back(latency);
  }
  if (!options.misses.empty()) {
    std::ofstream gathered(options.misses);
    // An empty stream's buffer would set the output's fail bit.
    for (const std::string& output : outputs) {
      std::ifstream in(output + ".misses");
      if (in.peek() != std::ifstream::traits_type::eof()) gathered << in.rdbuf();
    }
  }
  std::filesystem::remove_all(scratch);
  std::sort(latencies.begin(), latencies.end());
  const double rate = static_cast<double>(latencies.size()) / options.client.seconds;
  std::printf("| %s | %u | %u | %zu | %.0f | %.0f | %.1f | %.1f | %zu | %zu |\n",
              options.label.c_str(), options.cores, options.clients, latencies.size(), rate,
              rate / options.cores, Percentile(latencies, 0.5), Percentile(latencies, 0.99),
              counts[2], counts[1]);
  return counts[2] == 0 && counts[1] == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra_load_benchmark: identification load on klyra-server nodes"};
  app.require_subcommand(1);
  RunOptions run;
  ClientOptions& client = run.client;
  const auto common = [&](CLI::App* command) {
    command->add_option("--redirector", client.redirector, "HOST:PORT of the redirector")
        ->required();
    command->add_option("--requests", client.requests, "request file of klyra_load_catalogue")
        ->required();
    command->add_option("--warmup", client.warmup, "seconds not measured first")
        ->capture_default_str();
    command->add_option("--seconds", client.seconds, "seconds measured")->capture_default_str();
  };
  CLI::App* runCommand = app.add_subcommand("run", "start the clients, print a table row");
  common(runCommand);
  runCommand->add_option("--clients", run.clients, "client processes")->capture_default_str();
  runCommand->add_option("--label", run.label, "the row's name")->capture_default_str();
  runCommand->add_option("--cores", run.cores, "cores the nodes run on")->capture_default_str();
  runCommand->add_option(
      "--misses", run.misses,
      "file of the wrong answers: request index, title expected, title answered");
  CLI::App* clientCommand = app.add_subcommand("client", "one client process (run starts them)");
  common(clientCommand);
  clientCommand->add_option("--cid", client.clientId, "client id")->required();
  clientCommand->add_option("--out", client.out, "result file")->required();
  clientCommand->add_option("--start", client.start, "first request index");
  CLI11_PARSE(app, argc, argv);
  try {
    return *runCommand ? Run(run) : Client(client);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "klyra_load_benchmark: %s\n", error.what());
    return 1;
  }
}
