// Shard and peer texts, and which shard owns a song.
#include "server/cluster/shard_set.h"

#include <gtest/gtest.h>

#include "server/cluster/cluster_peers.h"

namespace klyra::server {
namespace {

// Texts are parsed into shard ids and peers and printed back, and malformed ones must throw:
// ShardTextError for shards, ClusterError for peers. Shard sets are then built from parsed ids and
// asked which songs they own.
TEST(ShardSet, ReadsShardTextsAndRefusesMalformedOnes) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t index;
    uint32_t count;
  };
  // The index must be below the count, and the count lies between 1 and 4096: 4095/4096 is the
  // last valid text, while 4/4 and 1/4097 are refused. Signs, spaces and trailing characters are
  // refused too.
  const Case cases[] = {
      {"0/1", true, 0, 1},   {"3/4", true, 3, 4},   {"4095/4096", true, 4095, 4096},
      {"4/4", false, 0, 0},  {"0/0", false, 0, 0},  {"1/4097", false, 0, 0},
      {"-1/4", false, 0, 0}, {"1", false, 0, 0},    {"1/", false, 0, 0},
      {"/4", false, 0, 0},   {"1/4x", false, 0, 0}, {" 1/4", false, 0, 0},
  };
  for (const Case& c : cases) {
    if (!c.valid) {
      EXPECT_THROW(ParseShardId(c.text), ShardTextError) << c.text;
      continue;
    }
    const ShardId shard = ParseShardId(c.text);
    EXPECT_EQ(shard.index, c.index) << c.text;
    EXPECT_EQ(shard.count, c.count) << c.text;
    EXPECT_EQ(ShardText(shard), c.text);
  }
}

TEST(ShardSet, OwnsTheSongsWhoseIdModuloTheCountIsItsIndex) {
  const ShardSet set({ParseShardId("1/4"), ParseShardId("3/4")});
  EXPECT_EQ(set.Count(), 4u);
  EXPECT_FALSE(set.Whole());
  EXPECT_EQ(set.Text(), "1/4,3/4");
  // Remainders 1 and 3 of 4 are exactly the odd ids: 5 leaves 1 and 7 leaves 3, while 6 leaves 2
  // and is not owned.
  for (int64_t song = 1; song <= 12; ++song) EXPECT_EQ(set.OwnsSong(song), song % 2 == 1) << song;

  const ShardSet whole;
  EXPECT_TRUE(whole.Whole());
  EXPECT_EQ(whole.Text(), "all");
  EXPECT_TRUE(whole.OwnsSong(12345));
  // Holding every shard of a count is the same as being whole. Shards of different counts cannot
  // share a set, as the next line shows.
  EXPECT_TRUE(ShardSet({ParseShardId("0/2"), ParseShardId("1/2")}).Whole());
  EXPECT_THROW(ShardSet({ParseShardId("0/2"), ParseShardId("1/3")}), ShardTextError);
}

TEST(ShardSet, ReadsPeerTexts) {
  const Peer peer = ParsePeer("2/4@127.0.0.1:9001", 8090);
  EXPECT_EQ(ShardText(peer.shard), "2/4");
  EXPECT_EQ(peer.address.host, "127.0.0.1");
  EXPECT_EQ(peer.address.port, 9001);
  // Without a port the given default, 8090, is used and then printed. The brackets keep the colons
  // of an IPv6 host apart from the port.
  EXPECT_EQ(PeerText(ParsePeer("0/2@[::1]", 8090)), "0/2@[::1]:8090");
  // No shard, no host, an index beyond its count, and a port above 65535.
  for (const char* text : {"127.0.0.1:9001", "2/4@", "5/4@127.0.0.1", "2/4@127.0.0.1:99999"}) {
    EXPECT_THROW(ParsePeer(text, 8090), server::ClusterError) << text;
  }
}

}  // namespace
}  // namespace klyra::server
