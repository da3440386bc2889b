/*
 * Starts a program with fork and execv, its output going to a file, and follows it until its
 * status has been collected. The constructor prepares what needs memory or the user database
 * before the fork, since the child may not do that work afterwards. Running, Wait, Stop and the
 * destructor learn of the end through Reap, which keeps the status in status_.
 */
#include "background_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace klyra::test {
namespace {

struct Account {
  uid_t uid;
  gid_t gid;
};

Account Lookup(const std::string& user) {
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) throw std::runtime_error("no user " + user);
  return Account{entry->pw_uid, entry->pw_gid};
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void RunChild(const std::vector<char*>& argv, int output,
                           const std::optional<Account>& account, pid_t parent) {
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  const int input = open("/dev/null", O_RDONLY);
  dup2(input, STDIN_FILENO);
  // No descriptor of the test (sockets, listeners) lives on in the child.
  close_range(3, ~0u, 0);
  if (account) {
    // Groups go first and the user last: after setuid the process no longer has the right to
    // change its groups.
    if (setgroups(1, &account->gid) != 0 || setgid(account->gid) != 0 ||
        setuid(account->uid) != 0) {
      _exit(126);
    }
  }
  // After the change of user, which clears the setting.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent ended before prctl took effect, the death signal would not come, so a changed
  // parent pid ends the child here.
  if (getppid() != parent) _exit(125);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& arguments,
                                     const Options& options) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::optional<Account> account;
  if (options.user) account = Lookup(*options.user);
  const int output = open(options.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (output < 0) throw std::runtime_error("cannot open " + options.output);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) RunChild(argv, output, account, parent);
  close(output);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

BackgroundProcess::~BackgroundProcess() {
  if (!Reap(WNOHANG)) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
}

bool BackgroundProcess::Reap(int flags) {
  // A child can be waited for once, so the stored status answers later calls.
  if (status_) return true;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, flags);
  if (reaped != pid_) return false;
  // An end by SIGTERM (15) gives 128 + 15 = 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool BackgroundProcess::Running() { return !Reap(WNOHANG); }

void BackgroundProcess::Signal(int signal) {
  if (Running()) kill(pid_, signal);
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Reap(WNOHANG)) {
    // Tested after Reap, so even a limit of zero polls once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

int BackgroundProcess::Stop(std::chrono::milliseconds limit) {
  Signal(SIGTERM);
  if (!Wait(limit)) {
    Signal(SIGKILL);
    // Blocks until the killed child is collected, which sets the status_ read below.
    Reap(0);
  }
  return *status_;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<std::string> PostgresUser() {
  if (geteuid() == 0) return std::string("postgres");
  return std::nullopt;
}

}  // namespace klyra::test
