// klyra fingerprint FILE... [--whole] [--format hex|base64|raw] [--info]
// [--channel C] [--offset S] [--length S] [--json|--jsonl] [--jobs N]: the
// fingerprint of exactly the excerpt a file identification sends, or with
// --whole of every sample, read in blocks. Every format the tool decodes;
// folders recursively, "-" for standard input. hex: one line per frame, 20
// lower-case digits, bands low to high; base64: one line; raw: the bytes
// (one file only). --info prints the format and the excerpt instead; --json
// one document per file (the fingerprint in base64).
#pragma once

#include <string>
#include <vector>

#include "audio_options.h"
#include "global_options.h"
#include "input_files.h"
#include "outcome.h"

namespace CLI {
class App;
}

namespace klyra::cli {

class FingerprintCommand {
 public:
  FingerprintCommand(CLI::App& parent, const GlobalOptions& globals);

  // Whether the command line chose this subcommand.
  bool Chosen() const;
  // Exit status: 0, 1 for a file that cannot be fingerprinted (the message
  // on stderr, naming the file) or 2 for a usage error; with several files,
  // the first failing file's.
  int Run();

  class RowStream;

 private:
  // stream: where --whole writes its rows as they come, or null to keep
  // them in the outcome.
  Outcome FingerprintOne(const InputFile& input, RowStream* stream) const;
  // A successful outcome's document and fingerprint as text in the chosen
  // format.
  std::string Text(const nlohmann::ordered_json& document, const std::vector<uint8_t>& bytes) const;

  CLI::App* command_;
  const GlobalOptions& globals_;
  std::vector<std::string> files_;
  AudioOptions audio_;
  std::string format_ = "hex";
  bool whole_ = false;
  bool info_ = false;
  bool jsonLines_ = false;
  unsigned jobs_ = 1;
};

}  // namespace klyra::cli
