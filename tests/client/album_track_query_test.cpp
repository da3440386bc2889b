/*
 * Runs album and track queries against a scripted server and checks the bytes sent, the codes
 * returned and the records read. An identification first yields a song, the song's query fills its
 * album list, and an album's query fills its track list, each record talking to the same server.
 * Scripts are consumed in the order of connections, so their order must match the calls of the
 * test, and request 0 is the identification.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/process_values.h"
#include "support/operation_fixture.h"

namespace klyra::test {
namespace {

// The SONG between the two albums has to be skipped: the tests expect a count of 2, with "Second"
// at index 1.
const std::string kAlbums =
    Envelope("0",
             "<RESULTLIST><ALBUM><ALBUMIDWCS>a1</ALBUMIDWCS><ALBUMTITLE>First</ALBUMTITLE>"
             "</ALBUM><SONG/><ALBUM><ALBUMIDWCS>a2</ALBUMIDWCS><ALBUMTITLE>Second</ALBUMTITLE>"
             "</ALBUM></RESULTLIST>");
// The songs carry less and less: the second has no id, the third neither id nor track number,
// which must then read as -1.
const std::string kTracks =
    Envelope("0",
             "<RESULTLIST><SONG><TIT2>T1</TIT2><SONGIDWCS>7-1</SONGIDWCS><TRCK>1</TRCK></SONG>"
             "<SONG><TIT2>T2</TIT2><TRCK>2</TRCK></SONG><SONG><TIT2>T3</TIT2></SONG></RESULTLIST>");

// Identifies once to obtain a song record (id 123-456) from the service.
class QueryTest : public OperationTest {
 protected:
  // Puts the identification's answer in front of the caller's scripts, so the first of these
  // answers the first query on the song. The song returned is still held by the client's result
  // list; a test that releases the client must take its own reference first.
  Song* SongFromService(std::vector<Script> more) {
    std::vector<Script> scripts{Script().Send(
        Ok(Envelope("0", "<RESULTLIST><SONG><SONGIDWCS>123-456</SONGIDWCS></SONG></RESULTLIST>")))};
    for (Script& s : more) scripts.push_back(std::move(s));
    StartService(std::move(scripts));
    const std::vector<int16_t> audio = Tone(1.0, 8000);
    EXPECT_EQ(client_->IdentifyAudio(audio.data(), 8000, 8000, 0, 0, 1), 0);
    return client_->GetResult(0);
  }
};

TEST_F(QueryTest, AlbumsThenTracksOfOneSong) {
  Song* song = SongFromService({Script().Send(Ok(kAlbums)), Script().Send(Ok(kTracks)),
                                Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(song->QueryAlbums(), 0) << song->GetErrorMessage();
  EXPECT_EQ(Request(1), Post("<QELVOSDK>   <METHOD>Albums</METHOD>   <INPUT>      "
                             "<SONGIDWCS>123-456</SONGIDWCS>   </INPUT></QELVOSDK>"));
  ASSERT_EQ(song->GetAlbumCount(), 2);
  EXPECT_STREQ(song->GetAlbum(0)->GetTitle(), "First");
  EXPECT_STREQ(song->GetAlbum(1)->GetTitle(), "Second");
  EXPECT_EQ(song->GetAlbum(2), nullptr);

  // The second album is used so that the request must carry "a2"; a query that took the first
  // album's id would fail the comparison.
  Album* album = song->GetAlbum(1);
  ASSERT_EQ(album->QueryTracks(), 0) << album->GetErrorMessage();
  EXPECT_EQ(Request(2), Post(std::string("<QELVOSDK>\r\n   <METHOD>SongsOfAlbum</METHOD>\r\n"
                                         "   <Q7UID>") +
                             kBuiltInIdentity +
                             "</Q7UID>\r\n   <Q7CID>cid-1</Q7CID>\r\n   <INPUT>\r\n     "
                             "<ALBUMIDWCS>a2</ALBUMIDWCS>\r\n   </INPUT>\r\n</QELVOSDK>\r\n"));
  ASSERT_EQ(album->GetTrackCount(), 3);
  CPPTrack* first = album->GetTrack(0);
  EXPECT_STREQ(first->GetTitle(), "T1");
  EXPECT_EQ(first->GetTrackNumber(), 1);
  EXPECT_EQ(album->GetTrack(2)->GetTrackNumber(), -1);

  // A track is a song of the album's server: it queries its own albums there.
  EXPECT_EQ(first->QueryAlbums(), 0) << first->GetErrorMessage();
  EXPECT_EQ(first->GetAlbumCount(), 0);
  EXPECT_NE(Request(3).find("7-1"), std::string::npos);
}

// Two successful queries in a row take the count from 2 to 1, which shows that the list is
// replaced and not appended to. The refused answer and the broken one then leave that single album
// in place. A refusal gives 7 with an empty message, while markup that cannot be read gives 5 and
// the parser's text.
TEST_F(QueryTest, SecondAlbumQueryReplacesAndFailureKeepsTheList) {
  Song* song =
      SongFromService({Script().Send(Ok(kAlbums)),
                       Script().Send(Ok(Envelope("0",
                                                 "<RESULTLIST><ALBUM><ALBUMTITLE>Only</ALBUMTITLE>"
                                                 "</ALBUM></RESULTLIST>"))),
                       Script().Send(Ok(Envelope("5"))), Script().Send(Ok("<broken"))});
  ASSERT_EQ(song->QueryAlbums(), 0);
  ASSERT_EQ(song->QueryAlbums(), 0);
  ASSERT_EQ(song->GetAlbumCount(), 1);
  EXPECT_STREQ(song->GetAlbum(0)->GetTitle(), "Only");
  EXPECT_EQ(song->QueryAlbums(), 7);
  EXPECT_STREQ(song->GetErrorMessage(), "");
  EXPECT_EQ(song->QueryAlbums(), 5);
  EXPECT_STREQ(song->GetErrorMessage(), "XML Parse ERROR:Failed to read Element name Row:1 Col:2");
  EXPECT_EQ(song->GetAlbumCount(), 1);
}

// The 404 answer carries a valid album list and still gives 6, so the status is judged before the
// body. An answer without a length gives 1, and one without a result list gives 5. No query
// succeeded, so the count stays 0.
TEST_F(QueryTest, AlbumQueryPassesTheExchangeResultOn) {
  Song* song = SongFromService({Script().Send(LengthAnswer("HTTP/1.0 404 Not Found", kAlbums)),
                                Script().Send("HTTP/1.0 200 OK\r\n\r\n" + kAlbums),
                                Script().Send(Ok(Envelope("0")))});
  EXPECT_EQ(song->QueryAlbums(), 6);
  EXPECT_STREQ(song->GetErrorMessage(), "HTTP Error:404 Error Message:Not Found");
  EXPECT_EQ(song->QueryAlbums(), 1);
  EXPECT_EQ(song->QueryAlbums(), 5);
  EXPECT_STREQ(song->GetErrorMessage(), "parse error in QueryAlbums:<XML_ELEMENT_NOT_FOUND>");
  EXPECT_EQ(song->GetAlbumCount(), 0);
}

// An album query has no stage 2: the listener that stops at 3 has seen only 1 and 3. Stopping at
// stage 1 uses up no script, so the empty script serves the stop at stage 3 and the delayed answer
// is left for the patient listener. The pause of 1200 ms makes the wait long enough for stage 4 to
// be reported.
TEST_F(QueryTest, AlbumQueryListenerStages) {
  Song* song = SongFromService({Script(), Script().Pause(1200).Send(Ok(kAlbums))});
  RecordingListener atBegin(1);
  song->SetListener(&atBegin);
  EXPECT_EQ(song->QueryAlbums(), 11);
  EXPECT_EQ(atBegin.stages, (std::vector<int32_t>{1}));
  RecordingListener atConnected(3);
  song->SetListener(&atConnected);
  EXPECT_EQ(song->QueryAlbums(), 11);
  EXPECT_EQ(atConnected.stages, (std::vector<int32_t>{1, 3}));
  RecordingListener patient;
  song->SetListener(&patient);
  EXPECT_EQ(song->QueryAlbums(), 0);
  ASSERT_GE(patient.stages.size(), 4u);
  EXPECT_EQ(patient.stages[2], 4);
  EXPECT_EQ(patient.stages.back(), 5);
  EXPECT_EQ(song->GetAlbumCount(), 2);
}

TEST_F(QueryTest, TrackQueryFailures) {
  const std::string noId =
      Envelope("0", "<RESULTLIST><ALBUM><ALBUMTITLE>x</ALBUMTITLE></ALBUM>" +
                        std::string("<ALBUM><ALBUMIDWCS>b</ALBUMIDWCS></ALBUM></RESULTLIST>"));
  Song* song = SongFromService(
      {Script().Send(Ok(noId)), Script(),
       Script().Send(Ok("<QELVOSDK><RESULT><RESULTCODE><CODE>4</CODE><TEXT>no such album"
                        "</TEXT></RESULTCODE></RESULT></QELVOSDK>")),
       Script().Send(Ok(Envelope("4"))),
       Script().Send(LengthAnswer("HTTP/1.0 404 Not Found", kTracks))});
  ASSERT_EQ(song->QueryAlbums(), 0);
  Album* withoutId = song->GetAlbum(0);
  Album* album = song->GetAlbum(1);
  // The empty script belongs to this call, so the answers after it line up with the queries of the
  // second album.
  EXPECT_EQ(withoutId->QueryTracks(), 1);
  EXPECT_STREQ(withoutId->GetErrorMessage(), "ALBUMIDWCS not set");
  // Both refusals carry code 4. With a TEXT the query gives 7 and that text; without one, the
  // missing element turns the refusal into parse error 5.
  EXPECT_EQ(album->QueryTracks(), 7);
  EXPECT_STREQ(album->GetErrorMessage(), "server error:no such album");
  EXPECT_EQ(album->QueryTracks(), 5);
  EXPECT_STREQ(album->GetErrorMessage(), "parse error in QueryTracks:<XML_ELEMENT_NOT_FOUND>");
  // An error status with a document is parsed like any answer.
  EXPECT_EQ(album->QueryTracks(), 0);
  EXPECT_EQ(album->GetTrackCount(), 3);
  SetClientId(nullptr);
  EXPECT_EQ(album->QueryTracks(), 9);
  EXPECT_STREQ(album->GetErrorMessage(), "usage error in QueryTracks:client id not set");
}

// Reference counts decide what survives here. The track is held before its song goes, and the song
// before the client goes, so each release may destroy the owner's list but not the record the test
// still holds. Both AddRef calls must come before client_->Release().
TEST_F(QueryTest, HeldRecordsOutliveTheirLists) {
  Song* song = SongFromService(
      {Script().Send(Ok(kAlbums)), Script().Send(Ok(kTracks)), Script().Send(Ok(kTracks))});
  ASSERT_EQ(song->QueryAlbums(), 0);
  ASSERT_EQ(song->GetAlbum(0)->QueryTracks(), 0);
  ASSERT_EQ(song->GetAlbum(1)->QueryTracks(), 0);
  CPPTrack* kept = song->GetAlbum(1)->GetTrack(2);
  kept->AddRef();
  song->AddRef();
  client_->Release();  // the client's list lets the song go; the host still holds it
  client_ = nullptr;
  song->Release();  // destroys the song, its two albums and five of the six tracks
  EXPECT_STREQ(kept->GetTitle(), "T3");
  // The text belongs to the caller and is given back with std::free. The track had no number in
  // the answer, hence trackno:-1.
  char* text = kept->ToText();
  EXPECT_STREQ(text, "CPPTrack{ Song{Title=T3,},trackno:-1,mediaindex:-1}");
  std::free(text);
  kept->Release();
}

}  // namespace
}  // namespace klyra::test
