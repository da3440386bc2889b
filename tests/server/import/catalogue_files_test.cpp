// The catalogue file as the commands meet it: read-only opens that never
// write or create, a damaged file refused before any write, a file of an
// older schema migrated, durations that do not fit refused, and imports that
// skip what is stored already and name every file that failed.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server/import/catalogue_importer.h"
#include "server/match/matcher.h"
#include "support/temp_dir.h"
#include "synthesized_music.h"

namespace klyra::test {
namespace {

using server::OpenMode;
using server::OpenSqliteStore;
using server::StoreError;

// Read in binary mode, so that comparing two results shows a change of a single byte. A file that
// cannot be opened gives "", the same as an empty one.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// What a raised StoreError says; "" when none was raised.
template <typename Call>
std::string StoreFailure(Call call) {
  // Only StoreError is turned into text; another exception passes through and fails the test. As
  // success gives "", a search for an expected message fails when the call went through.
  try {
    call();
  } catch (const StoreError& error) {
    return error.what();
  }
  return "";
}

// One phase of frames whole frames, each byte 3. The content does not depend on the title, so
// recordings of equal length have equal fingerprints; AddRecording takes them all the same.
server::NewRecording Recording(const char* title, size_t frames) {
  server::NewRecording recording;
  recording.song.title = title;
  recording.source = "test";
  recording.phases.push_back(std::vector<uint8_t>(frames * server::kFingerprintBands, 3));
  return recording;
}

// Four seconds of song seed; a FLAC file (format) gets the tags given.
void WriteSong(const std::string& path, uint32_t seed, int format = SF_FORMAT_WAV,
               const char* artist = nullptr, const char* album = nullptr) {
  const std::vector<int16_t> song = SynthMusic(16000, 4.0, seed);
  SF_INFO info{};
  info.samplerate = 16000;
  info.channels = 1;
  // The container comes from the caller and the sample format is fixed: 16-bit PCM matches the
  // int16_t samples written below.
  info.format = format | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // Set before the samples because a FLAC stream carries its metadata ahead of the audio. The
  // title is written for WAV too, and the re-encode test below looks for it in the log as "Song
  // 1".
  sf_set_string(file, SF_STR_TITLE, ("Song " + std::to_string(seed)).c_str());
  if (artist != nullptr) sf_set_string(file, SF_STR_ARTIST, artist);
  if (album != nullptr) sf_set_string(file, SF_STR_ALBUM, album);
  // The count is in frames, which equals the number of samples only because the file is mono.
  sf_writef_short(file, song.data(), static_cast<sf_count_t>(song.size()));
  sf_close(file);
}

void WriteWav(const std::string& path, uint32_t seed) { WriteSong(path, seed); }

TEST(CatalogueFile, ReadOnlyOpensNeitherWriteNorCreate) {
  TempDir dir;
  const std::string path = dir.File("catalogue.db");
  // Neither mode may create the file: both must fail with its path in the message, and the check
  // after them shows that the failed opens left nothing behind.
  EXPECT_NE(StoreFailure([&] {
              OpenSqliteStore(path, OpenMode::kReadOnly);
            }).find(path + " does not exist"),
            std::string::npos);
  EXPECT_NE(StoreFailure([&] {
              OpenSqliteStore(path, OpenMode::kExisting);
            }).find(path + " does not exist"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));

  // The store is a temporary, destroyed at the end of this statement, so the file is closed before
  // its permissions change and its bytes are taken.
  OpenSqliteStore(path, OpenMode::kCreate)->AddRecording(Recording("Kept", 100));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const std::string before = Contents(path);
  {
    const std::unique_ptr<server::CatalogueStore> store =
        OpenSqliteStore(path, OpenMode::kReadOnly);
    EXPECT_EQ(store->Stats().recordings, 1);
    EXPECT_EQ(store->ListSongs().at(0).song.title, "Kept");
    // Opened read-only whoever runs it (root may write a file of mode 0444).
    const std::string refused = StoreFailure([&] { store->SetClient({"c", true}); });
    EXPECT_NE(refused.find(path), std::string::npos) << refused;
    EXPECT_NE(refused.find("readonly"), std::string::npos) << refused;
  }
  // Compared after the store is closed, so that a write made while closing would show as well as
  // one made by the refused SetClient.
  EXPECT_EQ(Contents(path), before);
}

// A read-only open makes no -wal or -shm file, and still reads what a
// writer that holds the file open has committed to its log only.
TEST(CatalogueFile, ReadOnlyOpensLeaveNoFilesAndReadAWritersLog) {
  TempDir dir;
  const std::string path = dir.File("catalogue.db");
  OpenSqliteStore(path, OpenMode::kCreate)->AddRecording(Recording("Kept", 100));
  // Lists the folder afresh at each call; the names are sorted because directory_iterator gives
  // them in no fixed order.
  const auto entries = [&dir] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // SQLite removes the log files when the last connection closes, so the temporary writer above
  // leaves the database alone. Were one left over, the check after the read-only open would prove
  // nothing.
  ASSERT_EQ(entries(), std::vector<std::string>{"catalogue.db"});
  EXPECT_EQ(OpenSqliteStore(path, OpenMode::kReadOnly)->Stats().recordings, 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"catalogue.db"});

