// A private PostgreSQL cluster for one test. In: nothing; out: URIs of
// databases on it. initdb in a fresh temporary directory, the server on a
// Unix socket there only, run as postgres when the test runs as root (it
// refuses root); a child of the test, stopped and removed with the object.
#pragma once

#include <memory>
#include <string>

#include "background_process.h"
#include "support/temp_dir.h"

namespace klyra::test {

class PostgresCluster {
 public:
  // Creates and starts the cluster; raises std::runtime_error on failure.
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // "postgresql:///name?host=<socket dir>&user=klyra"
  std::string Uri(const std::string& database) const;
  void CreateDatabase(const std::string& name);

  // Starts the server and waits until it accepts connections.
  void Start();
  // Fast shutdown: sessions ended, a checkpoint written.
  void Stop();
  // Immediate shutdown, as in a crash: no checkpoint; the next Start
  // recovers from the write-ahead log.
  void Crash();

 private:
  void Shutdown(int signal);
  void RunTool(const std::vector<std::string>& arguments);

  TempDir dir_;
  std::string data_;
  std::unique_ptr<BackgroundProcess> server_;
};

}  // namespace klyra::test
