// The process's own figures in the names Prometheus clients use, and the
// build: process_cpu_seconds_total, process_start_time_seconds,
// process_virtual_memory_bytes, process_resident_memory_bytes,
// process_open_fds, process_max_fds and klyra_build_info{version}. In:
// /proc/self (stat, statm, fd), /proc/stat's boot time and the file limit;
// out: the samples appended to a metrics text. A figure /proc does not give
// (another system) is left out. Any thread.
#pragma once

#include <string>

namespace klyra::server {

void AppendProcessMetrics(std::string& out);

}  // namespace klyra::server
