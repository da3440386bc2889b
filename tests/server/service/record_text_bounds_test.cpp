// Bounds on a record's texts: an upload with a text beyond the bound is
// refused with CODE 12 and stores nothing, an imported file's tags are cut
// with a warning, and what a status page row or a log line quotes of a
// stored title stays short even for a row stored before the bound.
#include "server/catalogue/record_text_bounds.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <sstream>

#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_store.h"
#include "server/import/catalogue_importer.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

// Samples a second of the synthesized songs. Offsets into them count samples: 10 * kRate + 77 is
// about 10.005 s, 237 samples past a 30 ms frame boundary (480 samples), so the excerpt's frames
// do not coincide with the stored ones.
constexpr uint32_t kRate = 16000;

// maxBytes counts bytes, not characters; cut is the exact result expected, which is shorter than
// maxBytes when a whole sequence has to go.
struct CutCase {
  const char* name;
  std::string text;
  size_t maxBytes;
  std::string cut;
};

TEST(RecordTextBounds, CutsNeverInsideAUtf8Sequence) {
  // The text "ab\xc3\xa9" is four bytes, so a plain cut at 3 would leave a lone \xc3; the cut
  // steps back to 2. The last text has no lead byte to step back to and keeps its full 4 bytes. In
  // a new case, a letter a to f right after a \x escape would be read as part of the escape.
  const std::vector<CutCase> cases = {
      {"short enough", "abc", 3, "abc"},
      {"plain bytes", "abcdef", 4, "abcd"},
      {"before a two-byte sequence", "ab\xc3\xa9", 3, "ab"},
      {"after a two-byte sequence", "ab\xc3\xa9z", 4, "ab\xc3\xa9"},
      {"inside a four-byte sequence", "a\xf0\x9f\x8e\xb5", 4, "a"},
      {"8-bit text of continuation bytes only", "\x80\x81\x82\x83\x84\x85", 4, "\x80\x81\x82\x83"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server::CutText(c.text, c.maxBytes), c.cut);
  }
}

// Asks the service directly, without HTTP. A caller needs a new seed for each upload it expects to
// be stored: the same samples again would be taken for a copy of a stored recording.
std::string Upload(ServedCatalogue& served, const UploadTags& tags, uint32_t seed) {
  const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 5.0, seed), kRate);
  return served.Service().Answer(BuildUploadRequest(
      "u", "uploader", 5000, tags, {rows.data(), static_cast<int32_t>(rows.size())}));
}

TEST(RecordTextBounds, AnUploadBeyondTheBoundIsRefusedAndStoresNothing) {
  ServedCatalogue served;
  // The cases below hold bare pointers into these three strings, so the strings must outlive the
  // loop.
  const std::string longest(server::kMaxRecordTextBytes, 't');
  const std::string huge(3800000, 't');  // the 3.8 MB title of the attack
  const std::string over(server::kMaxRecordTextBytes + 1, 'a');
  struct UploadCase {
    const char* name;
    UploadTags tags;
    const char* code;
    const char* field;
  };
  // Positions matter: the third tag is the genre and the fourth the album. The bound is inclusive,
  // so 256 bytes pass and 257 are refused.
  const std::vector<UploadCase> cases = {
      {"a 3.8 MB title", {huge.c_str(), nullptr, nullptr, nullptr, nullptr, -1, -1}, "12", "title"},
      {"an artist one byte over",
       {"T", over.c_str(), nullptr, nullptr, nullptr, -1, -1},
       "12",
       "artist"},
      {"an album one byte over",
       {"T", nullptr, nullptr, over.c_str(), nullptr, -1, -1},
       "12",
       "album"},
      {"a genre one byte over",
       {"T", nullptr, over.c_str(), nullptr, nullptr, -1, -1},
       "12",
       "genre"},
      {"texts at the bound",
       {longest.c_str(), longest.c_str(), nullptr, nullptr, nullptr, -1, -1},
       "0",
       ""},
  };
  uint32_t seed = 1;
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = served.Store().Stats().recordings;
    const std::string answer = Upload(served, c.tags, seed++);
    EXPECT_EQ(ElementText(answer, "CODE"), c.code);
    if (std::string(c.code) == "0") {
      EXPECT_EQ(served.Store().Stats().recordings, before + 1);
      continue;
    }
    EXPECT_LT(answer.size(), 1024u) << "the refusal does not echo the text";
    EXPECT_NE(ElementText(answer, "TEXT").find(std::string(c.field) + " is"), std::string::npos)
        << ElementText(answer, "TEXT");
    EXPECT_EQ(served.Store().Stats().recordings, before);
  }
}

TEST(RecordTextBounds, AStatusRowAndALogLineQuoteAStoredTitleShort) {
  ServedCatalogue served;
  // A row stored before the bound, behind the service.
  const std::vector<int16_t> song = SynthMusic(kRate, 30.0, 4);
  // Writing through the store skips the service's check on uploads, which is how a title of
  // 1,000,000 bytes gets into a row. The index must be given the recording too, since this node
  // does not poll its store.
  server::NewRecording recording;
  recording.song.title = std::string(1000000, 'x');
  recording.source = "import";
  recording.phases.push_back(FingerprintOf(song, kRate));
  served.Index().Add(served.Store().AddRecording(recording));
  const std::vector<uint8_t> rows =
      FingerprintOf(Excerpt(song, 10 * kRate + 77, 10 * kRate, 30.0, 3), kRate);
  server::ExchangeRecord record;
  served.Service().Answer(
      BuildKlyraRequest("u", "c", 1, 0, 0, {rows.data(), static_cast<int32_t>(rows.size())}),
      record);
  // Stops here when nothing matched, since the next line dereferences match. The stored title is
  // made of one-byte characters, so the cut lands exactly on the bound.
  ASSERT_TRUE(record.match);
  EXPECT_EQ(record.match->title.size(), server::kMaxQuotedTextBytes);
}

TEST(RecordTextBounds, AnImportCutsLongTagsWithAWarning) {
  TempDir dir;
  const std::string path = dir.File("long.flac");
  {
    const std::vector<int16_t> song = SynthMusic(kRate, 4.0, 7);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_short(file, song.data(), static_cast<sf_count_t>(song.size()));
    sf_close(file);
  }
  {
    TagLib::FileRef file(path.c_str());
    ASSERT_FALSE(file.isNull());
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("TITLE", TagLib::StringList(TagLib::String(std::string(4000, 'n'))));
    properties.replace("ARTIST", TagLib::StringList(TagLib::String("Short")));
    file.file()->setProperties(properties);
    // setProperties changes the tags in memory; save writes them to the file. The block ends here
    // so that TagLib has let go of the file before the importer reads it.
    ASSERT_TRUE(file.save());
  }
  const std::unique_ptr<server::CatalogueStore> store = server::OpenSqliteStore(dir.File("c.db"));
  std::ostringstream log;
  // A tag over the bound does not fail the file: it still counts as imported, and the log carries
  // the warning.
  ASSERT_EQ(server::ImportFiles(*store, {path}, {}, log).imported, 1u) << log.str();
  EXPECT_NE(log.str().find(path + ": warning: title of 4000 bytes cut to 256"), std::string::npos)
      << log.str();
  const std::vector<server::SongListing> songs = store->ListSongs();
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].song.title, std::string(server::kMaxRecordTextBytes, 'n'));
  EXPECT_EQ(songs[0].song.artist, "Short");
}

}  // namespace
}  // namespace klyra::test
