// The C interface against the tables it wraps: each case runs one operation
// through the tables (DllFactory2) and through klyra.h against two scripted
// servers with the same answers, and requires the same requests byte for
// byte and the same codes, messages and record fields.
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "capi_fixture.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra::test {
namespace {

// Every buffer but the WAV file's is made at this rate and handed over with it, on both sides of a
// case, so a difference between two requests cannot come from the input.
constexpr int32_t kRate = 11025;

// Built on the first call and kept for the whole run: both interfaces read the very same samples,
// and pointers into the buffer stay valid between calls.
const std::vector<int16_t>& Left() {
  static const std::vector<int16_t> samples = Tone(3.0, kRate);
  return samples;
}

// The left channel is exactly Left(), the right one a different signal. A C layer that mixed the
// channels, or took the right one, would therefore send another request than the table does for
// the mono buffer. The right channel is made as long as Left() because Interleaved needs equal
// lengths.
const std::vector<int16_t>& Stereo() {
  static const std::vector<int16_t> frames =
      Interleaved(Left(), TestSamples(kRate, Left().size(), 7));
  return frames;
}

// Counts frames, not values: it fits Left() and Stereo() alike, although the latter holds two
// values for each frame.
int32_t Frames() { return static_cast<int32_t>(Left().size()); }

// Both interfaces' reports go through this one format, as in "code=0;error=;". The expected pieces
// in kCases quote it literally, so a change here has to be made there too.
std::string Outcome(int32_t code, const std::string& error) {
  return "code=" + std::to_string(code) + ";error=" + error + ";";
}

// A failed connection's text through the C interface is the table's followed
// by the loopback address it tried (whose port differs from run to run).
std::string WithoutTriedAddress(const std::string& error) {
  static const std::regex tried(" \\(127\\.0\\.0\\.1:[0-9]+\\)$");
  // A text without the address gets a marker that the table's text lacks, so the comparison fails
  // instead of passing on two equal texts.
  if (!std::regex_search(error, tried)) return error + "[no address tried]";
  return std::regex_replace(error, tried, "");
}

// Code, error text and every match of a client, through either interface.
std::string Results(IdentificationClient* client, int32_t code) {
  std::string report = Outcome(code, Shown(client->GetErrorMessage()));
  report += "count=" + std::to_string(client->GetResultCount()) + ";";
  // The table's record pointers are dumped without being released, unlike the handles in the
  // overload below.
  for (int32_t i = 0; i < client->GetResultCount(); ++i) report += Dump(client->GetResult(i));
  return report;
}

std::string Results(klyra_client_t* client, int32_t code) {
  std::string report = Outcome(code, Taken(klyra_client_error_message(client)));
  report += "count=" + std::to_string(klyra_client_result_count(client)) + ";";
  for (int32_t i = 0; i < klyra_client_result_count(client); ++i) {
    // The temporary owner lives until the end of the statement, so the handle is released only
    // after Dump has returned its string.
    report += Dump(Owned<klyra_song_t>(klyra_client_result(client, i)).get());
  }
  return report;
}

// The last three arguments must stay the same as in CapiIdentify, because the requests the two
// produce are compared byte for byte.
int32_t TableIdentify(IdentificationClient* client) {
  return client->IdentifyAudio(Left().data(), Frames(), kRate, 1500, 200000, 1);
}

// The 1 after the frame count is the number of channels, an argument the table's method does not
// have.
int32_t CapiIdentify(klyra_client_t* client) {
  return klyra_client_identify_samples(client, Left().data(), Frames(), 1, kRate, 1500, 200000, 1);
}

// Fed in uneven blocks, the last one short.
template <class Feed>
void FeedInBlocks(int32_t frames, Feed feed) {
  // The position moves on by the block just fed, and only then does the block grow; the other way
  // round, samples would be skipped. With 3000 frames the feeds are 1000 at 0, 1337 at 1000 and
  // 663 at 2337, the last one cut by std::min. With no frames, feed is not called.
  for (int32_t done = 0, block = 1000; done < frames; done += block, block += 337) {
    feed(done, std::min(block, frames - done));
  }
}

// Mirrors CapiUpload call for call: the same tags with the same values, then the start, the blocks
// and the sending. A tag added to one of them has to be added to the other, or the requests may
// differ.
std::string TableUpload(IdentificationClient* client) {
  UploadJob* job = client->CreateUpload();
  job->SetTitle("Fish & <Chips>");
  job->SetArtist("The Testers");
  job->SetGenre("Noise");
  // Null after a value: whatever the table makes of it, the C function has to lead to the same
  // request.
  job->SetGenre(nullptr);
  job->SetAlbum("Loopback");
  job->SetReleaseDate("2024-05-01");
  job->SetTrackNumber(7);
  job->SetMediaIndex(2);
  job->StartFingerprint(kRate);
  FeedInBlocks(Frames(), [&](int32_t at, int32_t count) { job->FeedSamples(&Left()[at], count); });
  const int32_t code = job->Upload();
  return Outcome(code, Shown(job->GetErrorMessage()));
}

// With 1 channel the job is fed Left(), with any other count Stereo(), so callers pass 1 or 2. The
// blocks are cut by frames, hence at the same places as in TableUpload.
std::string CapiUpload(klyra_client_t* client, int32_t channels) {
  Owned<klyra_upload_t> job(klyra_client_upload(client));
  klyra_upload_set_title(job.get(), "Fish & <Chips>");
  klyra_upload_set_artist(job.get(), "The Testers");
  klyra_upload_set_genre(job.get(), "Noise");
  klyra_upload_set_genre(job.get(), nullptr);
  klyra_upload_set_album(job.get(), "Loopback");
  klyra_upload_set_release_date(job.get(), "2024-05-01");
  klyra_upload_set_track_number(job.get(), 7);
  klyra_upload_set_media_index(job.get(), 2);
  klyra_upload_start(job.get(), kRate);
  const std::vector<int16_t>& samples = channels == 1 ? Left() : Stereo();
  std::string feeds;
  FeedInBlocks(Frames(), [&](int32_t at, int32_t count) {
    // The offset is in values, the count in frames: in stereo, the block at frame 1000 starts at
    // value 2000. The codes are strung together so that one check after the loop covers all the
    // feeds.
    feeds += std::to_string(klyra_upload_feed(
        job.get(), &samples[static_cast<size_t>(at * channels)], count, channels));
  });
  // Any digit but 0 means that a feed was refused; the text printed then shows the codes in
  // feeding order. The upload is still sent, so its outcome is reported as well.
  EXPECT_EQ(feeds.find_first_not_of('0'), std::string::npos) << feeds;
  const int32_t code = klyra_upload_send(job.get());
  return Outcome(code, Taken(klyra_upload_error_message(job.get())));
}

// Each stage is followed by a comma, the last one too: 1 and 2 give "stages=1,2,;", and no stage
// at all gives "stages=;".
std::string Stages(const std::vector<int32_t>& stages) {
  std::string text = "stages=";
  for (int32_t stage : stages) text += std::to_string(stage) + ",";
  return text + ";";
}

// The C counterpart of the RecordingListener used on the table's side. The instance itself is the
// user pointer, so it has to outlive its installation on the client.
struct StopAtTwo {
  std::vector<int32_t> stages;
  static int32_t KLYRA_C_CALL Call(void* user, int32_t stage) {
    static_cast<StopAtTwo*>(user)->stages.push_back(stage);
    // Zero asks the operation to stop, 1 lets it go on. The stage is recorded first, so the one
    // that stops the operation is in the list too.
    return stage == KLYRA_STAGE_FINGERPRINTED ? 0 : 1;
  }
};

// Both functions get a registered client of their own and a server with the same answers, and
// return a report as text. They must do the same work in the same order, since reports and
// requests are compared as a whole.
struct EquivalenceCase {
  const char* name;
  std::vector<std::string> answers;  // one HTTP answer per connection; none: the server refuses
  std::function<std::string(IdentificationClient*)> tables;
  std::function<std::string(klyra_client_t*)> capi;
  const char* expected;  // a piece of the report, so that two empty reports do not pass
};

// GoogleTest finds this function by the parameter's type and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const EquivalenceCase& c, std::ostream* out) { *out << c.name; }

// The file is written once, on the first call, so both interfaces read identical bytes. The
// directory is declared before the path because the path's initializer uses it, and as a static it
// lasts until the process ends.
std::string TempWav() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.File("stereo.wav");
    WavFormat format;
    format.channels = 2;
    format.sampleRate = 22050;
    // The count is in values: 22050 * 2 * 12 = 529200, which is 12 seconds of two channels.
    WriteWav(file, format, TestSamples(22050, 22050 * 2 * 12, 3));
    return file;
  }();
  return path;
}

