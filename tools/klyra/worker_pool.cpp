/*
 * Shares the indexes from 0 to count - 1 among threads, the caller's included, each drawing the
 * next one from a common counter.
 */
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace klyra::cli {

void RunOnWorkers(size_t count, unsigned jobs, const std::function<Work()>& makeWorker) {
  std::atomic<size_t> next{0};
  const auto run = [&] {
    const Work work = makeWorker();
    for (size_t index = next++; index < count; index = next++) work(index);
  };
  // 8 jobs for 3 indexes give 3 threads; 0 jobs count as 1.
  const size_t threads = std::min<size_t>(std::max(jobs, 1u), std::max<size_t>(count, 1));
  std::vector<std::thread> others;
  for (size_t i = 1; i < threads; ++i) others.emplace_back(run);
  run();
  for (std::thread& thread : others) thread.join();
}

}  // namespace klyra::cli
