// klyra_upload_song_id: the id of the song of the last successful upload,
// read from the answer's first SONG, and null when that answer names none;
// an answer whose list or record is malformed stays the success it was.
#include <string>
#include <vector>

#include "capi_fixture.h"

namespace klyra::test {
namespace {

constexpr int32_t kRate = 11025;

class CapiUploadSongId : public ::testing::Test {
 protected:
  // A client's upload job with a started fingerprint, its answers scripted.
  void Serve(const std::vector<std::string>& bodies) {
    std::vector<Script> scripts;
    for (const std::string& body : bodies) scripts.push_back(Script().Send(Ok(body)));
    server_ = std::make_unique<LoopbackServer>(std::move(scripts));
    PointAtServer(server_->Port());
    client_ = NewCapiClient();
    job_.reset(klyra_client_upload(client_.get()));
    ASSERT_NE(job_, nullptr);
    klyra_upload_start(job_.get(), kRate);
    const std::vector<int16_t> samples = Tone(2.0, kRate);
    ASSERT_EQ(
        klyra_upload_feed(job_.get(), samples.data(), static_cast<int32_t>(samples.size()), 1),
        KLYRA_OK);
  }
  // The send's code, its error text and the song id after it.
  std::string Send() {
    const int32_t code = klyra_upload_send(job_.get());
    return std::to_string(code) + "|" + Taken(klyra_upload_error_message(job_.get())) + "|" +
           Taken(klyra_upload_song_id(job_.get()));
  }

  std::unique_ptr<LoopbackServer> server_;
  Owned<klyra_client_t> client_;
  Owned<klyra_upload_t> job_;
};

struct SongIdCase {
  const char* name;
  std::string answer;
  const char* expected;  // code|error text|song id
};

void PrintTo(const SongIdCase& c, std::ostream* out) { *out << c.name; }

class CapiUploadAnswers : public CapiUploadSongId,
                          public ::testing::WithParamInterface<SongIdCase> {};

TEST_P(CapiUploadAnswers, SongIdOfTheAnswer) {
  Serve({GetParam().answer});
  EXPECT_EQ(Send(), GetParam().expected);
}

std::string Listed(const std::string& songs) {
  return Envelope("0", "<RESULTLIST>" + songs + "</RESULTLIST>");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CapiUploadAnswers,
    ::testing::Values(
        SongIdCase{"Named", Listed("<SONG><TIT2>T</TIT2><SONGIDWCS>42-7</SONGIDWCS></SONG>"),
                   "0||42-7"},
        SongIdCase{"FirstSongOnly",
                   Listed("<SONG><SONGIDWCS>5-1</SONGIDWCS></SONG><SONG><SONGIDWCS>6</SONGIDWCS>"
                          "</SONG>"),
                   "0||5-1"},
        SongIdCase{"EscapedText", Listed("<SONG><SONGIDWCS>7 &amp; &lt;8&gt;</SONGIDWCS></SONG>"),
                   "0||7 & <8>"},
        SongIdCase{"NoList", Envelope("0"), "0||(null)"},
        SongIdCase{"EmptyList", Listed(""), "0||(null)"},
        SongIdCase{"SongWithoutId", Listed("<SONG><TIT2>T</TIT2></SONG>"), "0||(null)"},
        SongIdCase{"EmptyId", Listed("<SONG><SONGIDWCS></SONGIDWCS></SONG>"), "0||(null)"},
        SongIdCase{"IdWithElementsInside", Listed("<SONG><SONGIDWCS><X>1</X></SONGIDWCS></SONG>"),
                   "0||(null)"},
        SongIdCase{"ListOfText", Listed("42-7"), "0||(null)"},
        SongIdCase{"RefusedUpload",
                   Envelope("2",
                            "<RESULTLIST><SONG><SONGIDWCS>42-7</SONGIDWCS></SONG>"
                            "</RESULTLIST>"),
                   "7|server returned error code 2|(null)"}),
    [](const ::testing::TestParamInfo<SongIdCase>& info) { return info.param.name; });

TEST_F(CapiUploadSongId, ARefusalKeepsTheLastIdAndASuccessWithoutOneClearsIt) {
  Serve({Listed("<SONG><SONGIDWCS>9-1</SONGIDWCS></SONG>"), Envelope("2"), Envelope("0")});
  EXPECT_EQ(Send(), "0||9-1");
  EXPECT_EQ(Send(), "7|server returned error code 2|9-1");
  EXPECT_EQ(Send(), "0|server returned error code 2|(null)");
}

}  // namespace
}  // namespace klyra::test

namespace klyra::test {
namespace {

// klyra_upload_service_text: the TEXT of the last send's answer, refused or
// not (the error message gives only the code), null when it had none; each
// send starts afresh.
TEST_F(CapiUploadSongId, ServiceTextOfEachAnswer) {
  const auto coded = [](const char* code, const std::string& text) {
    return "<QELVOSDK><RESULT><RESULTCODE><CODE>" + std::string(code) + "</CODE><TEXT>" + text +
           "</TEXT></RESULTCODE></RESULT></QELVOSDK>";
  };
  Serve({coded("20", "client id 0123 (hash) may not upload"), coded("0", "already stored"),
         Envelope("0")});
  const struct {
    const char* expected;  // code|error text|service text, "(null)" for none
  } sends[] = {
      {"7|server returned error code 20|client id 0123 (hash) may not upload"},
      {"0|server returned error code 20|already stored"},
      {"0|server returned error code 20|(null)"},
  };
  for (const auto& send : sends) {
    const int32_t code = klyra_upload_send(job_.get());
    char* text = klyra_upload_service_text(job_.get());
    const std::string shown = text != nullptr ? text : "(null)";
    klyra_free(text);
    EXPECT_EQ(
        std::to_string(code) + "|" + Taken(klyra_upload_error_message(job_.get())) + "|" + shown,
        send.expected);
  }
}

}  // namespace
}  // namespace klyra::test
