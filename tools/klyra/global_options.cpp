/*
 * Binds the shared command-line options to a GlobalOptions, checks them and turns them into the
 * SDK's service settings. Control passes in three steps: the validators reject malformed values
 * during parsing, UsageProblem then tests what no single value can show, and ServiceChoice builds
 * the settings. Addresses stay as text in GlobalOptions, so they are parsed once to be checked and
 * again in ServiceChoice for their host and port.
 */
#include "global_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>

#include "hosts/help_formatter.h"

namespace klyra::cli {
namespace {

constexpr const char* kGroup = "Global options";
constexpr const char* kNoHost = "";

// CLI11 takes an empty string from a validator as acceptance and other text as the error to show.
// The parsed address is dropped here; only the exception's message matters.
CLI::Validator ServiceAddressCheck() {
  return CLI::Validator(
      [](std::string& text) {
        try {
          ParseHostPort(text, kDefaultServicePort);
          return std::string();
        } catch (const AddressTextError& e) {
          return std::string(e.what());
        }
      },
      "");
}

// Seconds: a finite number from 0 to a million days (nan and inf would
// make the wait's milliseconds undefined).
CLI::Validator SecondsCheck() {
  return CLI::Validator(
      [](std::string& text) {
        double seconds = -1;
        // The order matters: the range tests read seconds only once the cast has succeeded. The
        // upper limit of 86400e6 seconds is 8.64e13 milliseconds, well inside the int64_t that
        // MaxWait casts to.
        if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) || seconds < 0 ||
            seconds > 86400e6) {
          return "'" + text + "' is not a number of seconds from 0 on";
        }
        return std::string();
      },
      "");
}

}  // namespace

std::chrono::milliseconds GlobalOptions::MaxWait() const {
  // Adding 0.5 before the truncating cast rounds to the nearest millisecond: 0.0016 s becomes 1.6,
  // then 2.1, then 2 ms, where the bare cast would give 1.
  return std::chrono::milliseconds(static_cast<int64_t>(maxWaitSeconds * 1000.0 + 0.5));
}

void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
  // CLI11 copies this setting into a subcommand when it is created, so it has to be set before the
  // subcommands are added.
  app.fallthrough();
  // An option bound to a vector would otherwise take the words after it as further values,
  // swallowing the subcommand or a file name; allow_extra_args(false) limits each --redirector to
  // one value.
  app.add_option("--redirector", options.redirectors,
                 "redirector to ask for the server (port 8090, klyra-server's, when not given); "
                 "may be repeated "
                 "once, asked in order")
      ->check(ServiceAddressCheck())
      ->type_name("HOST[:PORT]")
      ->allow_extra_args(false)
      ->group(kGroup);
  app.add_option("--server", options.server,
                 "identification server (port 8090, klyra-server's, when not given); alone, "
                 "without --redirector, "
                 "it is the only server asked")
      ->check(ServiceAddressCheck())
      ->type_name("HOST[:PORT]")
      ->group(kGroup);
  app.add_option(
         "--client-id", options.clientId,
         std::string("client id registered with the service (default: $") + kClientIdVariable + ")")
      ->envname(kClientIdVariable)
      ->type_name("ID")
      ->group(kGroup);
  app.add_option("--user-id-override", options.userIdOverride,
                 "text whose first ten characters replace part of the user identity")
      ->type_name("TEXT")
      ->group(kGroup);
  app.add_flag("-j,--json", options.json,
               "print one JSON document on stdout (for several files, an array of them)")
      ->group(kGroup);
  app.add_flag("-q,--quiet", options.quiet, "no progress line and no SDK diagnostic lines")
      ->group(kGroup);
  app.add_option("--max-wait", options.maxWaitSeconds,
                 "seconds each service call may take, redirector queries included, before it "
                 "fails with code 10; 0 waits without bound")
      ->check(SecondsCheck())
      ->type_name("SECONDS")
      ->default_val(kDefaultMaxWaitSeconds)
      ->group(kGroup);
}

std::string GlobalOptionsHelp(const CLI::App& app) {
  std::string text = std::string(kGroup) + " (before or after the subcommand):\n";
  const hosts::HelpFormatter formatter;
  for (const CLI::Option* option : app.get_options()) {
    // The group name is the filter: a shared option added without group(kGroup) would still parse
    // but be absent from this text.
    if (option->get_group() == kGroup) text += formatter.make_option(option, false);
  }
  return text;
}

std::optional<std::string> UsageProblem(const GlobalOptions& options) {
  // The vector binding accepts any number of repetitions, so the limit of two is enforced here,
  // after parsing.
  if (options.redirectors.size() > 2) return "at most two --redirector options are allowed";
  if (options.clientId.empty()) {
    return std::string("no client id: give --client-id ID or set ") + kClientIdVariable;
  }
  return std::nullopt;
}

ServiceChoice::ServiceChoice(const GlobalOptions& options) {
  // Both members are filled completely before c_str() is taken below: a later push_back could move
  // the strings and leave the settings pointing at freed memory.
  for (const std::string& text : options.redirectors)
    redirectors_.push_back(ParseHostPort(text, kDefaultServicePort));
  if (!options.server.empty()) server_ = ParseHostPort(options.server, kDefaultServicePort);

  // Redirectors take precedence, and a --server beside them is still passed on below. With neither
  // option given, the host fields keep their initial values.
  if (!redirectors_.empty()) {
    settings_.redirectorHost1 = redirectors_.front().host.c_str();
    settings_.redirectorPort1 = redirectors_.front().port;
    settings_.redirectorHost2 = redirectors_.size() > 1 ? redirectors_[1].host.c_str() : kNoHost;
    if (redirectors_.size() > 1) settings_.redirectorPort2 = redirectors_[1].port;
  } else if (options.ServerOnly()) {
    settings_.redirectorHost1 = kNoHost;
    settings_.redirectorHost2 = kNoHost;
  }
  if (server_) {
    settings_.serverHost = server_->host.c_str();
    settings_.serverPort = server_->port;
  }
  // Up to two silent redirectors are waited for, one after the other: the
  // SDK's wait is cut so that both fit in --max-wait, never lengthened (a
  // silent first redirector would hold every call that long before the
  // second is asked).
  const int64_t maxWaitMs = options.MaxWait().count();
  // Zero means no bound, so the redirector wait is then left at its initial value.
  if (maxWaitMs > 0) {
    // Only a single given redirector gets the whole bound; other cases divide by two. With 30 s
    // and two redirectors each may take 15000 ms, or kSdkRedirectorWaitMs if that is less. A bound
    // of 1 ms divides to 0 and is raised to 1.
    const int64_t asked = redirectors_.size() == 1 ? 1 : 2;
    settings_.redirectorWaitMs =
        static_cast<int32_t>(std::clamp<int64_t>(maxWaitMs / asked, 1, kSdkRedirectorWaitMs));
  }
}

}  // namespace klyra::cli
