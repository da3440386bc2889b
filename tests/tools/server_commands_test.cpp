// klyra's commands against a real klyra-server: an upload tells the id the
// server gave the new song (text and --json), the id an identification of
// the same recording then finds; a server listening on [::1] is reached.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "melody.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::json;
using klyra::test::kMelodyRate;

// Each test starts its own server on a database from Catalogue() and runs the tool against it as a
// child process through Klyra(). Songs, database and server log share dir_, a fixture member, so
// the folder outlives the server that a test holds as a local.
class ServerCommandsTest : public ::testing::Test {
 protected:
  // A song of seed written as NAME.wav, mono.
  std::string Song(const std::string& name, uint32_t seed) {
    const std::string path = dir_.File(name + ".wav");
    klyra::test::WriteWav(path, klyra::test::WavFormat{1, 1, kMelodyRate, 16},
                          klyra::test::Melody(seed, 30));
    return path;
  }
  // A catalogue that holds one imported song (serve opens existing ones only).
  std::string Catalogue() {
    const std::string db = dir_.File("catalogue.db");
    const klyra::test::ChildResult import =
        klyra::test::RunChild({KLYRA_SERVER_BINARY, "import", "--db", db, "--tags-from-file-name",
                               Song("Known - Song", 20)});
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a string cannot do. A failed import is recorded and the path is still returned.
    EXPECT_EQ(import.status, 0) << import.err;
    return db;
  }
  klyra::test::ChildResult Klyra(const std::string& server, std::vector<std::string> arguments) {
    // The global options go ahead of the command's name, so a caller passes just the command and
    // its own options.
    arguments.insert(arguments.begin(), {KLYRA_TOOL, "--server", server, "--client-id", "tools"});
    return klyra::test::RunChild(arguments);
  }

  klyra::test::TempDir dir_;
};

TEST_F(ServerCommandsTest, UploadTellsTheNewSongsId) {
  // Catalogue() runs while the arguments are built, so the import has finished before the server
  // opens the database.
  klyra::test::ServerProcess server({"serve", "--db", Catalogue(), "--quiet", "--open-uploads"},
                                    dir_.File("server.log"));
  const std::string first = Song("first", 21);
  const klyra::test::ChildResult json =
      Klyra(server.Address(), {"upload", first, "--title", "One", "--artist", "A", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json report = Json::parse(json.out);
  ASSERT_TRUE(report["songId"].is_string()) << json.out;
  const std::string songId = report["songId"];
  // The part before the first '-' is the number: "12-ab" gives "12". Without a '-', find returns
  // npos and substr keeps the whole text.
  const std::string songNumber = songId.substr(0, songId.find('-'));
  ASSERT_FALSE(songNumber.empty()) << songId;

  const klyra::test::ChildResult text =
      Klyra(server.Address(), {"upload", Song("second", 22), "--title", "Two", "--artist", "B"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("uploaded 30 s of audio at " + std::to_string(kMelodyRate) + " Hz as song id "),
      std::string::npos)
      << text.out;
  // The line end makes the pattern match a whole id; without it a first id "2-a" would also be
  // found in "2-ab".
  EXPECT_EQ(text.out.find(" as song id " + songId + "\n"), std::string::npos) << text.out;

  const klyra::test::ChildResult found = Klyra(server.Address(), {"identify", first, "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  const Json matches = Json::parse(found.out)["matches"];
  ASSERT_FALSE(matches.empty()) << found.out;
  EXPECT_EQ(matches[0]["title"], "One");
  // identify reports the id as an integer, so it is turned into text to compare with the number
  // cut from the upload's id.
  EXPECT_EQ(std::to_string(matches[0]["songId"].get<int>()), songNumber) << found.out;
}

TEST_F(ServerCommandsTest, PingsAServerOnIpv6Loopback) {
  if (!klyra::test::LoopbackServer::Ipv6Available()) GTEST_SKIP() << "::1 is not configured";
  klyra::test::ServerProcess server({"serve", "--db", Catalogue(), "--quiet"},
                                    dir_.File("server.log"), "[::1]");
  // rfind limited to position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(server.Address().rfind("[::1]:", 0), 0u) << server.Address();
  const klyra::test::ChildResult ping = Klyra(server.Address(), {"ping"});
  EXPECT_EQ(ping.status, 0) << ping.err;
  EXPECT_EQ(ping.out, "the service answered\n");
  const klyra::test::ChildResult json = Klyra(server.Address(), {"ping", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["answered"], true) << json.out;
}

}  // namespace
}  // namespace klyra::cli
