// The requests a node sends to the other shards of its cluster. In: the
// shards this node serves, its peers, the requests' signature; out: for each
// shard asked, what one of its ready nodes answered (nodes tried in turn,
// each within the deadline), or nothing when none answered: a gap,
// counted and logged when it starts and ends. Also the notice that makes a
// new recording searchable on its shard's nodes before an upload's answer.
// Blocks the calling thread for at most a deadline per node of a shard;
// thread-safe. The peers and the signature must outlive it. The requests run
// on threads of its own, started with it: a thread started per request
// would start milliseconds late on a node busy with its own search.
#pragma once

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/cluster/candidate_wire.h"
#include "server/cluster/cluster_peers.h"
#include "server/cluster/request_signature.h"
#include "server/match/matcher.h"

namespace klyra::server {

struct FanOutSettings {
  // For one node's answer to an identification; then the next node of its
  // shard is asked. Well under the SDK's own wait for an answer.
  std::chrono::milliseconds deadline{800};
  // For a node to load a new recording (an upload's largest, two hours of
  // frames, takes some 400 ms to index).
  std::chrono::milliseconds announceDeadline{5000};
  // Queries asked at once (the service's threads): each holds a thread per
  // other shard while it waits.
  size_t concurrentQueries = 8;
};

// What one shard answered; nothing when no node of it answered.
struct ShardAnswer {
  uint32_t shard = 0;
  std::optional<CandidateAnswer> answer;
};

class ShardFanOut {
 public:
  using LogLine = std::function<void(const std::string&)>;

  static constexpr const char* kCandidatesPath = "/internal/candidates";
  static constexpr const char* kRecordingsPath = "/internal/recordings";

  ShardFanOut(uint32_t count, ClusterPeers& peers, const RequestSignature& signature,
              FanOutSettings settings, LogLine log = nullptr);
  ~ShardFanOut();
  ShardFanOut(const ShardFanOut&) = delete;
  ShardFanOut& operator=(const ShardFanOut&) = delete;

  // Sends body (a QueryBody of kind) to every shard of shards at once,
  // runs meanwhile on the calling thread, and returns the shards' answers
  // in the order of shards.
  std::vector<ShardAnswer> Ask(const std::vector<uint32_t>& shards, CandidateQuery::Kind kind,
                               const std::string& body, const std::function<void()>& meanwhile);

  // Tells every ready node of shard to load the recordings up to
  // recordingId, all at once; returns how many confirmed within the
  // announce deadline.
  size_t Announce(uint32_t shard, int64_t recordingId);

  // Answers that lacked shard (no node of it answered), since start.
  uint64_t Gaps(uint32_t shard) const { return gaps_[shard].load(std::memory_order_relaxed); }
  // Requests to a node that failed or missed the deadline, its shard's next
  // node then asked.
  uint64_t Failovers() const { return failovers_.load(std::memory_order_relaxed); }

 private:
  std::optional<CandidateAnswer> AskShard(uint32_t shard, CandidateQuery::Kind kind,
                                          const std::string& body);
  void NoteGap(uint32_t shard, bool gap);
  void Log(const std::string& line) const;

  const uint32_t count_;
  ClusterPeers& peers_;
  const RequestSignature& signature_;
  const FanOutSettings settings_;
  LogLine log_;
  std::atomic<uint64_t> turn_{0};  // rotates the first node asked over a shard's nodes
  std::unique_ptr<std::atomic<uint64_t>[]> gaps_;
  std::unique_ptr<std::atomic<bool>[]> gapped_;  // whether the shard's last answer was a gap
  std::atomic<uint64_t> failovers_{0};
  boost::asio::thread_pool threads_;
};

}  // namespace klyra::server
