/*
 * Runs commands inside a Wine prefix and collects their exit status and both output streams. A
 * host program gets wine and its build path put in front; every command then gets bash, the run
 * script and the prefix, and runs as a child process under a time limit.
 */
#include "wine_runner.h"

#include <chrono>
#include <filesystem>

#include "support/child_process.h"

namespace klyra::test {
namespace {

// A group of cases takes a few seconds; the first run in a new prefix may
// also wait for its creation (wineboot), which takes about ten.
constexpr std::chrono::seconds kRunBound{120};

}  // namespace

std::string SharedWinePrefix() { return std::string(KLYRA_WINE_PREFIX_ROOT) + "/shared"; }

// Kept apart from the shared prefix because the identity test writes and deletes registry values
// that would change the identity other tests expect.
std::string IdentityWinePrefix() { return std::string(KLYRA_WINE_PREFIX_ROOT) + "/identity"; }

std::string CrossBuildFile(const std::string& name) {
  return std::string(KLYRA_WIN32_BUILD_DIR) + "/" + name;
}

WineRun RunInPrefix(const std::string& prefix, const std::vector<std::string>& command) {
  std::vector<std::string> full{"/bin/bash", KLYRA_WINE_RUN_SCRIPT, prefix};
  full.insert(full.end(), command.begin(), command.end());
  ChildOptions options;
  options.limit = kRunBound;
  const ChildResult child = RunChild(full, options);
  WineRun run{child.status, child.out, child.err};
  // The status is passed on as the child reported it; this note tells a timeout from an ordinary
  // failure.
  if (child.timedOut) run.errors += "\n(killed after the run bound)\n";
  return run;
}

WineRun RunHost(const std::string& prefix, const std::string& program,
                const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"wine", CrossBuildFile(program)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunInPrefix(prefix, command);
}

std::string WindowsPath(const std::string& linuxPath) {
  // Wine maps Z: to the Linux root by default, so /tmp/a/song.wav becomes Z:\tmp\a\song.wav. A
  // relative path is first resolved against the current directory.
  std::string path = "Z:" + std::filesystem::absolute(linuxPath).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace klyra::test
