// The server's log on standard output: one line per event with its time
// (UTC) and level, as text or as one JSON object per line. In: messages and
// exchange records; out: lines at or above the chosen level. Client-supplied
// texts are escaped, so a line is always one line. Thread-safe: lines are
// formatted by the caller's thread and written whole, one at a time.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "base/mutex.h"
#include "server/request/exchange_record.h"

namespace klyra::server {

enum class LogLevel { kError, kWarn, kInfo, kDebug };
enum class LogFormat { kText, kJson };

// "error", "warn", "info", "debug" and "text", "json"; nothing for others.
std::optional<LogLevel> ParseLogLevel(const std::string& text);
std::optional<LogFormat> ParseLogFormat(const std::string& text);

class RequestLog {
 public:
  // Lines go to out, which must outlive the log.
  RequestLog(LogLevel level, LogFormat format, std::ostream& out);

  bool Enabled(LogLevel level) const { return level <= level_; }
  void Log(LogLevel level, const std::string& message);
  // Written whatever the level: the start-up line that says where the
  // server listens.
  void Announce(const std::string& message);
  // One answered request: warn when the server failed it; debug for the
  // routine ones (health pings, also while the node loads, requests between
  // nodes, the operators' pages); info for the others.
  void Request(const ExchangeRecord& record);
  // A sink for components that log plain lines, at level.
  std::function<void(const std::string&)> Sink(LogLevel level);

 private:
  void Write(LogLevel level, const std::string& message, const ExchangeRecord* record);

  const LogLevel level_;
  const LogFormat format_;
  Mutex mutex_;
  std::ostream& out_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
