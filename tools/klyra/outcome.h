// What a host command hands back to main: the exit status (an SDK result
// code, or 2 for a usage error), the error text for stderr, and the command's
// document, printed as text or, with --json, as one JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace klyra::cli {

// Exit status of a command line the tool cannot run.
inline constexpr int kUsageExit = 2;

struct Outcome {
  int code = 0;
  std::string error;  // what went wrong, empty on success
  // {"command": name, ...}: whatever the command gathered, also on failure.
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
};

// A short description of an SDK result code ("network failure").
const char* CodeDescription(int code);

// The line for stderr: "klyra: error 8 (network failure): <error>", the
// description standing in for an empty error text. Empty when code is 0.
std::string ErrorLine(const Outcome& outcome);

// The document with "code" and, on failure, "error" added, as JSON text.
std::string JsonReport(const Outcome& outcome);

}  // namespace klyra::cli
