/*
 * Each operation is one SQL statement, run under the mutex on a connection that Connection()
 * checks first. A loss during the statement goes to the caller and is not retried here. Leases are
 * set and compared with the database's now(), so a node sends only a duration, never a time of its
 * own.
 */
#include "server/catalogue/member_table.h"

#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_connection.h"

namespace klyra::server {

MemberTable::MemberTable(const std::string& uri)
    : uri_(uri), connection_(std::make_unique<PgConnection>(uri)) {}

// Defined here, where PgConnection is a complete type, as unique_ptr needs in order to delete it.
MemberTable::~MemberTable() = default;

PgConnection& MemberTable::Connection() {
  if (!connection_) {
    connection_ = std::make_unique<PgConnection>(uri_);
  } else if (connection_->Broken()) {
    connection_->Reopen();
  }
  return *connection_;
}

void MemberTable::Renew(const MemberRow& self, std::chrono::milliseconds lease) {
  MutexLock lock(mutex_);
  // The first call inserts renewals 1; later ones add 1 to the stored count. The lease travels in
  // milliseconds: 1500 becomes an interval of 1.5 seconds.
  Connection().Exec(
      "INSERT INTO cluster_members(address, shards, ready, renewals, lease_until)"
      " VALUES($1, $2, $3::int = 1, 1, now() + make_interval(secs => $4::float8 / 1000))"
      " ON CONFLICT(address) DO UPDATE SET shards = EXCLUDED.shards, ready = EXCLUDED.ready,"
      " renewals = cluster_members.renewals + 1, lease_until = EXCLUDED.lease_until",
      PgParams()
          .Add(self.address)
          .Add(self.shards)
          .Add(int64_t{self.ready ? 1 : 0})
          .Add(static_cast<int64_t>(lease.count())));
}

void MemberTable::Leave(const std::string& address) {
  MutexLock lock(mutex_);
  // Deleting an absent row is no error; a later Renew inserts it afresh, with renewals back at 1.
  Connection().Exec("DELETE FROM cluster_members WHERE address = $1", PgParams().Add(address));
}

std::vector<MemberRow> MemberTable::Members(bool withLapsed) {
  MutexLock lock(mutex_);
  // Results arrive in binary and Int decodes integers only, hence the bigint cast of the time
  // left. A lease that ended two seconds ago gives -2000.
  const PgResult rows = Connection().Exec(
      withLapsed ? "SELECT address, shards, ready::int::bigint, renewals,"
                   " (extract(epoch FROM lease_until - now()) * 1000)::bigint"
                   " FROM cluster_members ORDER BY address"
                 : "SELECT address, shards, ready::int::bigint, renewals,"
                   " (extract(epoch FROM lease_until - now()) * 1000)::bigint"
                   " FROM cluster_members WHERE lease_until > now() ORDER BY address");
  std::vector<MemberRow> members;
  for (int row = 0; row < rows.Rows(); ++row) {
    MemberRow member;
    member.address = rows.Text(row, 0).value_or("");
    member.shards = rows.Text(row, 1).value_or("");
    member.ready = rows.Int(row, 2) != 0;
    member.renewals = rows.Int(row, 3);
    member.leaseLeftMs = rows.Int(row, 4);
    members.push_back(std::move(member));
  }
  return members;
}

}  // namespace klyra::server
