// What a host command hands back to main: the exit status (an SDK result
// code, or 2 for a usage error), the error text for stderr, and the command's
// document, printed as text or, with --json, as one JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hosts/exit_status.h"

namespace klyra::cli {

// Exit status of a command line the tool cannot run.
inline constexpr int kUsageExit = hosts::kUsageExit;

struct Outcome {
  int code = 0;
  std::string error;  // what went wrong, empty on success
  // {"command": name, ...}: whatever the command gathered, also on failure.
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  // The text report of a command that renders its own (fingerprint).
  std::string text;
};

// A short description of an SDK result code ("network failure").
const char* CodeDescription(int code);

// The line for stderr: "klyra: error 8 (network failure): <error>", the
// description standing in for an empty error text. Empty when code is 0.
std::string ErrorLine(const Outcome& outcome);

// The document with "code" and, on failure, "error" added.
nlohmann::ordered_json JsonDocument(const Outcome& outcome);

// JsonDocument as JSON text and a line end: indented by indent blanks, or
// with -1 on one compact line.
std::string JsonReport(const Outcome& outcome, int indent = 2);

}  // namespace klyra::cli
