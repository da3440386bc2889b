// What klyra-server says about a command line or configuration file it
// cannot run: CLI11's error with what to do about it. In: the app after a
// failed parse and its error; out: the message lines for stderr. A name in
// the --config file that no option of its section has is named with its
// section and the nearest option, when one is close.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace klyra::server {

std::string UsageErrorText(CLI::App& app, const CLI::ParseError& error);

}  // namespace klyra::server
