/*
 * Turns messages and request records into single log lines. Log and Request drop what the chosen
 * level shuts out, Announce skips that test, and all three meet in Write, which formats the line
 * as text or JSON before it takes the mutex. A null record marks a plain message; with a record
 * the message is ignored. Client bytes pass through TextValue, TerminalSafe or JsonTerminalSafe on
 * the way, so a new client-supplied field in the text line needs TextValue as well.
 */
#include "server/ops/request_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/terminal_text.h"

namespace klyra::server {
namespace {

// ParseLogLevel compares against these names, so changing one also changes the setting that is
// accepted.
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return "error";
    case LogLevel::kWarn:
      return "warn";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kDebug:
      break;
  }
  return "debug";
}

// 2026-12-30T09:54:05.123Z
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Seconds and milliseconds come from one clock reading; two readings could straddle a second and
  // pair the wrong parts.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms));
  return text;
}

// A value of a text line: bare when it is one plain word, else quoted with
// quotes, backslashes and control characters (C0, DEL, C1, U+2028, U+2029:
// ControlLengthAt) escaped byte by byte.
std::string TextValue(const std::string& value) {
  // An empty value is quoted, so the key is still followed by something visible. An equals sign
  // forces quotes but is not escaped itself: a=b becomes "a=b".
  bool plain = !value.empty();
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ' ' || c == '"' || c == '\\' || c == '=' || ControlLengthAt(value, i) > 0) {
      plain = false;
    }
  }
  if (plain) return value;
  std::string quoted = "\"";
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (const size_t control = ControlLengthAt(value, i); control > 0) {
      // A control may take several bytes, and this loop moves i past them all. U+0085 is C2 85 and
      // becomes \xc2\x85.
      for (size_t b = 0; b < control; ++b, ++i) {
        char escaped[8];
        // The cast keeps bytes from 0x80 up from being sign-extended, which would print \xffffffc2
        // instead of \xc2.
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(value[i]));
        quoted += escaped;
      }
      // Cancels the outer loop's own increment: for a two-byte control at 4 the inner loop leaves
      // i at 6, this makes it 5, and the next round starts at 6. Without it the byte after the
      // control would be lost.
      --i;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

std::string TextLine(const std::string& time, LogLevel level, const std::string& message,
                     const ExchangeRecord* record) {
  std::string line = time + " " + LevelName(level) + " ";
  if (record == nullptr) {
    // The message is the server's own text, but may quote a client's.
    return line + TerminalSafe(message);
  }
  line += std::string("request method=") + OperationName(record->operation) +
          " outcome=" + OutcomeName(record->outcome) + " client=" + TextValue(record->clientId) +
          " peer=" + TextValue(record->peer) + " status=" + std::to_string(record->status) +
          " latency_ms=" + Milliseconds(record->latencyMs);
  // The text line gives the path for these three operations alone, while the JSON line has it for
  // every request.
  if (record->operation == Operation::kOther || record->operation == Operation::kStatus ||
      record->operation == Operation::kInternal) {
    line += " path=" + TextValue(record->path);
  }
  if (record->match) {
    line += " match=" + TextValue(record->match->title) +
            " confidence=" + std::to_string(record->match->confidence);
  }
  if (!record->detail.empty()) line += " detail=" + TextValue(record->detail);
  return line;
}

std::string JsonLine(const std::string& time, LogLevel level, const std::string& message,
                     const ExchangeRecord* record) {
  // Objects of this JSON type sort their keys, so the order of the assignments below does not show
  // in the output. A plain message has "message", a request has "event" instead.
  nlohmann::json line = {{"time", time}, {"level", LevelName(level)}};
  if (record == nullptr) {
    line["message"] = message;
  } else {
    line["event"] = "request";
    line["method"] = OperationName(record->operation);
    line["outcome"] = OutcomeName(record->outcome);
    line["client"] = record->clientId;
    line["peer"] = record->peer;
    line["http_method"] = record->httpMethod;
    line["path"] = record->path;
    line["status"] = record->status;
    line["latency_ms"] = record->latencyMs;
    if (record->match) {
      line["match"] = record->match->title;
      line["confidence"] = record->match->confidence;
    }
    if (!record->detail.empty()) line["detail"] = record->detail;
  }
  // Catalogue texts may be 8-bit: invalid UTF-8 becomes U+FFFD. C1
  // controls and U+2028 go out as escapes, like C0.
  return JsonTerminalSafe(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::optional<LogLevel> ParseLogLevel(const std::string& text) {
  for (const LogLevel level :
       {LogLevel::kError, LogLevel::kWarn, LogLevel::kInfo, LogLevel::kDebug}) {
    // An exact, case-sensitive match: "warn" is found, "WARN" gives nothing.
    if (text == LevelName(level)) return level;
  }
  return std::nullopt;
}

std::optional<LogFormat> ParseLogFormat(const std::string& text) {
  if (text == "text") return LogFormat::kText;
  if (text == "json") return LogFormat::kJson;
  return std::nullopt;
}

RequestLog::RequestLog(LogLevel level, LogFormat format, std::ostream& out)
    : level_(level), format_(format), out_(out) {}

void RequestLog::Log(LogLevel level, const std::string& message) {
  // Levels are ordered from error to debug, so a log set to warn passes errors and warnings and
  // drops info.
  if (Enabled(level)) Write(level, message, nullptr);
}

void RequestLog::Announce(const std::string& message) { Write(LogLevel::kInfo, message, nullptr); }

void RequestLog::Request(const ExchangeRecord& record) {
  // Every redirector pings each node twice a second.
  const bool routine =
      ((record.operation == Operation::kPing || record.operation == Operation::kInternal) &&
       (record.outcome == Outcome::kOk || record.outcome == Outcome::kNotReady)) ||
      record.operation == Operation::kStatus;
  // The routine test comes first, so a status request stays at debug even when its outcome is an
  // internal error. A ping that ends in an internal error is not routine and becomes a warning.
  const LogLevel level = routine                                     ? LogLevel::kDebug
                         : record.outcome == Outcome::kInternalError ? LogLevel::kWarn
                                                                     : LogLevel::kInfo;
  if (Enabled(level)) Write(level, "", &record);
}

std::function<void(const std::string&)> RequestLog::Sink(LogLevel level) {
  // The function keeps a pointer to this log, so the log must outlive every component holding the
  // sink.
  return [this, level](const std::string& line) { Log(level, line); };
}

void RequestLog::Write(LogLevel level, const std::string& message, const ExchangeRecord* record) {
  // The time is taken before the lock, so lines of two threads can come out slightly out of time
  // order.
  const std::string time = UtcNow();
  const std::string line = format_ == LogFormat::kJson ? JsonLine(time, level, message, record)
                                                       : TextLine(time, level, message, record);
  MutexLock lock(mutex_);
  // The newline is written under the same lock as the line, and the flush makes each line visible
  // at once.
  out_ << line << '\n' << std::flush;
}

}  // namespace klyra::server
