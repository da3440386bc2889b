// Runs programs of the Windows cross build under wine in a private 32-bit
// prefix (scripts/wine-run.sh makes it on first use). In: prefix, program and
// arguments; out: exit code and standard output. A run that outlasts its
// bound is killed and reported as failed.
#pragma once

#include <string>
#include <vector>

namespace klyra::test {

struct WineRun {
  int exitCode = -1;   // -1 when the run could not start or was killed
  std::string output;  // standard output
  std::string errors;  // standard error (wine's own messages among them)
};

// The prefix shared by the suite's tests that leave the registry alone, and
// the one of the tests that write user identities into it.
std::string SharedWinePrefix();
std::string IdentityWinePrefix();

// Path of a file of the cross build (SDKKlyra.dll, host.exe, ...).
std::string CrossBuildFile(const std::string& name);

// wine PROGRAM ARGS..., program being a file of the cross build.
WineRun RunHost(const std::string& prefix, const std::string& program,
                const std::vector<std::string>& arguments);

// Any command in the prefix's environment (for example wine reg add ...).
WineRun RunInPrefix(const std::string& prefix, const std::vector<std::string>& command);

// The Windows path under which wine programs see a Linux path (drive Z:).
std::string WindowsPath(const std::string& linuxPath);

}  // namespace klyra::test
