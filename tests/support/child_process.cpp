/*
 * Starts a program with fork and execve, gathers its two output streams through pipes until both
 * end or time runs out, then reaps it. One deadline, counted from just before the fork, bounds the
 * reading loop and the wait for the exit alike. The argument and environment arrays point into
 * strings held by the parent's frame.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/child_output.h"

extern char** environ;

namespace klyra::test {
namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Inherited entries named in unset or set are dropped before the set entries are appended, so an
// old value never sits beside its replacement: with A=1 inherited and A=2 in set, only A=2
// remains. A name in both lists ends up set.
std::vector<std::string> Environment(const ChildOptions& options) {
  std::vector<std::string> names = options.unset;
  for (const std::string& entry : options.set) names.push_back(NameOf(entry));
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (std::find(names.begin(), names.end(), NameOf(text)) == names.end()) result.push_back(text);
  }
  result.insert(result.end(), options.set.begin(), options.set.end());
  return result;
}

// The pointers lead into texts, which must outlive them and stay unchanged. The closing null marks
// the end of the array for execve.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
  ChildResult result;
  // Built before fork: the child only calls async-signal-safe functions.
  std::vector<std::string> argumentTexts = arguments;
  std::vector<std::string> environmentTexts = Environment(options);
  std::vector<char*> argv = Pointers(argumentTexts);
  std::vector<char*> envp = Pointers(environmentTexts);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the new program; the copies dup2 makes do
  // not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves the exit handlers and stdio buffers copied from
    // the parent alone.
    _exit(127);
  }
  // While the parent held a write end, its own reads would never see the end of the stream.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }

  int pipes[2] = {outPipe[0], errPipe[0]};
  std::string* texts[2] = {&result.out, &result.err};
  const auto deadline = start + options.limit;
  while (pipes[0] >= 0 || pipes[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // The answer can be ignored: after a timeout or an interrupted poll the loop just looks at the
    // deadline again.
    ReadChildOutput(pipes, texts, left);
  }
  for (const int pipe : pipes) {
    if (pipe >= 0) close(pipe);
  }
  // Streams closed: the child is ending; still bounded by the limit.
  int status = 0;
  for (;;) {
    // After a kill the wait may block, since the child is sure to end; before that it only looks,
    // about once a millisecond, so that the deadline still counts.
    const pid_t done = waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      continue;
    }
    if (done == 0) usleep(1000);
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace klyra::test
