#include "wine_runner.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace klyra::test {
namespace {

// A group of cases takes a few seconds; the first run in a new prefix may
// also wait for its creation (wineboot), which takes about ten.
constexpr auto kRunBound = std::chrono::seconds(120);

WineRun Spawn(const std::vector<std::string>& command) {
  WineRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  // Sockets of the test's servers must not live on in wine processes (the
  // wine server outlasts the run), or a close would never reach the peer.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    run.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + kRunBound;
  bool killed = false;
  for (;;) {
    pollfd entry{pipeEnds[0], POLLIN, 0};
    if (::poll(&entry, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(pipeEnds[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      run.output.append(buffer, static_cast<size_t>(n));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (killed) run.output += "\n(killed after the run bound)\n";
  return run;
}

}  // namespace

std::string SharedWinePrefix() { return std::string(KLYRA_WINE_PREFIX_ROOT) + "/shared"; }

std::string IdentityWinePrefix() { return std::string(KLYRA_WINE_PREFIX_ROOT) + "/identity"; }

std::string CrossBuildFile(const std::string& name) {
  return std::string(KLYRA_WIN32_BUILD_DIR) + "/" + name;
}

WineRun RunInPrefix(const std::string& prefix, const std::vector<std::string>& command) {
  std::vector<std::string> full{"bash", KLYRA_WINE_RUN_SCRIPT, prefix};
  full.insert(full.end(), command.begin(), command.end());
  return Spawn(full);
}

WineRun RunHost(const std::string& prefix, const std::string& program,
                const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"wine", CrossBuildFile(program)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunInPrefix(prefix, command);
}

std::string WindowsPath(const std::string& linuxPath) {
  std::string path = "Z:" + std::filesystem::absolute(linuxPath).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace klyra::test
