// Work over a list on several threads. In: the number of items, the number
// of threads (the calling thread is one of them) and a maker of workers;
// out: every index below count handed exactly once to some worker, in
// increasing order of taking. Each thread calls makeWorker once, so that
// state a worker must not share (an SDK client) lives in what it returns.
// Returns when every item is done.
#pragma once

#include <cstddef>
#include <functional>

namespace klyra::cli {

using Work = std::function<void(size_t index)>;

void RunOnWorkers(size_t count, unsigned jobs, const std::function<Work()>& makeWorker);

}  // namespace klyra::cli
