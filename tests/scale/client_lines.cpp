#include "client_lines.h"

#include <sstream>
#include <stdexcept>

namespace klyra::test {

std::vector<ClientLine> ClientLines(const std::string& output) {
  std::vector<ClientLine> lines;
  std::istringstream text(output);
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream fields(line);
    ClientLine parsed;
    fields >> parsed.kind;
    if (parsed.kind == "identify") {
      fields >> parsed.seed >> parsed.code >> parsed.title >> parsed.ms;
    } else if (parsed.kind == "upload") {
      fields >> parsed.seed >> parsed.code >> parsed.ms;
    } else {
      continue;
    }
    if (!fields) continue;
    std::getline(fields >> std::ws, parsed.error);
    lines.push_back(parsed);
  }
  return lines;
}

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ScaleClient::ScaleClient(const std::string& address, const std::string& clientId,
                         uint32_t firstSong, uint32_t songs,
                         const std::vector<std::string>& command, std::string outputPath)
    : outputPath_(std::move(outputPath)) {
  std::vector<std::string> arguments = {KLYRA_SCALE_CLIENT,
                                        "--redirector",
                                        address,
                                        "--cid",
                                        clientId,
                                        "--first-song",
                                        std::to_string(firstSong),
                                        "--songs",
                                        std::to_string(songs)};
  arguments.insert(arguments.end(), command.begin(), command.end());
  BackgroundProcess::Options options;
  options.output = outputPath_;
  process_ = std::make_unique<BackgroundProcess>(arguments, options);
}

std::vector<ClientLine> ScaleClient::Finish(std::chrono::milliseconds limit) {
  if (process_->Wait(limit) != 0) {
    throw std::runtime_error("klyra_scale_client failed:\n" + FileText(outputPath_));
  }
  return ClientLines(FileText(outputPath_));
}

}  // namespace klyra::test
