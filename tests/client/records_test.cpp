#include "client/records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "protocol/answer_document.h"

namespace klyra {
namespace {

// Parses "<QELVOSDK>" + xml + "</QELVOSDK>" and hands out its first child
// element called name.
class RecordsTest : public ::testing::Test {
 protected:
  AnswerElement Element(const std::string& name, const std::string& xml) {
    documents_.emplace_back(new AnswerDocument);
    ErrorText error;
    auto root = documents_.back()->Parse("<QELVOSDK>" + xml + "</QELVOSDK>",
                                         SyntaxErrorWord::kParser, error);
    EXPECT_TRUE(root.has_value()) << error.Text();
    return root->Required(name.c_str());
  }
  static std::string Dump(char* text) {
    std::string copy = text;
    std::free(text);
    return copy;
  }
  Song* NewSong(const std::string& children) {
    return new SongRecord(Element("SONG", "<SONG>" + children + "</SONG>"), "server.test", 81);
  }

 private:
  std::vector<std::unique_ptr<AnswerDocument>> documents_;
};

TEST_F(RecordsTest, SongWithTitleOnly) {
  Song* song = NewSong("<TIT2>X</TIT2>");
  EXPECT_EQ(song->GetConfidence(), -1);
  EXPECT_STREQ(song->GetTitle(), "X");
  EXPECT_EQ(song->GetArtist(), nullptr);
  EXPECT_EQ(song->GetGenre(), nullptr);
  EXPECT_EQ(song->GetIsrc(), nullptr);
  EXPECT_EQ(song->GetDuration(), -1);
  EXPECT_EQ(song->GetPosition(), -1);
  EXPECT_EQ(song->GetSongNumber(), -1);
  EXPECT_EQ(song->GetAlbumCount(), 0);
  EXPECT_EQ(song->GetAlbum(0), nullptr);
  EXPECT_STREQ(song->GetErrorMessage(), "");
  EXPECT_EQ(Dump(song->ToText()), "Song{Title=X,}");
  song->Release();
}

TEST_F(RecordsTest, SongFieldsAndDump) {
  Song* song = NewSong(
      "<CONFIDENCE>87</CONFIDENCE><TIT2>Yesterday</TIT2><TPE1>A &amp; B</TPE1><TCON>Pop</TCON>"
      "<ISRC>GBAYE6500001</ISRC><SONGIDWCS>123-456</SONGIDWCS><TLEN>125000</TLEN>"
      "<POSITION>-3</POSITION><TIT2>second</TIT2><EXTRA>x</EXTRA>");
  EXPECT_EQ(song->GetConfidence(), 87);
  EXPECT_STREQ(song->GetTitle(), "Yesterday");
  EXPECT_STREQ(song->GetArtist(), "A & B");
  EXPECT_EQ(song->GetSongNumber(), 123);
  EXPECT_EQ(Dump(song->ToText()),
            "Song{Title=Yesterday,Confidence=87,Artist=A & B,Genre Buzzwords=Pop,"
            "ISRC=GBAYE6500001,Duration=125000,Position=-3}");
  song->Release();
}

TEST_F(RecordsTest, NumberFieldsReadLikeAtoi) {
  const struct {
    const char* xml;
    int32_t confidence;
  } cases[] = {{"<CONFIDENCE>87abc</CONFIDENCE>", 87},
               {"<CONFIDENCE>abc</CONFIDENCE>", 0},
               {"<CONFIDENCE/>", 0},
               {"<CONFIDENCE>99999999999</CONFIDENCE>", INT32_MAX}};
  for (const auto& c : cases) {
    Song* song = NewSong(c.xml);
    EXPECT_EQ(song->GetConfidence(), c.confidence) << c.xml;
    song->Release();
  }
}

TEST_F(RecordsTest, EmptyTextElementIsNotGiven) {
  Song* song = NewSong("<TIT2></TIT2><TPE1><B>x</B></TPE1>");
  EXPECT_EQ(song->GetTitle(), nullptr);
  EXPECT_EQ(song->GetArtist(), nullptr);
  EXPECT_EQ(Dump(song->ToText()), "Song{}");
  song->Release();
}

TEST_F(RecordsTest, SongNumberRule) {
  const struct {
    const char* id;
    int32_t number;
  } cases[] = {{"123-456", 123},
               {"-5", 0},
               {"77", 77},
               {"1234567890123456789", -1},  // beyond 32 bits: refused
               {"2147483647-1", 2147483647},
               {"00000000000004299", 42},  // only the first 15 characters count
               {"abc", 0}};
  for (const auto& c : cases) {
    Song* song = NewSong(std::string("<SONGIDWCS>") + c.id + "</SONGIDWCS>");
    EXPECT_EQ(song->GetSongNumber(), c.number) << c.id;
    song->Release();
  }
}

TEST_F(RecordsTest, TrackDumpAlwaysShowsNumbers) {
  CPPTrack* track =
      new TrackRecord(Element("SONG", "<SONG><TIT2>T</TIT2></SONG>"), "server.test", 81);
  EXPECT_EQ(track->GetTrackNumber(), -1);
  EXPECT_EQ(track->GetMediaIndex(), -1);
  EXPECT_EQ(Dump(track->ToText()), "CPPTrack{ Song{Title=T,},trackno:-1,mediaindex:-1}");
  track->Release();
  track = new TrackRecord(Element("SONG", "<SONG><TRCK>5</TRCK><MEDIAINDEX>2</MEDIAINDEX></SONG>"),
                          "h", 1);
  EXPECT_EQ(Dump(track->ToText()), "CPPTrack{ Song{},trackno:5,mediaindex:2}");
  // Through the Song table, slot 7 dispatches to the track's dump.
  Song* asSong = track;
  EXPECT_EQ(Dump(asSong->ToText()), "CPPTrack{ Song{},trackno:5,mediaindex:2}");
  track->Release();
}

TEST_F(RecordsTest, AlbumFieldsAndDump) {
  Album* album = new AlbumRecord(
      Element("ALBUM",
              "<ALBUM><ALBUMIDWCS>9-1</ALBUMIDWCS><ALBUMTITLE>Help</ALBUMTITLE>"
              "<ALBUMARTIST>Four</ALBUMARTIST><EAN>077774</EAN><STREETDATE>1965-08-06"
              "</STREETDATE><COUNTRY>UK</COUNTRY><ALBUMTYPE>Single</ALBUMTYPE>"
              "<MEDIAINDEX>1</MEDIAINDEX><TRACKNR>5</TRACKNR></ALBUM>"),
      "server.test", 81);
  EXPECT_STREQ(album->GetTitle(), "Help");
  EXPECT_STREQ(album->GetArtist(), "Four");
  EXPECT_STREQ(album->GetEan(), "077774");
  EXPECT_STREQ(album->GetStreetDate(), "1965-08-06");
  EXPECT_STREQ(album->GetCountry(), "UK");
  EXPECT_STREQ(album->GetAlbumType(), "Single");
  EXPECT_EQ(album->GetMediaIndex(), 1);
  EXPECT_EQ(album->GetTrackNumber(), 5);
  EXPECT_EQ(album->GetTrackCount(), 0);
  EXPECT_EQ(album->GetTrack(0), nullptr);
  EXPECT_EQ(Dump(album->ToText()),
            "Album{AlbumTitle=Help,AlbumArtist=Four,EAN=077774,StreetDate=1965-08-06,"
            "Country=UK,AlbumType=Single,MediaIndex=1TrackNo=5}");
  album->Release();
  album = new AlbumRecord(Element("ALBUM", "<ALBUM/>"), "h", 1);
  EXPECT_EQ(Dump(album->ToText()), "Album{}");
  album->Release();
}

}  // namespace
}  // namespace klyra
