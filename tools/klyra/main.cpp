// klyra: the command-line host of the SDK. Subcommands: fingerprint (the
// SDK's extractor on a WAV file). Exit status: the subcommand's, or 2 for a
// usage error.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "fingerprint_command.h"

namespace {
// Exit status of a command line the tool cannot run.
constexpr int kUsageExit = 2;
}  // namespace

int main(int argc, char** argv) {
  CLI::App app("klyra: audio fingerprints and identification with the Klyra SDK", "klyra");
  app.set_version_flag("--version", "klyra " KLYRA_VERSION);
  app.require_subcommand(1);
  klyra::cli::FingerprintCommand fingerprint(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "klyra: %s\nUsage: klyra SUBCOMMAND [OPTIONS]; run 'klyra --help'\n",
                 e.what());
    return kUsageExit;
  }
  if (fingerprint.Chosen()) return fingerprint.Run();
  std::fputs(app.help().c_str(), stderr);
  return kUsageExit;
}
