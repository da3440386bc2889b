/*
 * Sends one query to several shards at once and collects an answer or a gap for each. Ask posts a
 * task per shard to the pool, lets the caller work meanwhile, then waits for the results; each
 * task runs AskShard, which tries the shard's ready nodes in turn until one gives a readable
 * answer. Announce works apart from this: it tells the ready nodes of a shard about a recording
 * and counts the confirmations.
 */
#include "server/cluster/shard_fan_out.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <future>

#include "server/cluster/candidate_wire.h"
#include "server/cluster/peer_exchange.h"
#include "server/http/http_server.h"

namespace klyra::server {

// The pool has a thread for each other shard of each concurrent query: 4 queries over 3 shards
// give 4 * 2 = 8. The inner max keeps a single shard from giving 0, the outer one covers a setting
// of 0.
ShardFanOut::ShardFanOut(uint32_t count, ClusterPeers& peers, const RequestSignature& signature,
                         FanOutSettings settings, LogLine log)
    : count_(count),
      peers_(peers),
      signature_(signature),
      settings_(settings),
      log_(std::move(log)),
      gaps_(std::make_unique<std::atomic<uint64_t>[]>(count)),
      gapped_(std::make_unique<std::atomic<bool>[]>(count)),
      threads_(std::max<size_t>(1, settings.concurrentQueries * std::max<uint32_t>(1, count - 1))) {
  for (uint32_t i = 0; i < count_; ++i) {
    gaps_[i] = 0;
    gapped_[i] = false;
  }
}

// Waits for the posted tasks, which use the peers, the signature and the log, before the members
// go.
ShardFanOut::~ShardFanOut() { threads_.join(); }

std::vector<ShardAnswer> ShardFanOut::Ask(const std::vector<uint32_t>& shards,
                                          CandidateQuery::Kind kind, const std::string& body,
                                          const std::function<void()>& meanwhile) {
  std::vector<std::future<std::optional<CandidateAnswer>>> asked;
  for (const uint32_t shard : shards) {
    // body is captured by reference, so it must outlive the tasks; shard and kind are copied.
    auto task = std::make_shared<std::packaged_task<std::optional<CandidateAnswer>()>>(
        [this, shard, kind, &body] { return AskShard(shard, kind, body); });
    asked.push_back(task->get_future());
    boost::asio::post(threads_, [task] { (*task)(); });
  }
  if (meanwhile) meanwhile();
  std::vector<ShardAnswer> answers;
  for (size_t i = 0; i < shards.size(); ++i) {
    // get blocks until that shard's task ends, so the answers keep the order of shards whichever
    // finishes first.
    answers.push_back(ShardAnswer{shards[i], asked[i].get()});
    NoteGap(shards[i], !answers.back().answer);
  }
  return answers;
}

std::optional<CandidateAnswer> ShardFanOut::AskShard(uint32_t shard, CandidateQuery::Kind kind,
                                                     const std::string& body) {
  const std::vector<PeerState> nodes = peers_.NodesOf(shard);
  if (nodes.empty()) return std::nullopt;
  PeerRequest request;
  request.method = "POST";
  request.target = kCandidatesPath;
  request.contentType = "application/octet-stream";
  request.body = body;
  // Spread over the shard's nodes: each query starts at the next one.
  const size_t first = turn_.fetch_add(1, std::memory_order_relaxed) % nodes.size();
  // With 3 nodes and turn_ at 7, first is 1 and the order is 1, 2, 0. The nodes are tried one
  // after another, each with a fresh deadline, so the wait for a shard grows with the number of
  // ready nodes that fail.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const PeerState& node = nodes[(first + i) % nodes.size()];
    if (!node.ready) continue;
    // Signed per request: each node takes a nonce once.
    request.headers = signature_.Sign(request.method, request.target, request.body);
    const std::optional<PeerAnswer> answer =
        ExchangeWithPeer(node.peer.address, request, settings_.deadline);
    if (answer && answer->status == 200) {
      try {
        return ReadAnswerBody(kind, answer->body);
      } catch (const CandidateWireError& error) {
        Log("shard " + ShardText({shard, count_}) + " node " + PeerText(node.peer) +
            " answered unreadably: " + error.what());
      }
    } else if (answer) {
      Log("shard node " + PeerText(node.peer) + " refused a query with HTTP " +
          std::to_string(answer->status) + ": " + answer->body.substr(0, 120));
    }
    // Reached by silence, by a status other than 200 and by an unreadable body alike: the node is
    // marked and the next one tried.
    peers_.MarkFailed(node.peer);
    failovers_.fetch_add(1, std::memory_order_relaxed);
  }
  return std::nullopt;
}

size_t ShardFanOut::Announce(uint32_t shard, int64_t recordingId) {
  PeerRequest request;
  request.method = "POST";
  request.target = kRecordingsPath;
  request.contentType = "text/plain";
  request.body = std::to_string(recordingId);
  std::vector<std::future<bool>> told;
  for (const PeerState& node : peers_.NodesOf(shard)) {
    if (!node.ready) continue;
    // Each call has its own copy of request, because the headers are signed per node while the
    // threads run at the same time. They are std::async's threads, so announcements take none from
    // the query pool.
    told.push_back(
        std::async(std::launch::async, [this, address = node.peer.address, request]() mutable {
          request.headers = signature_.Sign(request.method, request.target, request.body);
          const std::optional<PeerAnswer> answer =
              ExchangeWithPeer(address, request, settings_.announceDeadline);
          return answer && answer->status == 200;
        }));
  }
  size_t confirmed = 0;
  // Waits for each node told; 0 means that none confirmed, which includes a shard with no ready
  // node.
  for (std::future<bool>& node : told) confirmed += node.get() ? 1 : 0;
  return confirmed;
}

void ShardFanOut::NoteGap(uint32_t shard, bool gap) {
  if (gap) gaps_[shard].fetch_add(1, std::memory_order_relaxed);
  // Each gap is counted above, but only a change is logged: exchange returns the old state, and
  // the thread that changed it writes the line.
  if (gapped_[shard].exchange(gap) == gap) return;
  Log(gap ? "shard " + ShardText({shard, count_}) +
                ": no node answered; answers come from the other shards until one does"
          : "shard " + ShardText({shard, count_}) + " answers again");
}

void ShardFanOut::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace klyra::server
