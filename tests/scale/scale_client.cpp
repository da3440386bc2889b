// klyra_scale_client: one SDK host process for the scale tests, driving the
// public interface (DllFactory2) with its own client id, so that the
// redirector spreads several of them over the nodes. Identifies excerpts of
// melodies, or uploads whole melodies, and writes one line per operation:
//   identify <seed> <code> <title of the best match or -> <ms> [<error text>]
//   upload <seed> <code> <ms> [<error text>]
// ms is the steady clock at the operation's end (shared by the processes of
// one machine), so a test can place each line before or after an event.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SDKKlyra.h"
#include "melody.h"

namespace {

using klyra::test::kMelodyRate;

constexpr double kSongSeconds = 30.0;
constexpr double kExcerptSeconds = 8.0;
// Excerpt starts step by this through the song, so queries differ.
constexpr double kExcerptStep = 2.3;

long long Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Options {
  std::string redirector;
  std::string clientId;
  uint32_t firstSong = 1;
  uint32_t songs = 1;
  double seconds = 0.0;  // identify until then...
  uint32_t rounds = 1;   // ...or for this many rounds over the songs
  uint32_t pauseMs = 0;  // between uploads
};

// Every identification and upload asks the redirector, as a host would.
void Configure(const Options& options) {
  const size_t colon = options.redirector.rfind(':');
  const std::string host = options.redirector.substr(0, colon);
  const int32_t port = std::stoi(options.redirector.substr(colon + 1));
  const KlyraServiceSettings settings = {host.c_str(), port, host.c_str(), port,
                                         host.c_str(), port, 2000};
  KlyraSetServiceSettings(&settings);
}

const std::vector<int16_t>& Song(uint32_t seed) {
  static std::map<uint32_t, std::vector<int16_t>> songs;
  auto found = songs.find(seed);
  if (found == songs.end()) {
    found = songs.emplace(seed, klyra::test::Melody(seed, kSongSeconds)).first;
  }
  return found->second;
}

void Identify(const Options& options) {
  IdentificationClient* client = DllFactory2();
  const long long end = Now() + static_cast<long long>(options.seconds * 1000);
  for (uint32_t round = 0; options.seconds > 0 ? Now() < end : round < options.rounds; ++round) {
    for (uint32_t i = 0; i < options.songs; ++i) {
      const uint32_t seed = options.firstSong + i;
      const std::vector<int16_t>& song = Song(seed);
      const double start = std::fmod(round * kExcerptStep, kSongSeconds - kExcerptSeconds);
      const auto first = static_cast<size_t>(start * kMelodyRate);
      const auto count = static_cast<int32_t>(kExcerptSeconds * kMelodyRate);
      const int32_t code = client->IdentifyAudio(song.data() + first, count, kMelodyRate,
                                                 static_cast<int32_t>(start * 1000),
                                                 static_cast<int32_t>(kSongSeconds * 1000), 1);
      const char* title = nullptr;
      if (code == 0 && client->GetResultCount() > 0) title = client->GetResult(0)->GetTitle();
      std::printf("identify %u %d %s %lld %s\n", seed, code, title != nullptr ? title : "-", Now(),
                  code == 0 ? "" : client->GetErrorMessage());
      std::fflush(stdout);
    }
  }
  client->Release();
}

void Upload(const Options& options) {
  for (uint32_t i = 0; i < options.songs; ++i) {
    const uint32_t seed = options.firstSong + i;
    const std::vector<int16_t>& song = Song(seed);
    // A client's upload job keeps the server it was made with: a new client
    // per upload asks the redirector each time.
    IdentificationClient* client = DllFactory2();
    UploadJob* job = client->CreateUpload();
    job->StartFingerprint(kMelodyRate);
    job->FeedSamples(song.data(), static_cast<int32_t>(song.size()));
    const std::string title = klyra::test::MelodyTitle(seed);
    job->SetTitle(title.c_str());
    job->SetArtist("klyra scale test");
    const int32_t code = job->Upload();
    std::printf("upload %u %d %lld %s\n", seed, code, Now(),
                code == 0 ? "" : job->GetErrorMessage());
    std::fflush(stdout);
    client->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(options.pauseMs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra_scale_client: SDK host process for the scale tests"};
  Options options;
  app.add_option("--redirector", options.redirector, "HOST:PORT of the redirector")->required();
  app.add_option("--cid", options.clientId, "client id")->required();
  app.add_option("--first-song", options.firstSong, "seed of the first song");
  app.add_option("--songs", options.songs, "number of songs, seeds from --first-song on");
  CLI::App* identify = app.add_subcommand("identify", "identify excerpts of the songs");
  identify->add_option("--seconds", options.seconds, "go on for this long (else --rounds)");
  identify->add_option("--rounds", options.rounds, "rounds over the songs");
  CLI::App* upload = app.add_subcommand("upload", "upload each song once");
  upload->add_option("--pause-ms", options.pauseMs, "pause after each upload");
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);

  Configure(options);
  IdentificationClient* registrar = DllFactory2();
  registrar->Register(options.clientId.c_str());
  registrar->Release();
  if (*identify) Identify(options);
  if (*upload) Upload(options);
  return 0;
}
