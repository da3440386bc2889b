/*
 * Draws a text bar with the count done and the average rate since construction, overwriting one
 * terminal line until Finish ends it.
 */
#include "server/import/progress_bar.h"

#include <cstdio>

namespace klyra::server {
namespace {
constexpr size_t kWidth = 30;
}

ProgressBar::ProgressBar(size_t total, std::string unit, std::ostream& out)
    : total_(total),
      unit_(std::move(unit)),
      out_(out),
      started_(std::chrono::steady_clock::now()) {}

double ProgressBar::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void ProgressBar::Update(size_t done) {
  // 4 of 10 fills 4 * 30 / 10 = 12 cells, and a total of 0 draws a full bar instead of dividing by
  // zero. done must not exceed total, or kWidth - filled wraps around.
  const size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
  const double seconds = Seconds();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f",
                seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0);
  out_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done
       << "/" << total_ << " " << unit_ << ", " << rate << " " << unit_ << "/s" << std::flush;
}

void ProgressBar::Finish() { out_ << "\n" << std::flush; }

}  // namespace klyra::server
