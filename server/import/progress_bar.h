// A one-line progress bar for long command-line jobs. In: the total count and
// the count done so far; out: "\r[#####.....] 4/10 tracks, 1.9 tracks/s" on
// the given stream, redrawn in place, ended with a line feed by Finish.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace klyra::server {

class ProgressBar {
 public:
  ProgressBar(size_t total, std::string unit, std::ostream& out);
  void Update(size_t done);
  void Finish();
  double Seconds() const;

 private:
  size_t total_;
  std::string unit_;
  std::ostream& out_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace klyra::server
