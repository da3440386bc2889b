// klyra-server identify --db: files identified in-process against the
// catalogue and its index while a node serves them (and holds the index
// folder's lock), printed as klyra identify prints the node's answer, text
// and JSON alike; a song uploaded to the node since, which only its log
// and memory hold, is found too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "served_catalogue.h"

namespace klyra::cli {
namespace {

class LocalIdentifyTest : public ServedCatalogue {};

TEST_F(LocalIdentifyTest, PrintsWhatKlyraPrintsFromTheNode) {
  const std::string excerpt = dir_.File("excerpt.wav");
  klyra::test::WriteWav(
      excerpt, kMono,
      std::vector<int16_t>(second_.begin() + 5 * kMelodyRate, second_.begin() + 25 * kMelodyRate));
  const std::string third = dir_.File("Third - Song.wav");
  klyra::test::WriteWav(third, kMono, klyra::test::Melody(13, kSongSeconds));
  const klyra::test::ChildResult upload =
      klyra::test::RunChild({KLYRA_TOOL, "--server", server_->Address(), "--client-id", "local",
                             "upload", third, "--title", "Song", "--artist", "Third"});
  ASSERT_EQ(upload.status, 0) << upload.err;
  const struct {
    std::string file;
    const char* artist;
  } cases[] = {{excerpt, "Second"}, {third, "Third"}};
  for (const auto& [file, artist] : cases) {
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
      SCOPED_TRACE(file + (format.empty() ? "" : " --json"));
      std::vector<std::string> node = {
          KLYRA_TOOL, "--server", server_->Address(), "--client-id", "local", "identify", file};
      std::vector<std::string> local = {KLYRA_SERVER_BINARY, "identify", "--db", Db(), file};
      node.insert(node.end(), format.begin(), format.end());
      local.insert(local.end(), format.begin(), format.end());
      const klyra::test::ChildResult served = klyra::test::RunChild(node);
      const klyra::test::ChildResult here = klyra::test::RunChild(local);
      ASSERT_EQ(served.status, 0) << served.err;
      ASSERT_EQ(here.status, 0) << here.err;
      EXPECT_NE(here.out.find(artist), std::string::npos) << here.out;
      EXPECT_EQ(here.out, served.out);
    }
  }
  // A file it cannot use: its line on stderr, exit status 1.
  klyra::test::WriteBytes(dir_.File("bad.wav"), {'n', 'o'});
  const klyra::test::ChildResult bad =
      klyra::test::RunChild({KLYRA_SERVER_BINARY, "identify", "--db", Db(), dir_.File("bad.wav")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.wav"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace klyra::cli
