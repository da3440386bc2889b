// Which song owners are the catalogue's own: imported songs and those of keys
// listed as may-upload (as a hash or, from older catalogues, as they are);
// a key listed while running counts within a second, and a catalogue that
// cannot be read leaves the last list in use instead of failing the answer.
#include "server/service/listed_uploaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/catalogue/client_key.h"
#include "support/temp_dir.h"
#include "switchable_store.h"

namespace klyra::test {
namespace {

server::CatalogueSong OwnedBy(const std::optional<std::string>& uploader) {
  server::CatalogueSong song;
  song.uploader = uploader;
  return song;
}

TEST(ListedUploaders, ImportsAndListedKeysAreTheCataloguesOwnAndOutlastAnOutage) {
  TempDir dir;
  const std::unique_ptr<server::CatalogueStore> real = server::OpenSqliteStore(dir.File("c.db"));
  SwitchableStore store(*real);
  store.SetClient({server::ClientKeyHash("label key"), true});
  store.SetClient({"old plain id", true});
  store.SetClient({server::ClientKeyHash("listener"), false});
  server::ListedUploaders listed(store);
  struct Case {
    std::optional<std::string> uploader;
    bool catalogue;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true},
      {server::ClientTag("label key"), true},
      {server::ClientTag("old plain id"), true},
      {server::ClientTag("listener"), false},
      {server::ClientTag("stranger"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listed.IsCatalogueSong(OwnedBy(c.uploader)), c.catalogue)
        << c.uploader.value_or("import");
  }
  store.SetClient({server::ClientKeyHash("new key"), true});
  store.Switch(SwitchableStore::Mode::kDown);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(listed.IsCatalogueSong(OwnedBy(server::ClientTag("label key"))))
      << "the last list, while the store is down";
  EXPECT_FALSE(listed.IsCatalogueSong(OwnedBy(server::ClientTag("new key"))));
  store.Switch(SwitchableStore::Mode::kUp);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(listed.IsCatalogueSong(OwnedBy(server::ClientTag("new key"))))
      << "read again within a second";
}

}  // namespace
}  // namespace klyra::test
