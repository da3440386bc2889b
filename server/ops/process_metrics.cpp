#include "server/ops/process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "server/ops/server_metrics.h"

namespace klyra::server {
namespace {

MetricSample Sample(double value) { return MetricSample{"", value}; }

// The fields of /proc/self/stat after the command name (which may hold
// blanks and parentheses, so the text after its last ')' is read): field 3,
// the state, comes first.
std::optional<std::vector<std::string>> StatFields() {
  std::ifstream file("/proc/self/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Seconds since the epoch at boot, from /proc/stat's btime line.
std::optional<double> BootTime() {
  std::ifstream file("/proc/stat");
  for (std::string key; file >> key;) {
    if (key == "btime") {
      double seconds = 0;
      if (file >> seconds) return seconds;
      return std::nullopt;
    }
    file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

}  // namespace

void AppendProcessMetrics(std::string& out) {
  // proc(5): utime and stime are fields 14 and 15, starttime field 22, in
  // clock ticks; the list here starts at field 3.
  constexpr size_t kFirstField = 3, kUserTime = 14, kSystemTime = 15, kStartTime = 22;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::optional<std::vector<std::string>> stat = StatFields();
  if (stat && stat->size() > kStartTime - kFirstField && ticks > 0) {
    const auto field = [&](size_t number) { return std::stod((*stat)[number - kFirstField]); };
    AppendMetric(out, "process_cpu_seconds_total", "counter",
                 "Total user and system CPU time spent in seconds.",
                 {Sample((field(kUserTime) + field(kSystemTime)) / ticks)});
    if (const std::optional<double> boot = BootTime()) {
      AppendMetric(out, "process_start_time_seconds", "gauge",
                   "Start time of the process since unix epoch in seconds.",
                   // In whole seconds: the metrics text keeps 9 digits of
                   // a fraction, 10 s at today's epoch seconds.
                   {Sample(std::floor(*boot + field(kStartTime) / ticks))});
    }
  }
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  if (statm >> pages >> resident) {
    const auto page = static_cast<double>(sysconf(_SC_PAGESIZE));
    AppendMetric(out, "process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.",
                 {Sample(pages * page)});
    AppendMetric(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
                 {Sample(resident * page)});
  }
  std::error_code error;
  size_t open = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++open;
  }
  if (!error) {
    AppendMetric(out, "process_open_fds", "gauge", "Number of open file descriptors.",
                 {Sample(static_cast<double>(open))});
  }
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    AppendMetric(out, "process_max_fds", "gauge", "Maximum number of open file descriptors.",
                 {Sample(static_cast<double>(files.rlim_cur))});
  }
  AppendMetric(out, "klyra_build_info", "gauge", "1, labelled with the version of this build.",
               {MetricSample{PrometheusLabel("version", KLYRA_VERSION), 1}});
}

}  // namespace klyra::server