  // Held open until the end of the test: closing the last connection would move the log into the
  // main file, and the count of 2 would no longer show that a reader sees the log.
  const std::unique_ptr<server::CatalogueStore> writer = OpenSqliteStore(path, OpenMode::kExisting);
  writer->AddRecording(Recording("Logged", 100));
  EXPECT_EQ(OpenSqliteStore(path, OpenMode::kReadOnly)->Stats().recordings, 2);
}

TEST(CatalogueFile, ADamagedFileIsRefusedBeforeAnyWrite) {
  TempDir dir;
  const std::string path = dir.File("catalogue.db");
  {
    const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(path);
    // 2000 frames for each title make the file long enough that the garbage below replaces stored
    // pages instead of extending the file.
    for (const char* title : {"One", "Two", "Three"}) store->AddRecording(Recording(title, 2000));
  }
  // Garbage over the third page, a b-tree page of the tables.
  {
    // Opening with both in and out keeps the existing bytes; out alone would truncate the file.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // Pages are counted from 1, so with pages of 4096 bytes the third starts at 2 * 4096 = 8192.
    // The first page, with the database header, stays intact, and the file still looks like a
    // SQLite database.
    file.seekp(2 * 4096);
    const std::string garbage(4096, '\xab');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  const std::string damaged = Contents(path);
  // Both modes that may write are tried on the same file, and its bytes are compared after the
  // second, so a repair or migration by either would be noticed.
  for (const OpenMode mode : {OpenMode::kCreate, OpenMode::kExisting}) {
    const std::string refused = StoreFailure([&] { OpenSqliteStore(path, mode); });
    EXPECT_NE(refused.find(path), std::string::npos) << refused;
  }
  EXPECT_EQ(Contents(path), damaged);
}

TEST(CatalogueFile, AFileOfTheFirstSchemaIsMigratedWithItsSongs) {
  TempDir dir;
  const std::string path = dir.File("old.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Built with plain SQL, since the store itself writes the current schema. user_version is not
  // set and so keeps SQLite's default of 0, the version named in the refusal below.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE songs(id INTEGER PRIMARY KEY, title TEXT, artist TEXT,"
                         " genre TEXT, isrc TEXT, duration_ms INTEGER NOT NULL DEFAULT -1);"
                         "CREATE TABLE recordings(id INTEGER PRIMARY KEY, song_id INTEGER NOT"
                         " NULL, ordinal INTEGER NOT NULL, source TEXT);"
                         "INSERT INTO songs(id, title) VALUES(7, 'Old');"
                         "INSERT INTO recordings(id, song_id, ordinal) VALUES(9, 7, 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // This has to come before the kExisting open, which migrates the file; a read-only open may not
  // change the schema and can only refuse.
  EXPECT_NE(
      StoreFailure([&] { OpenSqliteStore(path, OpenMode::kReadOnly); }).find("schema version 0"),
      std::string::npos);
  const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(path, OpenMode::kExisting);
  const std::optional<server::CatalogueSong> old = store->FindSong(7);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->title, "Old");
  // The old table has no uploader column, so a migrated song must read as having none, not as
  // having an empty one.
  EXPECT_EQ(old->uploader, std::nullopt);
  // New ids go on after the old ones.
  const server::RecordingFingerprints added = store->AddRecording(Recording("New", 10));
  // The highest ids in the old file are song 7 and recording 9, so the next ones are 8 and 10.
  EXPECT_EQ(added.songId, 8);
  EXPECT_EQ(added.recordingId, 10);
}

TEST(CatalogueFile, RemovedIdsAreNeverHandedOutAgain) {
  TempDir dir;
  const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(dir.File("c.db"));
  store->AddRecording(Recording("One", 10));
  const server::RecordingFingerprints last = store->AddRecording(Recording("Two", 10));
  // The song removed is the one with the highest ids. A plain INTEGER PRIMARY KEY takes the
  // largest id present plus one and would hand these out again; removing an earlier song would not
  // show that.
  ASSERT_TRUE(store->RemoveSong(last.songId));
  const server::RecordingFingerprints next = store->AddRecording(Recording("Three", 10));
  EXPECT_GT(next.songId, last.songId);
  EXPECT_GT(next.recordingId, last.recordingId);
}

struct DurationCase {
  int64_t frames;
  uint32_t rate;
  std::optional<int32_t> ms;  // nothing: refused
};

TEST(ImportDuration, FitsThirtyTwoBitsOrIsRefused) {
  // At 1000 Hz a frame lasts one millisecond, so longest frames give exactly the largest int32_t
  // and one more is refused. Fractions are cut off: 44099 frames at 44100 Hz are 999.98 ms and
  // give 999. The largest int64_t overflows even 64 bits when multiplied by 1000, and a rate of 0
  // must be refused before any division.
  const int64_t longest = std::numeric_limits<int32_t>::max();
  const std::vector<DurationCase> cases = {
      {441000, 44100, 10000},
      {44099, 44100, 999},
      {longest, 1000, static_cast<int32_t>(longest)},
      {longest + 1, 1000, std::nullopt},
      {int64_t{1} << 40, 44100, std::nullopt},  // would wrap to a small number
      {std::numeric_limits<int64_t>::max(), 1, std::nullopt},
      {1000, 0, std::nullopt},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + " Hz");
    if (c.ms) {
      EXPECT_EQ(server::CatalogueDurationMs(c.frames, c.rate, "f.wav"), *c.ms);
    } else {
      EXPECT_THROW(server::CatalogueDurationMs(c.frames, c.rate, "f.wav"), std::runtime_error);
    }
  }
}

// A catalogue file changed behind the program (by hand, or damaged in ways
// quick_check does not see): every value read is checked, and the command
// stops with an error naming the value, never a signal.
TEST(CatalogueFile, ValuesOutOfRangeAreRefusedWithAnError) {
  // sql damages a good catalogue, read is the call that must notice it, and message is a part of
  // the error expected.
  struct DamageCase {
    const char* sql;
    std::function<void(server::CatalogueStore&)> read;  // null: opening for writing fails
    const char* message;
  };
  // The two version cases fail on opening, the others only when the value is read. 1099511627776
  // is 2 to the 40th and does not fit the 32 bits of a duration; the blob x'0102030405' has five
  // bytes, which is no multiple of the bytes in a frame.
  const std::vector<DamageCase> cases = {
      {"PRAGMA user_version = -1", nullptr, "schema version -1: not a version"},
      {"PRAGMA user_version = -2", nullptr, "schema version -2: not a version"},
      {"UPDATE songs SET duration_ms = 1099511627776",
       [](server::CatalogueStore& store) { store.FindSong(1); }, "duration 1099511627776"},
      {"UPDATE songs SET duration_ms = -5",
       [](server::CatalogueStore& store) { store.ListSongs(); }, "duration -5"},
      {"UPDATE fingerprints SET frames = x'0102030405'",
       [](server::CatalogueStore& store) {
         store.ForEachRecordingAfter(0, 10, [](const server::RecordingFingerprints&) {});
       },
       "5 fingerprint bytes, not whole frames"},
      {"UPDATE recordings SET ordinal = 0",
       [](server::CatalogueStore& store) {
         store.ForEachRecordingAfter(0, 10, [](const server::RecordingFingerprints&) {});
       },
       "recording ordinal 0"},
  };
  // Each case damages a new file, so an error can come only from its own statement.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    const std::string path = dir.File("catalogue.db");
    OpenSqliteStore(path, OpenMode::kCreate)->AddRecording(Recording("Kept", 100));
    // A direct SQLite connection goes past the store's own checks, which is how such values get
    // into the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    // Opening and reading are both inside the call, so a StoreError from either is caught; an
    // empty read means that opening alone has to fail.
    const std::string failure = StoreFailure([&] {
      const std::unique_ptr<server::CatalogueStore> store =
          OpenSqliteStore(path, OpenMode::kExisting);
      if (c.read) c.read(*store);
    });
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
  }
}

