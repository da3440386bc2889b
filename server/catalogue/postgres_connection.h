// One libpq connection and the statements run on it. In: a connection URI
// and SQL with $1.. parameters; out: result rows in binary form (integers,
// texts, bytes). Failures raise StoreError; Broken() then tells a lost
// connection from a refused statement. One user at a time (see PgPool).
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klyra::server {

// The parameters of one statement. Texts and bytes are copied and sent in
// binary form, so they need no escaping and the catalogue keeps them byte
// for byte (the columns are bytea); a missing optional is SQL NULL.
class PgParams {
 public:
  PgParams& Add(int64_t value);
  PgParams& Add(const std::optional<std::string>& text);
  PgParams& AddBytes(const std::vector<uint8_t>& bytes);

  int Count() const { return static_cast<int>(values_.size()); }
  // Arrays for PQexecParams; valid while the parameters are unchanged.
  std::vector<const char*> Values() const;
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::vector<std::optional<std::string>> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

// A statement's result in binary form, freed on destruction. Row and column
// indexes count from 0.
class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result) {}
  ~PgResult() { PQclear(result_); }
  PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PgResult& operator=(PgResult&&) = delete;

  ExecStatusType Status() const { return PQresultStatus(result_); }
  int Rows() const { return PQntuples(result_); }
  bool Null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  // A smallint, integer or bigint column.
  int64_t Int(int row, int column) const;
  // A text or bytea column's bytes; nothing for NULL.
  std::optional<std::string> Text(int row, int column) const;
  std::vector<uint8_t> Bytes(int row, int column) const;

 private:
  PGresult* result_;
};

class PgConnection {
 public:
  // Connects; raises StoreError with libpq's reason when that fails.
  explicit PgConnection(const std::string& uri);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement; its result columns come in binary form (bytea as
  // raw bytes, integers big-endian).
  PgResult Exec(const char* sql, const PgParams& params = {});
  // Runs one or more statements without parameters or results (BEGIN,
  // COMMIT, a migration's DDL).
  void Execute(const char* sql);

  // True once the server is gone: the connection must be reopened.
  bool Broken() const { return PQstatus(connection_.get()) != CONNECTION_OK; }
  // Reopens the connection with the same URI; raises StoreError when that fails.
  void Reopen();
  // The libpq connection, for waiting on its socket (PgListener).
  PGconn* Handle() const { return connection_.get(); }

 private:
  void Check(const PgResult& result) const;

  // Owned, so that it is finished when a failed connect or first statement
  // ends the constructor by throwing (the destructor then never runs).
  struct Finish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };
  std::unique_ptr<PGconn, Finish> connection_;
  std::string uri_;
};

}  // namespace klyra::server
