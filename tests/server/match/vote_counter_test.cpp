// The vote counter on a table of vote sequences: counts survive the table's
// growth, the top keys come most votes first with ties at the least count
// to the first voted, a top longer than the keys holds them all, Clear
// forgets everything, and ClearKeeping gives back a table grown past its
// bound and counts anew.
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

// 40,000 keys of one vote each (voted in batches of 1,000, the table grows
// from 16,384 slots several times), three keys of more votes voted among
// them.
std::vector<uint64_t> Crowd() {
  std::vector<uint64_t> votes;
  for (uint64_t k = 0; k < 40000; ++k) {
    votes.push_back((k * 2654435761u) & ((uint64_t{1} << VoteCounter::kKeyBits) - 1));
    if (k % 10000 == 5000) votes.insert(votes.end(), 3 + k / 10000, uint64_t{1} << 39 | k);
  }
  return votes;
}

TEST(VoteCounter, CountsAndRanksATableOfVotes) {
  const uint64_t kWide = (uint64_t{1} << VoteCounter::kKeyBits) - 1;
  const std::vector<CounterCase> cases = {
      {"empty", {}, 4, {}},
      {"one key", {7, 7, 7}, 2, {{7, 3}}},
      {"most first", Repeated({{5, 1}, {9, 4}, {2, 2}}), 3, {{9, 4}, {2, 2}, {5, 1}}},
      {"ties to the first voted", Repeated({{8, 2}, {3, 1}, {6, 2}, {4, 2}}), 2, {{8, 2}, {6, 2}}},
      {"a tie past the top", Repeated({{1, 3}, {2, 1}, {3, 1}}), 2, {{1, 3}, {2, 1}}},
      {"no key of one vote", Repeated({{4, 2}, {9, 3}}), 3, {{9, 3}, {4, 2}}},
      {"widest keys and 0", Repeated({{kWide, 2}, {0, 1}}), 5, {{kWide, 2}, {0, 1}}},
      {"grown",
       Crowd(),
       3,
       {{uint64_t{1} << 39 | 35000, 6},
        {uint64_t{1} << 39 | 25000, 5},
        {uint64_t{1} << 39 | 15000, 4}}},
  };
  // One counter for every case, twice over: Clear must forget, and the
  // small cases after the grown one use the first slots of a large table.
  VoteCounter counter;
  for (size_t run = 0; run < 2 * cases.size(); ++run) {
    const CounterCase& c = cases[run % cases.size()];
    SCOPED_TRACE(c.name);
    counter.Clear();
    for (size_t begin = 0; begin < c.votes.size(); begin += 1000) {
      const auto from = c.votes.begin() + static_cast<std::ptrdiff_t>(begin);
      counter.VoteAll({from, from + static_cast<std::ptrdiff_t>(
                                        std::min<size_t>(1000, c.votes.size() - begin))});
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

TEST(VoteCounter, ClearKeepingFreesATableGrownPastItsBoundAndCountsAnew) {
  struct KeepCase {
    size_t keys;
    bool freed;  // after the crowd's 40,003 keys
  };
  for (const KeepCase& c : {KeepCase{100, true}, KeepCase{100000, false}}) {
    SCOPED_TRACE(c.keys);
    VoteCounter counter;
    const size_t initial = counter.Slots();
    counter.VoteAll(Crowd());
    const size_t grown = counter.Slots();
    ASSERT_GT(grown, initial);
    counter.ClearKeeping(c.keys);
    EXPECT_EQ(counter.Slots(), c.freed ? initial : grown);
    EXPECT_EQ(counter.Count(uint64_t{1} << 39 | 35000), 0u);
    EXPECT_TRUE(counter.Top(3).empty());
    counter.VoteAll(Repeated({{11, 2}, {12, 1}}));
    EXPECT_EQ(counter.Count(11), 2u);
    EXPECT_EQ(counter.Count(12), 1u);
    counter.VoteAll(Crowd());
    EXPECT_EQ(counter.Count(uint64_t{1} << 39 | 35000), 6u) << "grows again as it votes";
  }
}

}  // namespace
}  // namespace klyra::test