TEST(Import, SkipsStoredFilesNamesFailuresAndAddsAgainWhenForced) {
  TempDir dir;
  WriteWav(dir.File("one.wav"), 1);
  WriteWav(dir.File("two.wav"), 2);
  std::filesystem::copy_file(dir.File("one.wav"), dir.File("copy of one.wav"));
  // The stream is a temporary and is flushed and closed at the end of this statement, before the
  // import reads the file.
  std::ofstream(dir.File("broken.wav")) << "not audio";
  const std::vector<std::string> files = {dir.File("one.wav"), dir.File("broken.wav"),
                                          dir.File("two.wav"), dir.File("copy of one.wav")};
  const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(dir.File("c.db"));

  struct Run {
    const char* name;
    bool force;
    size_t imported;
    size_t skipped;
  };
  // The runs share one store and depend on their order: the second finds what the first stored. Of
  // four files one never decodes, so imported and skipped add up to 3 in each run.
  const std::vector<Run> runs = {
      {"first run: the copy has the bytes of one.wav", false, 2, 1},
      {"again: everything is stored", false, 0, 3},
      {"forced: every readable file once more", true, 3, 0},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    std::ostringstream log;
    server::ImportOptions options;
    options.force = run.force;
    options.threads = 2;
    const server::ImportReport report = server::ImportFiles(*store, files, options, log);
    EXPECT_EQ(report.imported, run.imported);
    EXPECT_EQ(report.skipped, run.skipped);
    EXPECT_EQ(report.failed, 1u);
    EXPECT_NE(log.str().find(dir.File("broken.wav") + ": "), std::string::npos) << log.str();
  }
  // 2 from the first run, none from the second and 3 from the forced one: force adds new
  // recordings beside the stored ones instead of replacing them.
  EXPECT_EQ(store->Stats().recordings, 5);
}

