// Where --db points: a PostgreSQL URI or an SQLite file, and how the
// location appears in the server's messages (never with its password).
#include <gtest/gtest.h>

#include "server/catalogue/catalogue_store.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

TEST(CatalogueLocationTest, PasswordsAreMaskedInShownLocations) {
  struct Case {
    const char* location;
    const char* shown;
  };
  const Case cases[] = {
      {"catalogue.db", "catalogue.db"},
      {"postgresql:///klyra?host=/tmp/pg&user=klyra",
       "postgresql:///klyra?host=/tmp/pg&user=klyra"},
      {"postgresql://klyra@db.example/klyra", "postgresql://klyra@db.example/klyra"},
      {"postgresql://klyra:s3cret@db.example:5432/klyra",
       "postgresql://klyra:***@db.example:5432/klyra"},
      {"postgres://u:p@h/d?sslmode=require", "postgres://u:***@h/d?sslmode=require"},
      {"postgresql://h/d?user=u&password=s3cret&sslmode=require",
       "postgresql://h/d?user=u&password=***&sslmode=require"},
      {"postgresql://h/d?password=s3cret", "postgresql://h/d?password=***"},
  };
  for (const Case& c : cases) EXPECT_EQ(server::ShownLocation(c.location), c.shown) << c.location;
}

TEST(CatalogueLocationTest, UriSelectsPostgresqlAndAnythingElseAnSqliteFile) {
  const TempDir dir;
  const std::string file = dir.File("catalogue.db");
  EXPECT_EQ(server::OpenCatalogueStore(file)->Stats().recordings, 0);
  // Nothing listens on this socket directory: the PostgreSQL backend is
  // tried, and says so.
  try {
    server::OpenCatalogueStore("postgresql:///klyra?host=" + dir.Path() + "&connect_timeout=2");
    FAIL() << "connected to a server that does not exist";
  } catch (const server::StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("catalogue database"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace klyra::test
