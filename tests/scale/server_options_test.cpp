// klyra-server's serve options from a configuration file, and the
// PostgreSQL password: taken from a file or PGPASSWORD by a cluster that
// asks for it, and out of every log line wherever it comes from (a file,
// the URI, a failed connection).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "postgres_cluster.h"
#include "raw_http.h"
#include "server/catalogue/client_key.h"
#include "server/catalogue/postgres_connection.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

constexpr const char* kPassword = "Sup3r-s3cret";

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The log's lines that parse as JSON objects; fails on any other line.
std::vector<nlohmann::json> JsonLines(const std::string& log) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    start = end == std::string::npos ? log.size() : end + 1;
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << line;
    if (parsed.is_object()) lines.push_back(parsed);
  }
  return lines;
}

TEST(ServerOptionsTest, ServeTakesItsOptionsFromTheConfigFileAndTheCommandLineWins) {
  const TempDir dir;
  const std::string config = dir.File("klyra-server.toml");
  Write(config,
        "[serve]\n"
        "db = \"" +
            dir.File("from-config.db") +
            "\"\n"
            "create = true\n"
            "listen = \"127.0.0.1:9\"\n"
            "log-format = \"json\"\n"
            "log-level = \"debug\"\n"
            "sync-ms = 0\n");
  // ServerProcess adds --listen 127.0.0.1:0, over the file's port 9.
  ServerProcess server({"--config", config, "serve"}, dir.File("server.log"));
  EXPECT_EQ(RedirectTarget(server.Port(), "someone"), server.Address());
  server.Kill();

  const std::vector<nlohmann::json> lines = JsonLines(server.Log());
  ASSERT_GE(lines.size(), 2u) << server.Log();
  const std::string start = lines[0]["message"];
  EXPECT_NE(start.find("from " + dir.File("from-config.db")), std::string::npos) << start;
  EXPECT_EQ(lines[0]["level"], "info");
  const auto request = std::find_if(lines.begin(), lines.end(), [](const nlohmann::json& line) {
    return line.value("event", "") == "request";
  });
  ASSERT_NE(request, lines.end()) << "debug level logs every request:\n" << server.Log();
  EXPECT_EQ((*request)["method"], "redirect");
  EXPECT_EQ((*request)["client"], server::ClientTag("someone")) << "the tag, never the id";
}

