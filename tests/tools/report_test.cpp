/*
 * Checks the path from a record to what the user reads. Fake songs, tracks and albums become JSON
 * objects, these are nested into a command's document, and RenderText turns the document into
 * indented text. An Outcome wraps such a document with a code and an error, from which come the
 * line for a failure and the JSON report. The expected texts are compared whole in most places, so
 * a changed label, order or indent shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_records.h"
#include "outcome.h"
#include "record_json.h"
#include "text_report.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;
using test::AlbumValues;
using test::FakeAlbum;
using test::FakeTrack;
using test::SongValues;

// Sets every field that SongJson writes, so the tests using it see no nulls in a song.
SongValues Yesterday() {
  SongValues v;
  v.title = "Yesterday";
  v.artist = "The Beatles";
  v.genre = "Pop";
  v.isrc = "GBAYE6500001";
  v.duration = 125000;
  v.confidence = 87;
  v.position = 65000;
  v.songNumber = 42;
  return v;
}

TEST(RecordJsonTest, EveryFieldAndNullForWhatIsNotGiven) {
  FakeTrack full(Yesterday());
  // ordered_json keeps insertion order, so comparing the dump fixes the order of the keys as well
  // as their values.
  EXPECT_EQ(SongJson(full).dump(),
            R"({"title":"Yesterday","artist":"The Beatles","genre":"Pop","isrc":"GBAYE6500001",)"
            R"("durationMs":125000,"confidence":87,"position":65000,"songId":42})");

  SongValues sparse;
  sparse.title = "X";
  sparse.trackNumber = 3;
  FakeTrack track(sparse);
  // Kept const on purpose of the null checks below: operator[] on a non-const object would insert
  // a missing key as null and let them pass.
  const Json json = TrackJson(track);
  EXPECT_EQ(json["title"], "X");
  for (const char* key : {"artist", "genre", "isrc", "durationMs", "confidence", "position",
                          "songId", "mediaIndex"}) {
    EXPECT_TRUE(json[key].is_null()) << key;
  }
  EXPECT_EQ(json["trackNumber"], 3);

  AlbumValues a;
  a.title = "Help!";
  a.albumType = "Album";
  a.mediaIndex = 1;
  FakeAlbum album(a);
  // Fields left unset appear as null rather than being dropped, so a reader of the JSON finds the
  // same keys for each album.
  EXPECT_EQ(AlbumJson(album).dump(),
            R"({"title":"Help!","artist":null,"ean":null,"streetDate":null,"country":null,)"
            R"("albumType":"Album","mediaIndex":1,"trackNumber":null})");
}

TEST(TextReportTest, MatchesWithAlbumsAndTracks) {
  FakeTrack song(Yesterday());
  SongValues t;
  t.title = "Help!";
  t.trackNumber = 1;
  FakeTrack track(t);
  AlbumValues a;
  a.title = "Help!";
  a.country = "GB";
  FakeAlbum album(a);

  Json albumJson = AlbumJson(album);
  // The document is built from the inside out. Json::array copies its elements, so the tracks must
  // be in albumJson before it goes into the song, and the albums in songJson before it goes into
  // the document.
  albumJson["tracks"] = Json::array({TrackJson(track)});
  Json songJson = SongJson(song);
  songJson["albums"] = Json::array({albumJson});
  Json document = {{"command", "identify"}, {"matches", Json::array({songJson})}};

  // Each level of nesting indents by two more spaces. Fields that are null in the JSON, such as
  // the album's artist and ean, get no line at all.
  EXPECT_EQ(RenderText(document),
            "match 1 of 1\n"
            "  title: Yesterday\n"
            "  artist: The Beatles\n"
            "  genre: Pop\n"
            "  ISRC: GBAYE6500001\n"
            "  duration: 125000 ms\n"
            "  confidence: 87\n"
            "  position: 65000\n"
            "  song id: 42\n"
            "  album 1 of 1\n"
            "    title: Help!\n"
            "    country: GB\n"
            "    track 1 of 1\n"
            "      title: Help!\n"
            "      track number: 1\n");
}

// An empty list and an absent one differ: empty matches print "no match", while a document without
// matches stands for a failed identification and prints nothing. Ping and upload likewise stay
// silent without their "answered" or "uploaded" flag, even when other values such as seconds are
// present.
TEST(TextReportTest, EmptyListsAndOtherCommands) {
  const struct {
    const char* name;
    // A braced list whose elements are all pairs starting with a string becomes an object, so
    // lists are spelled out with Json::array.
    Json document;
    const char* text;
  } cases[] = {
      {"no match", {{"command", "identify"}, {"matches", Json::array()}}, "no match\n"},
      {"no albums",
       {{"command", "identify"},
        {"matches", Json::array({{{"title", "X"}, {"albums", Json::array()}}})}},
       "match 1 of 1\n  title: X\n  no albums\n"},
      {"identification failed", {{"command", "identify"}}, ""},
      {"ping", {{"command", "ping"}, {"answered", true}}, "the service answered\n"},
      {"ping failed", {{"command", "ping"}}, ""},
      {"verify",
       {{"command", "verify"},
        {"matches", Json::array()},
        {"song", {{"songId", 42}}},
        {"matched", true},
        {"position", 1500}},
       "no match\nverified against song id 42: matched, position 1500\n"},
      {"upload",
       {{"command", "upload"},
        {"tags", {{"title", "T"}, {"artist", "A"}, {"genre", nullptr}, {"trackNumber", 4}}},
        {"sampleRate", 44100},
        {"seconds", 12},
        {"uploaded", true}},
       "uploaded 12 s of audio at 44100 Hz\n  title: T\n  artist: A\n  track number: 4\n"},
      {"upload with a song id",
       {{"command", "upload"},
        {"tags", {{"title", "T"}}},
        {"sampleRate", 8000},
        {"seconds", 3},
        {"uploaded", true},
        {"songId", "42-1"}},
       "uploaded 3 s of audio at 8000 Hz as song id 42-1\n  title: T\n"},
      {"upload without a song id",
       {{"command", "upload"},
        {"sampleRate", 8000},
        {"seconds", 3},
        {"uploaded", true},
        {"songId", nullptr}},
       "uploaded 3 s of audio at 8000 Hz\n"},
      {"upload failed", {{"command", "upload"}, {"seconds", 12}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenderText(c.document), c.text);
  }
}

TEST(OutcomeTest, ErrorLineAndJsonReport) {
  Outcome ok;
  ok.document["command"] = "ping";
  EXPECT_EQ(ErrorLine(ok), "");
  // Both sides are parsed, so the report's whitespace does not matter. The code is added by
  // JsonReport; the document holds only the command.
  EXPECT_EQ(Json::parse(JsonReport(ok)), Json::parse(R"({"command":"ping","code":0})"));

  // Copies of ok keep its document and leave ok itself unchanged for the next case.
  Outcome failed = ok;
  failed.code = 8;
  failed.error = "network exception in Ping:connect() failed";
  // The line carries both the description of code 8, in parentheses, and the operation's own
  // message; the JSON error holds the message alone.
  EXPECT_EQ(ErrorLine(failed),
            "klyra: error 8 (network failure): network exception in Ping:connect() failed\n");
  const Json report = Json::parse(JsonReport(failed));
  EXPECT_EQ(report["code"], 8);
  EXPECT_EQ(report["error"], failed.error);

  // Codes whose operations leave no message are described instead.
  Outcome silent = ok;
  silent.code = 7;
  EXPECT_EQ(ErrorLine(silent), "klyra: error 7 (the service reported an error)\n");
  EXPECT_EQ(Json::parse(JsonReport(silent))["error"], "the service reported an error");
}

TEST(OutcomeTest, TextsThatAreNotUtf8StillGiveJson) {
  Outcome outcome;
  // 0xE9 opens a three-byte sequence in UTF-8 and nothing follows it, so the text is invalid;
  // nlohmann's dump throws on such text by default.
  outcome.document["title"] = std::string("Caf\xe9");  // Latin-1 from the service
  const Json report = Json::parse(JsonReport(outcome));
  // The bad byte comes back as U+FFFD, the replacement character (EF BF BD), and the valid text
  // before it is kept.
  EXPECT_EQ(report["title"], "Caf\xef\xbf\xbd");
}

}  // namespace
}  // namespace klyra::cli
