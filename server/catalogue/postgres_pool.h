// A node's connections to its PostgreSQL catalogue. In: a URI and the most
// connections to hold (opened when first needed); out: a connection lent to
// one read, or to one write in its own transaction; a connection lost with
// the server is reopened at its next use. Thread-safe; callers wait for one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_connection.h"

namespace klyra::server {

class PgPool {
 public:
  PgPool(std::string uri, size_t connections);

  // read(PgConnection&) -> value. A read that fails because the connection
  // was lost runs once more on a reopened one: it has no effect to repeat.
  template <class ReadFunction>
  auto Read(ReadFunction&& read) {
    Lease lease(*this);
    lease.Ready();
    try {
      return read(lease.Connection());
    } catch (const StoreError&) {
      if (!lease.Connection().Broken()) throw;
    }
    lease.Ready();
    return read(lease.Connection());
  }

  // write(PgConnection&) -> value, inside BEGIN and COMMIT. A write whose
  // connection was lost before COMMIT was sent runs once more on a reopened
  // one (the server rolled the first attempt back); a loss during COMMIT is
  // reported and never repeated, since the write may have been made.
  template <class WriteFunction>
  auto Write(WriteFunction&& write) {
    Lease lease(*this);
    for (int attempt = 1;; ++attempt) {
      lease.Ready();
      PgConnection& connection = lease.Connection();
      bool committing = false;
      try {
        connection.Execute("BEGIN");
        auto result = write(connection);
        committing = true;
        connection.Execute("COMMIT");
        return result;
      } catch (const StoreError&) {
        if (!connection.Broken()) {
          RollBack(connection);
          throw;
        }
        if (committing || attempt == 2) throw;
      } catch (...) {
        // Any other failure of write: nothing of it may reach a later COMMIT.
        if (!committing) RollBack(connection);
        throw;
      }
    }
  }

 private:
  // One connection taken from the pool for a lease's lifetime.
  class Lease {
   public:
    explicit Lease(PgPool& pool);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Opens or reopens the connection when it is missing or lost.
    void Ready();
    PgConnection& Connection() { return *connection_; }

   private:
    PgPool& pool_;
    std::unique_ptr<PgConnection> connection_;
  };

  static void RollBack(PgConnection& connection);

  const std::string uri_;
  const size_t capacity_;
  Mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<PgConnection>> idle_ GUARDED_BY(mutex_);
  size_t lent_ GUARDED_BY(mutex_) = 0;
};

}  // namespace klyra::server
