/*
 * Lends connections through leases: the constructor reserves a slot under the mutex, Ready()
 * connects outside it so that a slow server does not block other callers, and the destructor
 * returns both.
 */
#include "server/catalogue/postgres_pool.h"

#include <stdexcept>

namespace klyra::server {

PgPool::PgPool(std::string uri, size_t connections) : uri_(std::move(uri)), capacity_(connections) {
  if (capacity_ == 0) throw StoreError("a connection pool needs room for one");
}

PgPool::Lease::Lease(PgPool& pool) : pool_(pool) {
  MutexLock lock(pool_.mutex_);
  pool_.returned_.wait(lock.Native(), [&]() REQUIRES(pool_.mutex_) {
    // Lent leases count even before they connect: with capacity 4, 3 lent and none idle, one more
    // caller passes and opens its own.
    return !pool_.idle_.empty() || pool_.lent_ + pool_.idle_.size() < pool_.capacity_;
  });
  if (!pool_.idle_.empty()) {
    connection_ = std::move(pool_.idle_.back());
    pool_.idle_.pop_back();
  }
  ++pool_.lent_;
}

PgPool::Lease::~Lease() {
  {
    MutexLock lock(pool_.mutex_);
    --pool_.lent_;
    // A lease that never connected frees only its slot; a broken connection goes back too, and the
    // next Ready() reopens it.
    if (connection_) pool_.idle_.push_back(std::move(connection_));
  }
  pool_.returned_.notify_one();
}

void PgPool::Lease::Ready() {
  if (!connection_) {
    connection_ = std::make_unique<PgConnection>(pool_.uri_);
  } else if (connection_->Broken()) {
    connection_->Reopen();
  }
}

void PgPool::RollBack(PgConnection& connection) {
  try {
    connection.Execute("ROLLBACK");
  } catch (const StoreError&) {
    // The transaction is over either way; the caller reports the first failure.
  }
}

}  // namespace klyra::server
