// The fixture of the tests that identify against a real klyra-server: a
// catalogue of two generated songs, "Song - First" (id 1) and "Song -
// Second" (id 2), 40 s each, imported into a file of the test's folder and
// served by a node of the fixture's own on an ephemeral port of 127.0.0.1
// (uploads open);
// helpers for the songs' WAV data as a stream writes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "melody.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::cli {

using klyra::test::kMelodyRate;

inline constexpr double kSongSeconds = 40;
inline const klyra::test::WavFormat kMono{1, 1, kMelodyRate, 16};

class ServedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    klyra::test::WriteWav(dir_.File("First - Song.wav"), kMono, first_);
    klyra::test::WriteWav(dir_.File("Second - Song.wav"), kMono, second_);
    const std::string db = Db();
    const klyra::test::ChildResult import =
        klyra::test::RunChild({KLYRA_SERVER_BINARY, "import", "--db", db, "--tags-from-file-name",
                               dir_.File("First - Song.wav"), dir_.File("Second - Song.wav")});
    ASSERT_EQ(import.status, 0) << import.err;
    server_ = std::make_unique<klyra::test::ServerProcess>(
        std::vector<std::string>{"serve", "--db", db, "--quiet", "--open-uploads"},
        dir_.File("server.log"));
  }
  std::string Db() const { return dir_.File("catalogue.db"); }
  // The samples of song from second from to second to, as WAV data bytes.
  static std::vector<uint8_t> Part(const std::vector<int16_t>& song, double from, double to) {
    return klyra::test::EncodeSamples(
        kMono, std::vector<int16_t>(song.begin() + static_cast<ptrdiff_t>(from * kMelodyRate),
                                    song.begin() + static_cast<ptrdiff_t>(to * kMelodyRate)));
  }
  // A WAV header whose data chunk declares bytes (0xFFFFFFFF: a streaming
  // writer that does not know the length).
  static std::vector<uint8_t> Header(uint32_t bytes) {
    std::vector<uint8_t> header =
        klyra::test::WavBuilder().Format(kMono).ChunkDeclaring("data", bytes, {}).Bytes();
    const uint32_t riff = bytes == 0xFFFFFFFF ? bytes : bytes + 36;
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return header;
  }

  klyra::test::TempDir dir_;
  const std::vector<int16_t> first_ = klyra::test::Melody(11, kSongSeconds);
  const std::vector<int16_t> second_ = klyra::test::Melody(12, kSongSeconds);
  std::unique_ptr<klyra::test::ServerProcess> server_;
};

}  // namespace klyra::cli
