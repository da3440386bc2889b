// The server program itself: an upload acknowledged by klyra-server survives
// kill -9, and the restarted server identifies the uploaded recording.
#include <gtest/gtest.h>

#include "protocol/request_documents.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

TEST(ServerProgram, AcknowledgedUploadSurvivesKillNine) {
  TempDir dir;
  const std::string db = dir.File("catalogue.db");
  const std::vector<int16_t> song = SynthMusic(16000, 30.0, 5);
  const std::vector<uint8_t> rows = FingerprintOf(song, 16000);
  const UploadTags tags{"Kept", "Artist", nullptr, nullptr, nullptr, -1, -1};
  {
    ServerProcess server(db);
    const std::string answer = PostDocument(
        server.Port(), BuildUploadRequest("u", "c", 30000, tags,
                                          {rows.data(), static_cast<int32_t>(rows.size())}));
    ASSERT_EQ(ElementText(answer, "CODE"), "0");
    server.Kill();  // no shutdown of any kind: SIGKILL right after the answer
  }
  ServerProcess restarted(db);
  const std::vector<uint8_t> excerpt =
      FingerprintOf(Excerpt(song, 160000 + 123, 160000, 20.0, 1), 16000);
  const std::string answer = PostDocument(
      restarted.Port(),
      BuildKlyraRequest("u", "c", 1, 0, 0, {excerpt.data(), static_cast<int32_t>(excerpt.size())}));
  EXPECT_EQ(ElementText(answer, "TIT2"), "Kept");
  EXPECT_EQ(ElementText(answer, "SONGIDWCS"), "1-1");
}

}  // namespace
}  // namespace klyra::test