// A FLAC re-encode of a stored WAV has other bytes but the same
// fingerprint: it is named as a copy of the stored song and skipped, within
// one run and in a later one whose matcher reads the catalogue, unless
// forced; another song in FLAC goes in.
TEST(Import, SkipsAReEncodeOfAStoredRecordingUnlessForced) {
  TempDir dir;
  WriteSong(dir.File("one.wav"), 1);
  WriteSong(dir.File("one again.flac"), 1, SF_FORMAT_FLAC);
  WriteSong(dir.File("two.flac"), 2, SF_FORMAT_FLAC);
  // The other artist makes this file differ from "one again.flac" in its tags while the audio
  // stays that of song 1, so a match on it comes from the sound.
  WriteSong(dir.File("one later.flac"), 1, SF_FORMAT_FLAC, "Other artist");
  const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(dir.File("c.db"));

  const struct {
    const char* name;
    std::vector<std::string> files;
    bool force;
    size_t imported;
    size_t skipped;
    std::string named;  // the copy's line, "" for none
  } runs[] = {
      {"the WAV and its re-encode in one run",
       {dir.File("one.wav"), dir.File("one again.flac"), dir.File("two.flac")},
       false,
       2,
       1,
       dir.File("one again.flac") + ": a recording of song 1 (Song 1) is stored already"},
      {"a later run",
       {dir.File("one later.flac")},
       false,
       0,
       1,
       dir.File("one later.flac") + ": a recording of song 1 (Song 1) is stored already"},
      {"forced", {dir.File("one later.flac")}, true, 1, 0, ""},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    // As klyra-server import does: the catalogue's recordings in memory.
    server::Matcher copies;
    // The matcher is new in each run and knows only what CatchUp loads from the store. In the
    // first run it starts empty, so the re-encode there has to be recognised against a file of the
    // same run.
    server::CatalogueFollower(*store, copies).CatchUp();
    std::ostringstream log;
    server::ImportOptions options;
    options.force = run.force;
    options.threads = 2;
    // Only a pointer is handed over, so copies must outlive the ImportFiles call; both live in
    // this loop body.
    options.copies = &copies;
    const server::ImportReport report = server::ImportFiles(*store, run.files, options, log);
    EXPECT_EQ(report.imported, run.imported);
    EXPECT_EQ(report.skipped, run.skipped);
    EXPECT_EQ(report.failed, 0u) << log.str();
    if (run.named.empty()) {
      EXPECT_EQ(log.str(), "");
    } else {
      EXPECT_NE(log.str().find(run.named), std::string::npos) << log.str();
      EXPECT_NE(log.str().find("; skipped (--force adds it)\n"), std::string::npos);
    }
  }
  // 2 from the first run, none from the later one and 1 from the forced one.
  EXPECT_EQ(store->Stats().recordings, 3);
}

