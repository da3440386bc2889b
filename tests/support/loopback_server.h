// A scripted HTTP peer on 127.0.0.1 for network tests. In: one Script per
// connection it is to serve, in order; out: an ephemeral port to connect to
// and every request byte for byte. Serves on its own thread and stops by
// itself: every wait is bounded and the destructor joins.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klyra::test {

// What the server does on one accepted connection. It first reads one whole
// HTTP request (the head up to the empty line, then as many body bytes as its
// Content-Length says), then runs the steps in order, then closes.
class Script {
 public:
  struct Step {
    enum Kind { kSend, kPause, kStaySilent, kTrickle } kind;
    std::string bytes;  // kSend, kTrickle
    int milliseconds;   // kPause; kTrickle: between two bytes
  };

  Script& Send(std::string bytes);
  Script& Pause(int milliseconds);
  // Sends bytes one at a time, pausing milliseconds after each.
  Script& Trickle(std::string bytes, int milliseconds);
  // Sends nothing more and waits until the client closes (bounded).
  Script& StaySilent();
  // Runs the steps at once, without reading the request.
  Script& SkipRequest();
  // Ends with a connection reset instead of an orderly close.
  Script& Reset();

  const std::vector<Step>& Steps() const { return steps_; }
  bool ReadsRequest() const { return readsRequest_; }
  bool EndsWithReset() const { return endsWithReset_; }

 private:
  std::vector<Step> steps_;
  bool readsRequest_ = true;
  bool endsWithReset_ = false;
};

// Answer texts for scripts.
std::string LengthAnswer(const std::string& statusLine, const std::string& body);
std::string ChunkedAnswer(const std::string& statusLine, const std::vector<std::string>& chunks);
// count bytes of deterministic noise (all byte values, carriage returns too).
std::string Garbage(size_t count, uint32_t seed);

class LoopbackServer {
 public:
  explicit LoopbackServer(std::vector<Script> scripts);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int32_t Port() const { return port_; }
  // The requests of the first count connections, waiting up to a few seconds
  // for them to be read; fewer when fewer came.
  std::vector<std::string> Requests(size_t count);
  // Connections accepted so far, those beyond the scripts included (which
  // are closed at once).
  size_t Connections();

  // A port on 127.0.0.1 that nobody listens on (connections are refused).
  static int32_t UnusedPort();

 private:
  void Serve();
  void ServeConnection(int fd, size_t slot);
  bool ReadRequest(int fd, size_t slot);
  void WaitForClose(int fd, size_t slot);
  void Record(size_t slot, const std::string& bytes);
  // Sleeps, waking in slices to look at the stop flag.
  void Pause(int milliseconds);
  bool Stopping();

  std::vector<Script> scripts_;
  int listener_ = -1;
  int32_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  size_t finished_ = 0;
  size_t connections_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace klyra::test
