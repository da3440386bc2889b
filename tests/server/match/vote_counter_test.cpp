// The vote counter on a table of vote sequences: counts survive batches
// merged into earlier ones, the top keys come most votes first with ties to
// the smaller key, a top longer than the keys holds them all, and Clear
// forgets everything.
#include "server/match/vote_counter.h"

#include <gtest/gtest.h>

#include <map>

namespace klyra::test {
namespace {

using server::VoteCounter;

struct CounterCase {
  const char* name;
  std::vector<uint64_t> votes;
  size_t top;
  std::vector<std::pair<uint64_t, uint32_t>> expected;  // (key, count), most first
};

std::vector<uint64_t> Repeated(std::vector<std::pair<uint64_t, int>> runs) {
  std::vector<uint64_t> votes;
  for (const auto& [key, times] : runs) votes.insert(votes.end(), static_cast<size_t>(times), key);
  return votes;
}

// 40,000 keys of one vote each (spread over 47 bits: five digits to sort),
// three keys of more votes voted among them.
std::vector<uint64_t> Crowd() {
  std::vector<uint64_t> votes;
  for (uint64_t k = 0; k < 40000; ++k) {
    votes.push_back(k * 2654435761u);
    if (k % 10000 == 5000) votes.insert(votes.end(), 3 + k / 10000, uint64_t{1} << 39 | k);
  }
  return votes;
}

TEST(VoteCounter, CountsAndRanksATableOfVotes) {
  const uint64_t kWide = UINT64_MAX;
  const std::vector<CounterCase> cases = {
      {"empty", {}, 4, {}},
      {"one key", {7, 7, 7}, 2, {{7, 3}}},
      {"most first", Repeated({{5, 1}, {9, 4}, {2, 2}}), 3, {{9, 4}, {2, 2}, {5, 1}}},
      {"ties to the smaller key", Repeated({{8, 2}, {3, 1}, {6, 2}, {4, 2}}), 2, {{4, 2}, {6, 2}}},
      {"a tie past the top", Repeated({{1, 3}, {2, 1}, {3, 1}}), 2, {{1, 3}, {2, 1}}},
      {"widest keys and 0", Repeated({{kWide, 2}, {0, 1}}), 5, {{kWide, 2}, {0, 1}}},
      {"grown",
       Crowd(),
       3,
       {{uint64_t{1} << 39 | 35000, 6},
        {uint64_t{1} << 39 | 25000, 5},
        {uint64_t{1} << 39 | 15000, 4}}},
  };
  VoteCounter counter;  // one counter for every case: Clear must forget
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    counter.Clear();
    // In three batches, as a search votes in stages: each merges into the
    // counts so far.
    const size_t n = c.votes.size();
    for (size_t part = 0; part < 3; ++part) {
      std::vector<uint64_t> batch(
          c.votes.begin() + static_cast<std::ptrdiff_t>(n * part / 3),
          c.votes.begin() + static_cast<std::ptrdiff_t>(n * (part + 1) / 3));
      counter.VoteAll(batch);
    }
    std::map<uint64_t, uint32_t> truth;
    for (const uint64_t key : c.votes) ++truth[key];
    for (const auto& [key, count] : truth) ASSERT_EQ(counter.Count(key), count) << key;
    EXPECT_EQ(counter.Count(kWide - 1), 0u);
    std::vector<std::pair<uint64_t, uint32_t>> top;
    for (const VoteCounter::Tally& tally : counter.Top(c.top))
      top.emplace_back(tally.key, tally.count);
    EXPECT_EQ(top, c.expected);
  }
}

}  // namespace
}  // namespace klyra::test
