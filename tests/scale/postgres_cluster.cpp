/*
 * Runs a real PostgreSQL server as a child process on files in a temporary directory. The
 * constructor first hands that directory to the user the server runs as, because initdb and the
 * server both write there as that user, then creates the data files and starts the server. Stop
 * and Crash differ only in the signal they send and leave the data in place, so a later Start
 * serves the same databases at the same URIs.
 */
#include "postgres_cluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace klyra::test {
namespace {

constexpr const char* kBinaries = "/usr/lib/postgresql/15/bin/";
constexpr const char* kSuperuser = "klyra";
// Also the time allowed for initdb, through RunTool.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStopLimit = std::chrono::seconds(20);

// The temporary directory belongs to the user that runs the server.
void HandOver(const std::string& path) {
  const std::optional<std::string> user = PostgresUser();
  // Without a separate user the server runs as the test's own, who already owns the directory.
  if (!user) return;
  const passwd* entry = getpwnam(user->c_str());
  if (entry == nullptr || chown(path.c_str(), entry->pw_uid, entry->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + path + " to " + *user);
  }
}

}  // namespace

PostgresCluster::PostgresCluster() : data_(dir_.File("data")) {
  HandOver(dir_.Path());
  RunTool({std::string(kBinaries) + "initdb", "-D", data_, "-U", kSuperuser, "--auth=trust",
           "--no-sync", "--encoding=UTF8", "--locale=C"});
  Start();
}

PostgresCluster::~PostgresCluster() {
  // Shutdown throws when the server does not stop in time, and an exception leaving a destructor
  // would end the whole test program.
  try {
    Stop();
  } catch (const std::exception&) {
    // The process is killed with server_ below.
  }
}

std::string PostgresCluster::Uri(const std::string& database) const {
  // The host part is left empty; libpq takes a host that begins with a slash as the directory of a
  // Unix socket.
  return "postgresql:///" + database + "?host=" + dir_.Path() + "&user=" + kSuperuser;
}

void PostgresCluster::CreateDatabase(const std::string& name) {
  // The new database does not exist yet, so the connection goes to postgres, which initdb creates.
  // A failed connection needs no check of its own: PQexec then gives a result whose status is not
  // PGRES_COMMAND_OK.
  PGconn* connection = PQconnectdb(Uri("postgres").c_str());
  PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
  const bool created = PQresultStatus(result) == PGRES_COMMAND_OK;
  // Copied before PQfinish, which frees the connection and its message.
  const std::string message = PQerrorMessage(connection);
  PQclear(result);
  PQfinish(connection);
  if (!created) throw std::runtime_error("CREATE DATABASE " + name + " failed: " + message);
}

void PostgresCluster::Start() {
  // Unix socket only, in the test's directory; dynamic shared memory in
  // files of the data directory, so nothing is left in /dev/shm. fsync is
  // off: a test needs durability against a crash of the server, which the
  // operating system's cache gives, not against one of the machine.
  BackgroundProcess::Options options;
  options.output = dir_.File("server.log");
  options.user = PostgresUser();
  server_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{std::string(kBinaries) + "postgres", "-D", data_, "-k", dir_.Path(),
                               "-c", "listen_addresses=", "-c", "fsync=off", "-c",
                               "shared_buffers=16MB", "-c", "dynamic_shared_memory_type=mmap", "-c",
                               "max_connections=100"},
      options);
  const std::string probe = Uri("postgres");
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (PQping(probe.c_str()) != PQPING_OK) {
    // A server that has exited ends the wait at once, not after the full limit.
    if (!server_->Running() || std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("PostgreSQL did not start:\n" + FileText(dir_.File("server.log")));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PostgresCluster::Stop() { Shutdown(SIGINT); }

void PostgresCluster::Crash() { Shutdown(SIGQUIT); }

void PostgresCluster::Shutdown(int signal) {
  // Nothing to do when already stopped, as when the destructor follows a Crash.
  if (!server_) return;
  server_->Signal(signal);
  if (!server_->Wait(kStopLimit)) throw std::runtime_error("PostgreSQL did not stop");
  server_.reset();
}

void PostgresCluster::RunTool(const std::vector<std::string>& arguments) {
  BackgroundProcess::Options options;
  options.output = dir_.File("tool.log");
  options.user = PostgresUser();
  BackgroundProcess tool(arguments, options);
  const std::optional<int> status = tool.Wait(kStartLimit);
  // An empty status is unequal to 0 as well, so it also counts as failure.
  if (status != 0) {
    throw std::runtime_error(arguments[0] + " failed:\n" + FileText(dir_.File("tool.log")));
  }
}

}  // namespace klyra::test
