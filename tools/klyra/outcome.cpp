#include "outcome.h"

#include "base/terminal_text.h"

namespace klyra::cli {

const char* CodeDescription(int code) {
  switch (code) {
    case 0:
      return "success";
    case 1:
      return "failure";
    case kUsageExit:
      return "usage error";
    case 5:
      return "the answer cannot be parsed";
    case 6:
      return "HTTP failure";
    case 7:
      return "the service reported an error";
    case 8:
      return "network failure";
    case 9:
      return "wrong use of the SDK";
    case 10:
      return "time-out";
    case 11:
      return "cancelled";
    default:
      return "unknown result";
  }
}

std::string ErrorLine(const Outcome& outcome) {
  if (outcome.code == 0) return std::string();
  std::string line =
      "klyra: error " + std::to_string(outcome.code) + " (" + CodeDescription(outcome.code) + ")";
  // The error text may quote the service or a file name.
  if (!outcome.error.empty()) line += ": " + TerminalSafe(outcome.error);
  return line + "\n";
}

nlohmann::ordered_json JsonDocument(const Outcome& outcome) {
  nlohmann::ordered_json document = outcome.document;
  document["code"] = outcome.code;
  if (outcome.code != 0) {
    document["error"] = outcome.error.empty() ? CodeDescription(outcome.code) : outcome.error;
  }
  return document;
}

std::string JsonReport(const Outcome& outcome, int indent) {
  // Texts from the service are 8-bit and need not be UTF-8; invalid bytes become
  // U+FFFD instead of failing the whole report; control characters go out
  // as escapes.
  return JsonTerminalSafe(JsonDocument(outcome).dump(
             indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
         "\n";
}

}  // namespace klyra::cli
