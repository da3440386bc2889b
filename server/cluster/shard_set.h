// Which part of the catalogue a node serves. In: "K/N" texts (shard K of N,
// 0 <= K < N), none for the whole catalogue; out: whether a song's
// recordings belong to the node, and which shard owns a song. A song and all
// its recordings live in shard songId mod N. A plain value: any thread.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_records.h"
#include "server/cluster/cluster_error.h"

namespace klyra::server {

class ShardTextError : public ClusterError {
 public:
  explicit ShardTextError(const std::string& message)
      : ClusterError(ClusterErrorCode::kBadShardText, message) {}
};

struct ShardId {
  uint32_t index = 0;
  uint32_t count = 1;
  bool operator==(const ShardId& other) const {
    return index == other.index && count == other.count;
  }
};

// "K/N" with 0 <= K < N <= kMaxShards; raises ShardTextError naming the text.
ShardId ParseShardId(const std::string& text);
std::string ShardText(const ShardId& shard);

// The shard of songId among count shards.
uint32_t ShardOfSong(int64_t songId, uint32_t count);

class ShardSet {
 public:
  // Enough for a catalogue of 100 million tracks at a million per shard.
  static constexpr uint32_t kMaxShards = 4096;

  // The whole catalogue: one shard, 0/1.
  ShardSet();
  // The given shards, all of one count; raises ShardTextError when they
  // disagree on the count or are empty.
  explicit ShardSet(const std::vector<ShardId>& shards);

  uint32_t Count() const { return count_; }
  bool Serves(uint32_t index) const { return served_.count(index) != 0; }
  bool OwnsSong(int64_t songId) const { return Serves(ShardOfSong(songId, count_)); }
  // Every shard of the catalogue, served here or not.
  bool Whole() const { return served_.size() == count_; }
  const std::set<uint32_t>& Served() const { return served_; }
  // "0/4,1/4", or "all" for the whole catalogue.
  std::string Text() const;
  // The songs served, as the catalogue's stores select them.
  SongShards Songs() const;

 private:
  uint32_t count_ = 1;
  std::set<uint32_t> served_;
};

}  // namespace klyra::server
