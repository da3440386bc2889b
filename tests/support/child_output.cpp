/*
 * Polls both descriptors once and takes at most 4096 bytes from each that reports an event, so a
 * caller loops until both are -1.
 */
#include "support/child_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace klyra::test {

int ReadChildOutput(int (&pipes)[2], std::string* (&texts)[2], std::chrono::milliseconds wait) {
  // poll leaves negative descriptors alone, so a closed pipe stays in place.
  pollfd streams[2] = {{pipes[0], POLLIN, 0}, {pipes[1], POLLIN, 0}};
  const int ready = poll(streams, 2, static_cast<int>(wait.count()));
  if (ready <= 0) return ready;
  for (int i = 0; i < 2; ++i) {
    // Every event counts, not just POLLIN: a closed peer can show up as POLLHUP alone, and only
    // read then tells the end.
    if (pipes[i] < 0 || streams[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(pipes[i], buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(pipes[i]);
      pipes[i] = -1;
    }
  }
  return ready;
}

}  // namespace klyra::test
