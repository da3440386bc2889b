/*
 * Keeps one database session subscribed to the change channel and reduces what arrives to a yes or
 * no per wait. A subscription ends with its session, so every reopened connection passes through
 * Listen() again. Payloads are dropped.
 */
#include "server/catalogue/postgres_listener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <thread>

#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_connection.h"

namespace klyra::server {

PgListener::PgListener(const std::string& uri) : uri_(uri) { Listen(); }

PgListener::~PgListener() = default;

void PgListener::Listen() {
  if (!connection_) {
    connection_ = std::make_unique<PgConnection>(uri_);
  } else {
    connection_->Reopen();
  }
  connection_->Execute((std::string("LISTEN ") + kChangeChannel).c_str());
}

bool PgListener::Wait(std::chrono::milliseconds timeout) {
  if (!connection_ || connection_->Broken()) {
    try {
      Listen();
    } catch (const StoreError&) {
      // Reopening may succeed and LISTEN still fail; dropping the connection keeps the next call
      // from waiting on a healthy session that is subscribed to nothing.
      connection_.reset();
      std::this_thread::sleep_for(timeout);
      return false;
    }
  }
  PGconn* handle = connection_->Handle();
  const auto take = [handle] {
    bool any = false;
    while (PGnotify* notice = PQnotifies(handle)) {
      PQfreemem(notice);
      any = true;
    }
    return any;
  };
  // Notifications libpq has already read no longer make the socket readable, so they are taken
  // before polling.
  if (take()) return true;
  pollfd socket{PQsocket(handle), POLLIN, 0};
  if (poll(&socket, 1, static_cast<int>(timeout.count())) <= 0) return false;
  // A failed read leaves the connection broken: reopened at the next call.
  if (PQconsumeInput(handle) == 0) return false;
  return take();
}

}  // namespace klyra::server