TEST(Import, GroupsACompilationByItsAlbumArtist) {
  TempDir dir;
  const char* const artists[] = {"First Band", "Second Band"};
  std::vector<std::string> files;
  for (uint32_t i = 0; i < 2; ++i) {
    files.push_back(dir.File("track" + std::to_string(i) + ".flac"));
    WriteSong(files.back(), i + 1, SF_FORMAT_FLAC, artists[i], "Mix Tape");
    // WriteSong has closed the file by now, so TagLib edits a finished FLAC. The album artist goes
    // in here because WriteSong sets only title, artist and album.
    TagLib::FileRef file(files.back().c_str());
    ASSERT_FALSE(file.isNull());
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("ALBUMARTIST", TagLib::StringList(TagLib::String("Various Artists")));
    file.file()->setProperties(properties);
    // The changed properties reach the file only with save; without it the import would see no
    // album artist.
    ASSERT_TRUE(file.save());
  }
  const std::unique_ptr<server::CatalogueStore> store = OpenSqliteStore(dir.File("c.db"));
  std::ostringstream log;
  ASSERT_EQ(server::ImportFiles(*store, files, {}, log).imported, 2u) << log.str();
  const std::vector<server::AlbumRecord> albums = store->ListAlbums();
  // Two track artists but one album: grouping by track artist would give two albums titled "Mix
  // Tape".
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].title, "Mix Tape");
  EXPECT_EQ(albums[0].artist, "Various Artists");
  const std::vector<server::AlbumTrack> tracks = store->TracksOfAlbum(albums[0].id);
  ASSERT_EQ(tracks.size(), 2u);
  // The album artist names the album only; each track keeps the artist from its own tag.
  EXPECT_EQ(tracks[1].song.artist, "Second Band");
}

}  // namespace
}  // namespace klyra::test
