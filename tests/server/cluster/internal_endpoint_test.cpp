// The internal candidates endpoint on a signed request from a listed peer:
// a query within the node's query bound is searched, one beyond it is
// refused before the matcher sees it, whoever holds the secret.
#include "server/cluster/internal_endpoint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>

#include "server/cluster/candidate_wire.h"
#include "server/cluster/shard_fan_out.h"

namespace klyra::server {
namespace {

constexpr size_t kBound = 400;

TEST(InternalEndpoint, AQueryBeyondTheNodesQueryBoundIsRefused) {
  const ClusterSecret secret("a-secret-of-the-test-cluster");
  RequestSignature sender(secret);
  RequestSignature receiver(secret);
  // A peer on a closed port: its readiness checks fail, its address is listed.
  const ClusterPeers peers({Peer{{0, 1}, {"127.0.0.1", 1}}}, 1, std::chrono::seconds(60));
  const Matcher matcher;
  const InternalEndpoint endpoint(matcher, &peers, &receiver, nullptr, nullptr, kBound);
  struct Case {
    size_t frames;
    int status;
    const char* text;  // in the page
  };
  const std::vector<Case> cases = {
      {kBound, 200, ""},
      {kBound + 1, 400, "the query holds 401 frames; this node searches at most 400"},
      {390000, 400, "the query holds 390000 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    CandidateQuery query;
    query.maxResults = 10;
    query.frames.assign(c.frames * kFingerprintBands, 7);
    InternalRequest request;
    request.method = "POST";
    request.path = ShardFanOut::kCandidatesPath;
    request.peerAddress = "127.0.0.1";
    request.body = QueryBody(query);
    for (const auto& [name, value] : sender.Sign(request.method, request.path, request.body)) {
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      request.klyraHeaders[lower] = value;
    }
    ExchangeRecord record;
    const HttpPage page = endpoint.Answer(request, record);
    EXPECT_EQ(page.status, c.status) << page.body;
    EXPECT_NE(page.body.find(c.text), std::string::npos) << page.body;
  }
}

}  // namespace
}  // namespace klyra::server
