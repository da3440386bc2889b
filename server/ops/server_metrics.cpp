/*
 * Counts answered requests in fixed tables of atomics and renders them as Prometheus text. Count
 * adds a request to one outcome counter and to a single latency bucket; Render sums the buckets
 * up, since the format wants each bucket to include the faster ones. Both index the tables by enum
 * value, so Operation and Outcome values must stay below kOperationCount and kOutcomeCount. Other
 * callers append their own families through AppendMetric and PrometheusLabel.
 */
#include "server/ops/server_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace klyra::server {
namespace {

// The counters need atomic additions but no order among themselves. A scrape during Count may
// therefore see the request counted and its latency not yet.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Integers as integers, others with enough digits to read back.
std::string Number(double value) {
  char text[40];
  // Whole numbers below 1e15 are exact in a double. The other format would turn 1234567890 into
  // 1.23456789e+09; it serves values such as 0.0025.
  if (std::floor(value) == value && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.9g", value);
  }
  return text;
}

void AppendHeader(std::string& out, const std::string& name, const char* type,
                  const std::string& help) {
  // The help text goes out unescaped, so it must not contain a line break.
  out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

std::string PrometheusLabel(const std::string& key, const std::string& value) {
  std::string label = key + "=\"";
  for (const char c : value) {
    if (c == '\\' || c == '"') {
      label += '\\';
      label += c;
    } else if (c == '\n') {
      label += "\\n";
    } else {
      label += c;
    }
  }
  return label + "\"";
}

void AppendMetric(std::string& out, const std::string& name, const char* type,
                  const std::string& help, const std::vector<MetricSample>& samples) {
  AppendHeader(out, name, type, help);
  for (const MetricSample& sample : samples) {
    out += name;
    // Labels arrive without braces: shard="0/4" with value 1 gives name{shard="0/4"} 1, and empty
    // labels give just the name and the value.
    if (!sample.labels.empty()) out += "{" + sample.labels + "}";
    out += " " + Number(sample.value) + "\n";
  }
}

void ServerMetrics::Count(const ExchangeRecord& record) {
  const auto operation = static_cast<size_t>(record.operation);
  requests_[operation][static_cast<size_t>(record.outcome)].fetch_add(1, kRelaxed);
  const double seconds = record.latencyMs / 1000.0;
  // Finds the first bound not below the latency, so bounds are inclusive, as "le" requires: 2.5 ms
  // falls in bucket 1 (0.0025), 3 ms in bucket 2 (0.005). Above 10 s the search ends at index 13,
  // the extra last bucket.
  const size_t bucket =
      static_cast<size_t>(std::lower_bound(kBucketSeconds.begin(), kBucketSeconds.end(), seconds) -
                          kBucketSeconds.begin());
  Histogram& histogram = latency_[operation];
  histogram.buckets[bucket].fetch_add(1, kRelaxed);
  // Kept as whole microseconds so that an integer addition is enough: 12.3456 ms adds 12345. A
  // negative latency is raised to 0 first, because converting it to an unsigned integer would be
  // undefined.
  histogram.sumMicroseconds.fetch_add(static_cast<uint64_t>(std::max(0.0, record.latencyMs) * 1000),
                                      kRelaxed);
  if (record.operation == Operation::kUpload && record.outcome == Outcome::kOk) {
    uploads_.fetch_add(1, kRelaxed);
  }
}

std::string ServerMetrics::Render() const {
  std::string out;
  AppendHeader(out, "klyra_requests_total", "counter",
               "Answered requests by operation and outcome.");
  for (size_t operation = 0; operation < kOperationCount; ++operation) {
    const std::string method =
        PrometheusLabel("method", OperationName(static_cast<Operation>(operation)));
    for (size_t outcome = 0; outcome < kOutcomeCount; ++outcome) {
      const uint64_t count = requests_[operation][outcome].load(kRelaxed);
      // Only the outcomes met, but every operation's success: a series
      // that exists from the start makes rates work from the first scrape.
      if (count == 0 && outcome != static_cast<size_t>(Outcome::kOk)) continue;
      out += "klyra_requests_total{" + method + "," +
             PrometheusLabel("outcome", OutcomeName(static_cast<Outcome>(outcome))) + "} " +
             std::to_string(count) + "\n";
    }
  }

  AppendHeader(out, "klyra_request_duration_seconds", "histogram",
               "Time from the whole request read to the whole answer written, by operation.");
  for (size_t operation = 0; operation < kOperationCount; ++operation) {
    const std::string method =
        PrometheusLabel("method", OperationName(static_cast<Operation>(operation)));
    const Histogram& histogram = latency_[operation];
    uint64_t cumulative = 0;
    for (size_t bucket = 0; bucket < histogram.buckets.size(); ++bucket) {
      // Stored counts of 2, 1 and 0 are written as 2, 3 and 3.
      cumulative += histogram.buckets[bucket].load(kRelaxed);
      const std::string bound =
          bucket < kBucketSeconds.size() ? Number(kBucketSeconds[bucket]) : "+Inf";
      out += "klyra_request_duration_seconds_bucket{" + method + "," +
             PrometheusLabel("le", bound) + "} " + std::to_string(cumulative) + "\n";
    }
    out += "klyra_request_duration_seconds_sum{" + method + "} " +
           Number(static_cast<double>(histogram.sumMicroseconds.load(kRelaxed)) / 1e6) + "\n";
    // The count is the running total, not a counter of its own, so it always equals the +Inf
    // bucket, even while other threads are counting.
    out +=
        "klyra_request_duration_seconds_count{" + method + "} " + std::to_string(cumulative) + "\n";
  }

  AppendHeader(out, "klyra_uploads_total", "counter", "Uploads stored by this node.");
  out += "klyra_uploads_total " + std::to_string(uploads_.load(kRelaxed)) + "\n";
  return out;
}

}  // namespace klyra::server
