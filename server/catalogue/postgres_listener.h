// Waits for the PostgreSQL catalogue's notifications: every commit that
// stores a recording or changes a song notifies kChangeChannel, so a node
// reads the change at once instead of at its next poll. In: the database's
// URI; out: whether a notification arrived within a wait. One connection of
// its own, reopened after a failure (a notification sent meanwhile is lost:
// the follower's polling still finds the change). One thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace klyra::server {

class PgConnection;

// The channel of the catalogue's notifications.
constexpr const char* kChangeChannel = "klyra_catalogue";

class PgListener {
 public:
  // Connects and listens; raises StoreError when that fails.
  explicit PgListener(const std::string& uri);
  ~PgListener();
  PgListener(const PgListener&) = delete;
  PgListener& operator=(const PgListener&) = delete;

  // Waits up to timeout; true when one or more notifications arrived (all
  // of them are taken). A broken connection is reopened at the next call;
  // until then the wait returns false after its timeout.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  void Listen();

  const std::string uri_;
  std::unique_ptr<PgConnection> connection_;  // null while it cannot be reopened
};

}  // namespace klyra::server
