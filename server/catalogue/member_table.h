// The members of a cluster, kept in the PostgreSQL catalogue they share. In:
// a node's own row (the address the others reach it at, its shards, whether
// it is ready) renewed with a lease; out: the rows of every node, each with
// the time its lease has left, measured by the database's clock. A node
// whose lease has passed is no longer a member. One connection of its own,
// opened at construction; thread-safe (a mutex orders the calls). Failures
// raise StoreError; the next call reconnects.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace klyra::server {

class PgConnection;

struct MemberRow {
  std::string address;  // HOST:PORT, as the other nodes reach it
  std::string shards;   // "0/4,1/4"
  bool ready = false;
  // Renewals since the row was made: grows while the node lives.
  int64_t renewals = 0;
  // Until its lease ends; negative once it has.
  int64_t leaseLeftMs = 0;
};

class MemberTable {
 public:
  // uri: the catalogue's PostgreSQL database, its schema already current
  // (the node's store opens it first).
  explicit MemberTable(const std::string& uri);
  ~MemberTable();
  MemberTable(const MemberTable&) = delete;
  MemberTable& operator=(const MemberTable&) = delete;

  // Writes the node's row (address, shards, ready) with a lease of lease
  // from now, one renewal more.
  void Renew(const MemberRow& self, std::chrono::milliseconds lease);
  // Removes the node's row: the others stop asking it at once.
  void Leave(const std::string& address);
  // Every row in address order; those whose lease has passed only when
  // withLapsed (for an operator's listing).
  std::vector<MemberRow> Members(bool withLapsed = false);

 private:
  // Opens or reopens the connection.
  PgConnection& Connection() REQUIRES(mutex_);

  const std::string uri_;
  Mutex mutex_;
  std::unique_ptr<PgConnection> connection_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
