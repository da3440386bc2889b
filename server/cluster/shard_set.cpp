/*
 * Turns "K/N" texts into shards and back, places songs by the modulo of their id, and keeps the
 * shards a node serves. ParseShardId alone checks the range, so ShardSet relies on it and compares
 * just the counts. The indices sit in an ordered set: a shard given twice counts once, and Text
 * and Songs list them in ascending order.
 */
#include "server/cluster/shard_set.h"

namespace klyra::server {
namespace {

// A decimal number of text[begin, end), nothing else.
bool ReadNumber(const std::string& text, size_t begin, size_t end, uint32_t& value) {
  // Five digits keep the number at 99999 or less, so the uint32_t cannot overflow. An empty range
  // fails too, which refuses "/4" and "3/".
  if (begin >= end || end - begin > 5) return false;
  uint32_t number = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  value = number;
  return true;
}

}  // namespace

ShardId ParseShardId(const std::string& text) {
  const size_t slash = text.find('/');
  ShardId shard;
  if (slash == std::string::npos || !ReadNumber(text, 0, slash, shard.index) ||
      !ReadNumber(text, slash + 1, text.size(), shard.count)) {
    throw ShardTextError("'" + text.substr(0, 64) + "' is not a shard: write K/N, such as 0/4");
  }
  if (shard.count == 0 || shard.count > ShardSet::kMaxShards || shard.index >= shard.count) {
    throw ShardTextError(
        "'" + text + "': a shard K/N needs 0 <= K < N <= " + std::to_string(ShardSet::kMaxShards));
  }
  return shard;
}

std::string ShardText(const ShardId& shard) {
  return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

uint32_t ShardOfSong(int64_t songId, uint32_t count) {
  // Song ids are positive; the modulo of a negative one is kept in range.
  const int64_t rest = songId % static_cast<int64_t>(count);
  // In C++ -1 % 4 is -1, which becomes 3 here. The count must not be 0.
  return static_cast<uint32_t>(rest < 0 ? rest + count : rest);
}

// With count_ at 1 each song falls in shard 0, so this set owns them all.
ShardSet::ShardSet() : served_{0} {}

ShardSet::ShardSet(const std::vector<ShardId>& shards) {
  if (shards.empty()) throw ShardTextError("no shard given");
  count_ = shards.front().count;
  for (const ShardId& shard : shards) {
    if (shard.count != count_) {
      throw ShardTextError("shards " + ShardText(shards.front()) + " and " + ShardText(shard) +
                           " split the catalogue differently: give one N");
    }
    served_.insert(shard.index);
  }
}

std::string ShardSet::Text() const {
  if (count_ == 1) return "all";
  std::string text;
  for (const uint32_t index : served_) {
    if (!text.empty()) text += ",";
    text += ShardText({index, count_});
  }
  return text;
}

SongShards ShardSet::Songs() const {
  return SongShards{count_, std::vector<uint32_t>(served_.begin(), served_.end())};
}

}  // namespace klyra::server