// A case's answers are used up one per connection, in order, so each list has to follow the order
// in which its operations contact the service.
const EquivalenceCase kCases[] = {
    {"IdentifySamples",
     {Ok(kFullSongs)},
     [](IdentificationClient* c) { return Results(c, TableIdentify(c)); },
     [](klyra_client_t* c) { return Results(c, CapiIdentify(c)); },
     "title=Harbour Lights;artist=The Tideline;genre=Electronic;isrc=XXA000000001;"
     "duration=373000;confidence=87;position=65000;number=42;"},
    {"StereoSamplesAreTheirLeftChannel",
     {Ok(kFullSongs)},
     [](IdentificationClient* c) { return Results(c, TableIdentify(c)); },
     [](klyra_client_t* c) {
       // Two channels here against the mono buffer in the table's call: the requests can be equal
       // only if the left channel alone is used.
       return Results(c, klyra_client_identify_samples(c, Stereo().data(), Frames(), 2, kRate, 1500,
                                                       200000, 1));
     },
     "count=2;"},
    {"IdentifyFile",
     {Ok(kFullSongs)},
     [](IdentificationClient* c) { return Results(c, c->IdentifyAudioFile(TempWav().c_str(), 1)); },
     [](klyra_client_t* c) {
       return Results(c, klyra_client_identify_file(c, TempWav().c_str(), 1));
     },
     "code=0;"},
    {"MissingFile",
     {},
     [](IdentificationClient* c) {
       return Results(c, c->IdentifyAudioFile("/nonexistent.wav", 1));
     },
     [](klyra_client_t* c) {
       return Results(c, klyra_client_identify_file(c, "/nonexistent.wav", 1));
     },
     "code=1;"},
    {"UnsupportedRate",
     {},
     [](IdentificationClient* c) {
       return Results(c, c->IdentifyAudio(Left().data(), Frames(), 3, 0, 0, 1));
     },
     [](klyra_client_t* c) {
       // The 2 is the channel count and the 3 the rate. The channel count is valid, so the refusal
       // reported has to be the table's own, about the rate.
       return Results(c,
                      klyra_client_identify_samples(c, Stereo().data(), Frames(), 2, 3, 0, 0, 1));
     },
     "unsupported sample rate"},
    {"ServiceErrorOnIdentify",
     {Ok(Envelope("3"))},
     [](IdentificationClient* c) { return Results(c, TableIdentify(c)); },
     [](klyra_client_t* c) { return Results(c, CapiIdentify(c)); },
     "code=7;"},
    {"ErrorStatusOnPing",
     {LengthAnswer("HTTP/1.0 500 Broken", "")},
     [](IdentificationClient* c) {
       // The answer has an error status and an empty body; it comes back as a parser error with
       // code 5, not as a network error.
       const int32_t code = c->Ping();
       return Outcome(code, Shown(c->GetErrorMessage()));
     },
     [](klyra_client_t* c) {
       const int32_t code = klyra_client_ping(c);
       return Outcome(code, Taken(klyra_client_error_message(c)));
     },
     "code=5;error=XML Parser ERROR"},
    {"PingWithUserIdOverride",
     {Ok(Envelope("0"))},
     [](IdentificationClient* c) {
       c->SetUserIdOverride("user <9>");
       const int32_t code = c->Ping();
       c->SetUserIdOverride(nullptr);
       return Outcome(code, Shown(c->GetErrorMessage()));
     },
     [](klyra_client_t* c) {
       // The ping has to go out between the override and the null, as on the table's side, so that
       // the compared request is the one made with the override in force.
       klyra_client_set_user_id_override(c, "user <9>");
       const int32_t code = klyra_client_ping(c);
       klyra_client_set_user_id_override(c, nullptr);
       return Outcome(code, Taken(klyra_client_error_message(c)));
     },
     "code=0;"},
    {"PingWithoutServer",
     {},
     [](IdentificationClient* c) {
       const int32_t code = c->Ping();
       return Outcome(code, Shown(c->GetErrorMessage()));
     },
     [](klyra_client_t* c) {
       const int32_t code = klyra_client_ping(c);
       // Each side's run asks for an unused port of its own, so the address is cut off before the
       // texts are compared.
       return Outcome(code, WithoutTriedAddress(Taken(klyra_client_error_message(c))));
     },
     "code=8;error=network exception in Ping:"},
    {"Verify",
     {Ok(kFullSongs), Ok(kMatchAt)},
     [](IdentificationClient* c) {
       TableIdentify(c);
       Song* song = c->GetResult(0);
       // Starting values that the expected report does not contain: an output left unwritten shows
       // up as -5 instead of the 1 and 4321 of the expected "1@4321".
       int32_t matched = -5, position = -5;
       const int32_t code =
           song->Verify(Left().data(), Frames(), kRate, 100, 9000, &matched, &position);
       return Outcome(code, Shown(song->GetErrorMessage())) + std::to_string(matched) + "@" +
              std::to_string(position);
     },
     [](klyra_client_t* c) {
       CapiIdentify(c);
       Owned<klyra_song_t> song(klyra_client_result(c, 0));
       int32_t matched = -5, position = -5;
       // Stereo samples against the table's mono ones, so that Verify, too, is held to the left
       // channel.
       const int32_t code = klyra_song_verify(song.get(), Stereo().data(), Frames(), 2, kRate, 100,
                                              9000, &matched, &position);
       return Outcome(code, Taken(klyra_song_error_message(song.get()))) + std::to_string(matched) +
              "@" + std::to_string(position);
     },
     "code=0;error=;1@4321"},
    {"VerifyRefused",
     {Ok(kFullSongs), Ok(Envelope("4"))},
     [](IdentificationClient* c) {
       TableIdentify(c);
       Song* song = c->GetResult(1);
       int32_t matched = -5, position = -5;
       const int32_t code = song->Verify(Left().data(), Frames(), kRate, 0, 0, &matched, &position);
       return Outcome(code, Shown(song->GetErrorMessage())) + std::to_string(matched);
     },
     [](klyra_client_t* c) {
       CapiIdentify(c);
       Owned<klyra_song_t> song(klyra_client_result(c, 1));
       int32_t matched = -5;
       // The position is left out with a null pointer here, while the table is given one; for that
       // reason the report holds only the matched value.
       const int32_t code = klyra_song_verify(song.get(), Left().data(), Frames(), 1, kRate, 0, 0,
                                              &matched, nullptr);
       return Outcome(code, Taken(klyra_song_error_message(song.get()))) + std::to_string(matched);
     },
     "code=7;"},
    {"AlbumsAndTracks",
     {Ok(kFullSongs), Ok(kFullAlbum), Ok(kFullTracks)},
     [](IdentificationClient* c) {
       // The identification uses up the first answer and only serves to get a song; the album and
       // track queries take the second and third.
       TableIdentify(c);
       Song* song = c->GetResult(0);
       const int32_t albumsCode = song->QueryAlbums();
       std::string report = Outcome(albumsCode, Shown(song->GetErrorMessage()));
       Album* album = song->GetAlbum(0);
       report += Dump(album);
       const int32_t tracksCode = album->QueryTracks();
       report += Outcome(tracksCode, Shown(album->GetErrorMessage()));
       for (int32_t i = 0; i < album->GetTrackCount(); ++i) report += Dump(album->GetTrack(i));
       return report + std::to_string(song->GetAlbumCount());
     },
     [](klyra_client_t* c) {
       CapiIdentify(c);
       Owned<klyra_song_t> song(klyra_client_result(c, 0));
       const int32_t albumsCode = klyra_song_query_albums(song.get());
       std::string report = Outcome(albumsCode, Taken(klyra_song_error_message(song.get())));
       Owned<klyra_album_t> album(klyra_song_album(song.get(), 0));
       report += Dump(album.get());
       const int32_t tracksCode = klyra_album_query_tracks(album.get());
       report += Outcome(tracksCode, Taken(klyra_album_error_message(album.get())));
       for (int32_t i = 0; i < klyra_album_track_count(album.get()); ++i) {
         report += Dump(Owned<klyra_song_t>(klyra_album_track(album.get(), i)).get());
       }
       return report + std::to_string(klyra_song_album_count(song.get()));
     },
     "title=Tides;artist=Various;ean=4006381333931;date=2021-03-04;country=NL;type=LP;media=2;"
     "track=11;"},
    {"UploadWithTags",
     {Ok(Envelope("0"))},
     TableUpload,
     [](klyra_client_t* c) { return CapiUpload(c, 1); },
     "code=0;"},
    {"UploadOfStereoFeedsTheLeftChannel",
     {Ok(Envelope("2"))},
     TableUpload,
     [](klyra_client_t* c) { return CapiUpload(c, 2); },
     "code=7;error=server returned error code 2;"},
    {"ProgressStopsTheIdentification",
     {},
     [](IdentificationClient* c) {
       // The operation ends at the fingerprint stage, before any connection: the expected code is
       // 11 with an empty error, although the port in force refuses connections.
       RecordingListener listener(KLYRA_STAGE_FINGERPRINTED);
       c->SetListener(&listener);
       std::string report = Results(c, TableIdentify(c));
       report += Stages(listener.stages);
       // The client outlives this local listener, so it is taken off before the function returns;
       // the C side does the same with a null callback.
       c->SetListener(nullptr);
       return report;
     },
     [](klyra_client_t* c) {
       StopAtTwo listener;
       klyra_client_set_progress(c, StopAtTwo::Call, &listener);
       std::string report = Results(c, CapiIdentify(c));
       report += Stages(listener.stages);
       klyra_client_set_progress(c, nullptr, nullptr);
       return report;
     },
     "code=11;error=;count=0;stages=1,2,;"},
};

