// Upload credentials: `clients add --upload` without an id makes a long
// random one, shows it once and lists only its hash; that id uploads, others
// do not (uploads are closed unless a server opens them, whatever its listen
// address), and the id is removed by itself.
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/client_key.h"
#include "server/import/catalogue_commands.h"
#include "server/import/import_error.h"
#include "server_fixture.h"
#include "support/child_process.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;
constexpr uint32_t kRate = 16000;

std::string UploadCode(ServedCatalogue& served, const std::string& clientId, uint32_t seed) {
  const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 5.0, seed), kRate);
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  return ElementText(
      served.Service().Answer(BuildUploadRequest("u", clientId.c_str(), 5000, tags,
                                                 {rows.data(), static_cast<int32_t>(rows.size())})),
      "CODE");
}

// The id printed by `clients add --upload` without one.
std::string AddGenerated(const std::string& db) {
  std::ostringstream out;
  EXPECT_EQ(server::AddClientCommand(db, "", true, out), 0);
  const std::string marker = "the catalogue keeps its hash): ";
  const size_t at = out.str().find(marker);
  if (at == std::string::npos) {
    ADD_FAILURE() << out.str();
    return "";
  }
  const size_t start = at + marker.size();
  return out.str().substr(start, out.str().find('\n', start) - start);
}

TEST(UploadCredentials, AGeneratedIdUploadsAndOnlyItsHashIsStored) {
  ServedCatalogue served(server::UploadRules{});  // closed: the server's default
  const std::string key = AddGenerated(served.DbPath());
  ASSERT_EQ(key.size(), 48u);
  EXPECT_NE(AddGenerated(served.DbPath()), key) << "every id is new";

  for (const server::ClientRecord& client : served.Store().ListClients()) {
    EXPECT_EQ(client.id.rfind("sha256:", 0), 0u) << client.id;
    EXPECT_EQ(client.id.find(key), std::string::npos);
  }
  EXPECT_TRUE(served.Store().FindClient(server::ClientKeyHash(key)));

  EXPECT_EQ(UploadCode(served, key, 1), "0");
  EXPECT_EQ(UploadCode(served, "someone-else", 2), "20");
  EXPECT_EQ(UploadCode(served, server::ClientKeyHash(key), 3), "20") << "the hash is no key";
  // Listed by hand: the hash again, and the id uploads.
  std::ostringstream out;
  server::AddClientCommand(served.DbPath(), "chosen-id", true, out);
  EXPECT_EQ(out.str().find("chosen-id"), std::string::npos) << out.str();
  EXPECT_EQ(UploadCode(served, "chosen-id", 4), "0");
  EXPECT_EQ(server::RemoveClientCommand(served.DbPath(), key, out), 0);
  EXPECT_EQ(UploadCode(served, key, 5), "20");
  EXPECT_THROW(server::AddClientCommand(served.DbPath(), "", false, out), server::ImportError);
}

TEST(UploadCredentials, IdsListedBeforeHashingStillUpload) {
  ServedCatalogue served(server::UploadRules{});
  served.Store().SetClient({"legacy", true});
  EXPECT_EQ(UploadCode(served, "legacy", 1), "0");
  std::ostringstream out;
  EXPECT_EQ(server::RemoveClientCommand(served.DbPath(), "legacy", out), 0);
  EXPECT_EQ(UploadCode(served, "legacy", 2), "20");
}

// A loopback listen address no longer opens uploads.
TEST(UploadCredentials, AServerOnLoopbackRefusesUnlistedUploadsUnlessOpened) {
  TempDir dir;
  for (const bool open : {false, true}) {
    ChildOptions options;
    options.limit = 1500ms;  // the server runs until it is stopped
    std::vector<std::string> command = {KLYRA_SERVER_PROGRAM, "serve",    "--db",
                                        dir.File("c.db"),     "--create", "--listen",
                                        "127.0.0.1:0"};
    if (open) command.push_back("--open-uploads");
    const ChildResult run = RunChild(command, options);
    EXPECT_NE(run.out.find(open ? "does not list: accepted" : "does not list: refused"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace klyra::test
