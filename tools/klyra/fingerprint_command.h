// klyra fingerprint FILE.wav [--whole] [--format hex|base64|raw] [--info]:
// the fingerprint of exactly the excerpt a file identification sends, or
// with --whole of every sample of the first channel (streamed in blocks).
// hex: one line per frame, 20 lower-case digits, bands low to high; base64:
// one line; raw: the bytes. --info prints the format and the excerpt instead.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace klyra::cli {

class FingerprintCommand {
 public:
  explicit FingerprintCommand(CLI::App& parent);

  // Whether the command line chose this subcommand.
  bool Chosen() const;
  // Exit status: 0, or 1 for a file that cannot be fingerprinted (the
  // message on stderr).
  int Run();

 private:
  CLI::App* command_;
  std::string file_;
  std::string format_ = "hex";
  bool whole_ = false;
  bool info_ = false;
};

}  // namespace klyra::cli