struct Exchange {
  std::string report;
  std::vector<std::string> requests;
};

template <class Operation>
Exchange RunOnce(const std::vector<std::string>& answers, Operation operation) {
  // One script per answer, so each answer serves exactly one connection.
  std::vector<Script> scripts;
  for (const std::string& answer : answers) scripts.push_back(Script().Send(answer));
  LoopbackServer server(std::move(scripts));
  // Without answers the client is pointed at a port where nothing listens, and connecting fails at
  // once instead of reaching a server without a script.
  PointAtServer(answers.empty() ? LoopbackServer::UnusedPort() : server.Port());
  Exchange run;
  run.report = operation();
  run.requests = server.Requests(answers.size());
  return run;
}

class TablesEquivalence : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(TablesEquivalence, SameRequestsCodesAndRecords) {
  const EquivalenceCase& c = GetParam();
  const Exchange tables = RunOnce(c.answers, [&] {
    IdentificationClient* client = DllFactory2();
    client->Register(kCapiClientId);
    const std::string report = c.tables(client);
    // The report is a string of its own by now, so it stays valid after the client and its records
    // are gone.
    client->Release();
    return report;
  });
  // The temporary client lives until the return statement is done, so it is released only after
  // the case has built its report.
  const Exchange capi = RunOnce(c.answers, [&] { return c.capi(NewCapiClient().get()); });
  EXPECT_EQ(capi.report, tables.report);
  EXPECT_NE(tables.report.find(c.expected), std::string::npos) << tables.report;
  // Equal request lists alone would also pass if both sides had sent too little; the count ties
  // them to one request per answer, which is none for the cases without answers.
  ASSERT_EQ(tables.requests.size(), c.answers.size());
  EXPECT_EQ(capi.requests, tables.requests);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TablesEquivalence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klyra::test
