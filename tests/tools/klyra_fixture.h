// The fixture of the klyra binary's end-to-end tests: the loopback test
// servers (a redirector naming the identification server, and that server
// with its scripted answers), klyra run as a child process, and generated
// WAV files. In: the scripts and the command line; out: the child's exit
// status, stdout and stderr, and the requests the servers got.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback_server.h"
#include "support/operation_fixture.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra::cli {

using klyra::test::ChildOptions;
using klyra::test::ChildResult;
using klyra::test::Envelope;
using klyra::test::LoopbackServer;
using klyra::test::Ok;
using klyra::test::Script;

inline constexpr int32_t kRate = 8000;

inline const std::string kSong =
    "<SONG><CONFIDENCE>87</CONFIDENCE><TIT2>Yesterday</TIT2><TPE1>The Beatles</TPE1>"
    "<TCON>Pop</TCON><ISRC>GBAYE6500001</ISRC><SONGIDWCS>42-1</SONGIDWCS><TLEN>125000</TLEN>"
    "<POSITION>65000</POSITION></SONG>";
inline const std::string kOtherSong = "<SONG><TIT2>Help!</TIT2><SONGIDWCS>7-2</SONGIDWCS></SONG>";

inline std::string Matches(const std::string& songs) {
  return Ok(Envelope("0", "<RESULTLIST>" + songs + "</RESULTLIST>"));
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class KlyraFixture : public ::testing::Test {
 protected:
  // Starts the identification server with scripts and a redirector that
  // names it in its first selections answers (every identification, ping,
  // verification and upload asks once; one more connection is broken off,
  // which fails the operation).
  void Serve(std::vector<Script> scripts, size_t selections = 1) {
    service_ = std::make_unique<LoopbackServer>(std::move(scripts));
    const std::string answer = klyra::test::LengthAnswer(
        "HTTP/1.1 200 OK", "127.0.0.1\n" + std::to_string(service_->Port()));
    redirector_ =
        std::make_unique<LoopbackServer>(std::vector<Script>(selections, Script().Send(answer)));
  }
  // Service options: the redirector, and as default server one that refuses.
  std::vector<std::string> Where() const {
    return {"--redirector", "127.0.0.1:" + std::to_string(redirector_->Port()), "--server",
            "127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())};
  }
  ChildResult Klyra(std::vector<std::string> arguments, bool withClientId = true,
                    ChildOptions options = {}) {
    std::vector<std::string> command = {KLYRA_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (redirector_) {
      const auto where = Where();
      command.insert(command.end(), where.begin(), where.end());
    }
    if (withClientId) {
      command.push_back("--client-id");
      command.push_back("cid-7");
    }
    options.unset.push_back("KLYRA_CLIENT_ID");
    return klyra::test::RunChild(command, options);
  }
  std::string Wav(const std::string& name, double seconds, uint16_t channels = 1) {
    const std::string path = dir_.File(name);
    const auto tone = klyra::test::Tone(seconds, kRate);
    std::vector<int16_t> samples;
    for (int16_t s : tone) {
      samples.push_back(s);
      if (channels == 2) samples.push_back(static_cast<int16_t>(s / 3));
    }
    klyra::test::WriteWav(path, {1, channels, kRate, 16}, samples);
    return path;
  }
  std::string Request(size_t index) {
    const auto requests = service_->Requests(index + 1);
    return requests.size() > index ? requests[index] : std::string("<no request>");
  }

  klyra::test::TempDir dir_;
  std::unique_ptr<LoopbackServer> service_;
  std::unique_ptr<LoopbackServer> redirector_;
};

}  // namespace klyra::cli
