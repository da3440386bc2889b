/*
 * Runs a small TCP server on its own thread, which takes connections one after another and plays
 * to each the script at its place in the order of arrival. The listener is bound before the thread
 * starts, so a client can connect as soon as the constructor returns. The thread and the test
 * share the request texts, the counters and the stop flag under one mutex, and the end of each
 * connection is announced through the condition variable. Reads wait in short polls that look at
 * the stop flag between them, which lets the destructor join early.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace klyra::test {
namespace {

using Clock = std::chrono::steady_clock;

// Granularity at which every wait looks at the stop flag.
constexpr int kSliceMs = 10;
// No single wait of the server lasts longer than this.
constexpr auto kLongestWait = std::chrono::seconds(5);
// How long Requests() waits for the connections it asks for.
constexpr auto kRequestsWait = std::chrono::seconds(5);

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. On
// failure this throws with the socket closed; on success the caller owns the descriptor.
int ListenOnLoopback(int32_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("loopback server: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("loopback server: bind/listen failed");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits up to kSliceMs for fd to become readable.
bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, kSliceMs) > 0;
}

// send may take only part of the bytes, so each call goes on where the last one stopped.
// MSG_NOSIGNAL makes a connection closed by the client an error return here instead of a SIGPIPE
// that would end the test program.
bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Length of a complete request in buffered, or 0 while it is incomplete.
size_t CompleteRequestLength(const std::string& buffered) {
  const size_t headEnd = buffered.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;
  size_t bodyLength = 0;
  // Searching backwards from the end of the head keeps the same text in a body from being taken
  // for the field. The name must be spelled exactly like this, and 15 is its length with the
  // colon.
  const size_t field = buffered.rfind("Content-Length:", headEnd);
  if (field != std::string::npos) {
    bodyLength = std::strtoul(buffered.c_str() + field + 15, nullptr, 10);
  }
  // With the empty line's mark found at 40 and a body of 8, the request is whole at 40 + 4 + 8 =
  // 52 bytes.
  const size_t total = headEnd + 4 + bodyLength;
  return buffered.size() >= total ? total : 0;
}

}  // namespace

Script& Script::Send(std::string bytes) {
  steps_.push_back({Step::kSend, std::move(bytes), 0});
  return *this;
}

Script& Script::Pause(int milliseconds) {
  steps_.push_back({Step::kPause, {}, milliseconds});
  return *this;
}

Script& Script::Trickle(std::string bytes, int milliseconds) {
  steps_.push_back({Step::kTrickle, std::move(bytes), milliseconds});
  return *this;
}

Script& Script::StaySilent() {
  steps_.push_back({Step::kStaySilent, {}, 0});
  return *this;
}

Script& Script::SkipRequest() {
  readsRequest_ = false;
  return *this;
}

Script& Script::Reset() {
  endsWithReset_ = true;
  return *this;
}

std::string LengthAnswer(const std::string& statusLine, const std::string& body) {
  return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ChunkedAnswer(const std::string& statusLine, const std::vector<std::string>& chunks) {
  std::string answer = statusLine + "\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (const std::string& chunk : chunks) {
    char size[32];
    // Chunk sizes are written in hexadecimal, so 26 bytes are announced as 1a. An empty chunk
    // would read as the closing one and end the body early.
    std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
    answer += size + chunk + "\r\n";
  }
  return answer + "0\r\n\r\n";
}

std::string Garbage(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  // A state of zero would stay zero through every shift and xor, so the lowest bit is forced on.
  // Seeds 4 and 5 therefore give the same bytes.
  uint32_t state = seed | 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state & 0xFF);
  }
  return bytes;
}

LoopbackServer::LoopbackServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
  listener_ = ListenOnLoopback(port_);
  // Started last, because Serve reads scripts_ and listener_ without the lock.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // The listener may be closed only after the join, as Serve polls it until it sees the flag.
  thread_.join();
  ::close(listener_);
}

int32_t LoopbackServer::UnusedPort() {
  // Binding and closing at once yields a port that was free a moment ago; it refuses connections
  // as long as nothing else takes it.
  int32_t port = 0;
  ::close(ListenOnLoopback(port));
  return port;
}

std::vector<std::string> LoopbackServer::Requests(size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, kRequestsWait, [&] { return finished_ >= count; });
  // Connections are served one at a time, so the first finished_ texts are complete, and one still
  // being served is left out.
  const size_t available = std::min(count, finished_);
  return std::vector<std::string>(requests_.begin(), requests_.begin() + available);
}

size_t LoopbackServer::Connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void LoopbackServer::Pause(int milliseconds) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end && !Stopping()) {
    // A pause of 3 ms sleeps 3 ms rather than a whole slice; one of 25 ms takes about three slices
    // and ends near 30.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, milliseconds)));
  }
}

bool LoopbackServer::Stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_;
}

void LoopbackServer::Record(size_t slot, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[slot] += bytes;
}

void LoopbackServer::Serve() {
  while (!Stopping()) {
    if (!Readable(listener_)) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    size_t slot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The slot is the connection's index. requests_ grows along with the counter, so Record has
      // an entry to append to and a connection without a script keeps an empty text.
      slot = connections_++;
      requests_.resize(connections_);
    }
    if (slot < scripts_.size()) {
      ServeConnection(fd, slot);
    } else {
      ::close(fd);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Connections without a script count too, so Requests does not wait out its limit for them.
    ++finished_;
    changed_.notify_all();
  }
}

void LoopbackServer::ServeConnection(int fd, size_t slot) {
  const Script& script = scripts_[slot];
  bool open = true;
  if (script.ReadsRequest()) open = ReadRequest(fd, slot);
  for (const Script::Step& step : script.Steps()) {
    if (!open || Stopping()) break;
    switch (step.kind) {
      case Script::Step::kSend:
        open = SendAll(fd, step.bytes);
        break;
      case Script::Step::kPause:
        Pause(step.milliseconds);
        break;
      case Script::Step::kTrickle:
        for (size_t i = 0; open && i < step.bytes.size() && !Stopping(); ++i) {
          open = SendAll(fd, step.bytes.substr(i, 1));
          Pause(step.milliseconds);
        }
        break;
      case Script::Step::kStaySilent:
        WaitForClose(fd, slot);
        open = false;
        break;
    }
  }
  if (script.EndsWithReset()) {
    // Lingering for zero seconds makes close discard unsent data and send a reset.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  } else if (open) {
    // Half-close, then take what the client still sends until it closes, so
    // that unread bytes never turn the close into a reset.
    ::shutdown(fd, SHUT_WR);
    WaitForClose(fd, slot);
  }
  ::close(fd);
}

// Returns false only when the client closed or recv failed. A request still incomplete when the
// time is up returns true, so the script runs anyway; whatever arrived is recorded in both cases.
bool LoopbackServer::ReadRequest(int fd, size_t slot) {
  std::string buffered;
  const auto end = Clock::now() + kLongestWait;
  bool open = true;
  while (open && CompleteRequestLength(buffered) == 0 && Clock::now() < end && !Stopping()) {
    if (!Readable(fd)) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) {
      open = false;
    } else {
      buffered.append(chunk, static_cast<size_t>(n));
    }
  }
  Record(slot, buffered);
  return open;
}

void LoopbackServer::WaitForClose(int fd, size_t slot) {
  const auto end = Clock::now() + kLongestWait;
  while (Clock::now() < end && !Stopping()) {
    if (!Readable(fd)) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) return;
    // Late bytes join the same request text, so a test also sees what the client sent after its
    // first request.
    Record(slot, std::string(chunk, static_cast<size_t>(n)));
  }
}

}  // namespace klyra::test
