#include "server/catalogue/postgres_connection.h"

#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

// Defaults that the URI may override: a bounded wait for an unreachable
// server, and a name that shows which program holds a connection.
constexpr const char* kConnectTimeoutSeconds = "5";
constexpr const char* kApplicationName = "klyra-server";

// Libpq ends its messages with a line feed; error texts read better without.
std::string Trimmed(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

PgParams& PgParams::Add(int64_t value) {
  values_.push_back(std::to_string(value));
  lengths_.push_back(0);
  formats_.push_back(0);
  return *this;
}

PgParams& PgParams::Add(const std::optional<std::string>& text) {
  values_.push_back(text);
  lengths_.push_back(text ? static_cast<int>(text->size()) : 0);
  formats_.push_back(1);
  return *this;
}

PgParams& PgParams::AddBytes(const std::vector<uint8_t>& bytes) {
  return Add(std::string(bytes.begin(), bytes.end()));
}

std::vector<const char*> PgParams::Values() const {
  std::vector<const char*> values;
  for (const std::optional<std::string>& value : values_) {
    values.push_back(value ? value->c_str() : nullptr);
  }
  return values;
}

int64_t PgResult::Int(int row, int column) const {
  const char* value = PQgetvalue(result_, row, column);
  // Big-endian two's complement of 2, 4 or 8 bytes.
  const int length = PQgetlength(result_, row, column);
  uint64_t bits = 0;
  for (int i = 0; i < length; ++i) bits = (bits << 8) | static_cast<uint8_t>(value[i]);
  const int unused = 64 - 8 * length;
  return unused > 0 ? static_cast<int64_t>(bits << unused) >> unused : static_cast<int64_t>(bits);
}

std::optional<std::string> PgResult::Text(int row, int column) const {
  if (Null(row, column)) return std::nullopt;
  return std::string(PQgetvalue(result_, row, column),
                     static_cast<size_t>(PQgetlength(result_, row, column)));
}

std::vector<uint8_t> PgResult::Bytes(int row, int column) const {
  const auto* value = reinterpret_cast<const uint8_t*>(PQgetvalue(result_, row, column));
  return std::vector<uint8_t>(value, value + PQgetlength(result_, row, column));
}

PgConnection::PgConnection(const std::string& uri) : uri_(uri) { Reopen(); }

PgConnection::~PgConnection() { PQfinish(connection_); }

void PgConnection::Reopen() {
  PQfinish(connection_);
  const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {kConnectTimeoutSeconds, kApplicationName, uri_.c_str(), nullptr};
  connection_ = PQconnectdbParams(keywords, values, 1);
  if (connection_ == nullptr) throw StoreError("cannot open catalogue: out of memory");
  if (PQstatus(connection_) != CONNECTION_OK) {
    throw StoreError("cannot open catalogue database: " + Trimmed(PQerrorMessage(connection_)));
  }
  // Notices (for example "relation already exists, skipping") are not errors.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
  // A node cut off inside a write would hold the recording counter's lock
  // and stop every other node's uploads: the server ends such a session.
  Execute("SET idle_in_transaction_session_timeout = '30s'");
}

PgResult PgConnection::Exec(const char* sql, const PgParams& params) {
  const std::vector<const char*> values = params.Values();
  PgResult result(PQexecParams(connection_, sql, params.Count(), nullptr, values.data(),
                               params.Lengths(), params.Formats(), 1));
  Check(result);
  return result;
}

void PgConnection::Execute(const char* sql) { Check(PgResult(PQexec(connection_, sql))); }

void PgConnection::Check(const PgResult& result) const {
  const ExecStatusType status = result.Status();
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    throw StoreError("catalogue statement failed: " + Trimmed(PQerrorMessage(connection_)));
  }
}

}  // namespace klyra::server