// A name the file sets that no option of its section has is refused at
// start, with the section and the option meant; --config may follow the
// subcommand.
TEST(ServerOptionsTest, ConfigFileTyposAreRefusedAndConfigMayFollowTheCommand) {
  const TempDir dir;
  const struct {
    std::string text;
    const char* err;  // empty: accepted
  } cases[] = {
      {"[serve]\nlog-formt = \"json\"\n",
       "the configuration file's [serve] sets log-formt, which is no option of serve (did you "
       "mean log-format?)"},
      {"[serve]\nthreds = 2\n", "(did you mean threads?)"},
      {"[serve]\nnothing-like-it = 1\n", "sets nothing-like-it, which is no option of serve\n"},
      {"[serv]\nlisten = \"127.0.0.1:0\"\n",
       "the configuration file's section [serv] names no command"},
      {"threads = 2\n", "top level sets threads, which is no option of klyra-server"},
      // Another command's section is read only by that command.
      {"[serve]\nsync-ms = 0\n[redirect]\nhealth-ms = 100\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string config = dir.File("klyra-server.toml");
    Write(config, c.text);
    for (const bool after : {false, true}) {
      std::vector<std::string> arguments = {"serve", "--db", dir.File("c.db"), "--create"};
      arguments.insert(after ? arguments.end() : arguments.begin(), {"--config", config});
      if (*c.err == '\0') {
        const ServerProcess server(
            arguments, dir.File(std::string("server-") + (after ? "after" : "before") + ".log"));
        EXPECT_NE(server.Port(), 0);
        continue;
      }
      std::vector<std::string> command = {KLYRA_SERVER_BINARY};
      command.insert(command.end(), arguments.begin(), arguments.end());
      const ChildResult run = RunChild(command);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

TEST(ServerOptionsTest, ABadConfigFileOrLogLevelIsRefusedAtStart) {
  const TempDir dir;
  const std::string config = dir.File("bad.toml");
  Write(config, "[serve]\nlog-level = \"loud\"\n");
  for (const std::vector<std::string>& arguments : {
           std::vector<std::string>{"--config", config, "serve"},
           std::vector<std::string>{"--config", dir.File("missing.toml"), "serve"},
           std::vector<std::string>{"serve", "--log-format", "xml"},
       }) {
    std::vector<std::string> command = {KLYRA_SERVER_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ChildResult run = RunChild(command);
    EXPECT_NE(run.status, 0) << arguments[1];
    EXPECT_FALSE(run.err.empty()) << arguments[1];
  }
}

TEST(ServerOptionsTest, ThePasswordNeverShowsInTheLogWhereverItComesFrom) {
  const TempDir dir;
  PostgresCluster cluster;
  cluster.CreateDatabase("catalogue");
  const std::string passwordFile = dir.File("db-password");
  Write(passwordFile, std::string(kPassword) + "\n");
  const std::string inUri =
      "postgresql://klyra:" + std::string(kPassword) + "@/catalogue?host=" +
      cluster.Uri("catalogue").substr(cluster.Uri("catalogue").find("host=") + 5);

  // The cluster trusts its socket until its role has a password and its
  // host file asks for one (written by the server itself, as a superuser).
  {
    server::PgConnection database(cluster.Uri("catalogue"));
    database.Execute(("ALTER ROLE klyra PASSWORD '" + std::string(kPassword) + "'").c_str());
    const std::string hbaFile = *database.Exec("SHOW hba_file").Text(0, 0);
    database.Execute(("COPY (SELECT 'local all all scram-sha-256') TO '" + hbaFile + "'").c_str());
    database.Execute("SELECT pg_reload_conf()");
  }
  const ChildResult refused =
      RunChild({KLYRA_SERVER_BINARY, "clients", "add", "probe", "--db", cluster.Uri("catalogue")},
               ChildOptions{{}, {"PGPASSWORD", "PGPASSFILE"}, std::chrono::seconds(20)});
  ASSERT_EQ(refused.status, 1) << "no password, yet connected: " << refused.out;
  const ChildResult fromEnvironment = RunChild(
      {KLYRA_SERVER_BINARY, "clients", "add", "probe", "--db", cluster.Uri("catalogue")},
      ChildOptions{{"PGPASSWORD=" + std::string(kPassword)}, {}, std::chrono::seconds(20)});
  EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;

  // From a file.
  ServerProcess fromFile({"serve", "--db", cluster.Uri("catalogue"), "--db-password-file",
                          passwordFile, "--log-level", "debug"},
                         dir.File("file.log"));
  EXPECT_EQ(RedirectTarget(fromFile.Port(), "x"), fromFile.Address());
  fromFile.Kill();
  EXPECT_EQ(fromFile.Log().find(kPassword), std::string::npos) << fromFile.Log();

  // In the URI: masked, and the server warns that it shows in the process list.
  ServerProcess fromUri({"serve", "--db", inUri, "--log-level", "debug"}, dir.File("uri.log"));
  fromUri.Kill();
  EXPECT_EQ(fromUri.Log().find(kPassword), std::string::npos) << fromUri.Log();
  EXPECT_NE(fromUri.Log().find("klyra:***@"), std::string::npos) << fromUri.Log();
  EXPECT_NE(fromUri.Log().find("--db-password-file"), std::string::npos) << fromUri.Log();

  // A connection that fails says why, without the password.
  const ChildResult failed = RunChild({KLYRA_SERVER_BINARY, "serve", "--db",
                                       "postgresql://klyra:" + std::string(kPassword) +
                                           "@/catalogue?host=" + dir.Path() + "&connect_timeout=2",
                                       "--listen", "127.0.0.1:0"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("catalogue database"), std::string::npos) << failed.err;
  EXPECT_EQ((failed.out + failed.err).find(kPassword), std::string::npos) << failed.err;

  // A password file that cannot be read stops the server before it connects.
  const ChildResult unreadable =
      RunChild({KLYRA_SERVER_BINARY, "serve", "--db", cluster.Uri("catalogue"),
                "--db-password-file", dir.File("none"), "--listen", "127.0.0.1:0"});
  EXPECT_NE(unreadable.status, 0);
}

}  // namespace
}  // namespace klyra::test
