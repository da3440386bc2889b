// The server's request counters and latency histograms, and the Prometheus
// text exposition format (version 0.0.4) they are read in. In: exchange
// records; out: the metric families as text, to which the caller appends its
// own with AppendMetric. Counting is a few relaxed atomic additions, no
// lock: cheap on the request path and safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/request/exchange_record.h"

namespace klyra::server {

// One sample of a metric: its labels ("name=\"value\"" pairs, joined by
// commas, values escaped with PrometheusLabel) and value.
struct MetricSample {
  std::string labels;
  double value = 0.0;
};

// "key=\"value\"" with value escaped for a label (backslash, quote, newline).
std::string PrometheusLabel(const std::string& key, const std::string& value);

// A metric family of type ("gauge" or "counter"): its HELP and TYPE lines
// and one line per sample.
void AppendMetric(std::string& out, const std::string& name, const char* type,
                  const std::string& help, const std::vector<MetricSample>& samples);

class ServerMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds: 1 ms to 10 s.
  static constexpr std::array<double, 13> kBucketSeconds = {
      0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};

  ServerMetrics() = default;
  ServerMetrics(const ServerMetrics&) = delete;
  ServerMetrics& operator=(const ServerMetrics&) = delete;

  void Count(const ExchangeRecord& record);
  // klyra_requests_total, klyra_request_duration_seconds and
  // klyra_uploads_total; operations never asked for show zeros.
  std::string Render() const;

 private:
  struct Histogram {
    std::array<std::atomic<uint64_t>, kBucketSeconds.size() + 1> buckets{};  // last: above all
    std::atomic<uint64_t> sumMicroseconds{0};
  };

  std::array<std::array<std::atomic<uint64_t>, kOutcomeCount>, kOperationCount> requests_{};
  std::array<Histogram, kOperationCount> latency_{};
  std::atomic<uint64_t> uploads_{0};
};

}  // namespace klyra::server
