// From wine: a buffer identified, the first song's albums, the first album's
// tracks (with the two CPPTrack slots), a verification on a track, and
// records that the host keeps alive after releasing the client.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

// The id has two parts, and the albums request must carry it whole: 123-456.
const std::string kOneSong =
    Envelope("0",
             "<RESULTLIST><SONG><TIT2>Yesterday</TIT2><SONGIDWCS>123-456</SONGIDWCS></SONG>"
             "</RESULTLIST>");

// Two albums around a SONG element, which an album list skips.
const std::string kAlbums = Envelope(
    "0",
    "<RESULTLIST><ALBUM><ALBUMIDWCS>A-77</ALBUMIDWCS><ALBUMTITLE>Help!</ALBUMTITLE>"
    "<ALBUMARTIST>The Loopbacks</ALBUMARTIST><EAN>0077774</EAN><STREETDATE>1965-08-06"
    "</STREETDATE><COUNTRY>GB</COUNTRY><ALBUMTYPE>Single</ALBUMTYPE><MEDIAINDEX>1</MEDIAINDEX>"
    "<TRACKNR>5</TRACKNR></ALBUM><SONG/><ALBUM><ALBUMTITLE>Second</ALBUMTITLE></ALBUM>"
    "</RESULTLIST>");

// The first track fills its fields and the second has only a title, which shows what a track
// reports for a missing number: its text has trackno:-1 and mediaindex:-1.
const std::string kTracks =
    Envelope("0",
             "<RESULTLIST><SONG><CONFIDENCE>100</CONFIDENCE><TIT2>Track One</TIT2>"
             "<SONGIDWCS>900-1</SONGIDWCS><TRCK>1</TRCK><MEDIAINDEX>2</MEDIAINDEX></SONG>"
             "<SONG><TIT2>Track Two</TIT2></SONG></RESULTLIST>");

const std::string kMatch = Envelope("0", "<MATCHPOSITION>1500</MATCHPOSITION>");

// Keys carry no prefix, so one table checks the same album twice: as album.0 while the session
// runs and as kept_album after the release. The values mirror the first ALBUM of kAlbums, so
// change both together.
const ValueTable kFirstAlbum = {
    {"title", "Help!"},
    {"artist", "The Loopbacks"},
    {"ean", "0077774"},
    {"street_date", "1965-08-06"},
    {"country", "GB"},
    {"album_type", "Single"},
    {"media_index", "1"},
    {"track_number", "5"},
    {"text",
     "Album{AlbumTitle=Help!,AlbumArtist=The Loopbacks,EAN=0077774,StreetDate=1965-08-06,"
     "Country=GB,AlbumType=Single,MediaIndex=1TrackNo=5}"},
};

// song_number is the part of SONGIDWCS before the dash: 900-1 gives 900. The other values come
// from the first SONG of kTracks.
const ValueTable kFirstTrack = {
    {"title", "Track One"},
    {"confidence", "100"},
    {"song_number", "900"},
    {"track_number", "1"},
    {"media_index", "2"},
    {"text", "CPPTrack{ Song{Title=Track One,Confidence=100,},trackno:1,mediaindex:2}"},
};

class WineCatalogue : public WineSessionTest {};

TEST_F(WineCatalogue, SongAlbumsTracksVerifyAndKeptRecords) {
  // One script answers one connection, so the order must follow the host's calls: identification,
  // albums, tracks, verification.
  StartServer({Script().Send(Ok(kOneSong)), Script().Send(Ok(kAlbums)), Script().Send(Ok(kTracks)),
               Script().Send(Ok(kMatch))});
  const HostOutput output = RunSession("catalogue");

  // The expected fingerprints are computed here from the same samples the host should pass: ten
  // times the test rate for the identification, five times for the verification. A change to
  // either length must be made in the host's group as well.
  const std::vector<uint8_t> identified = FingerprintOf(WineSamples(0, 10 * KLYRA_TEST_RATE));
  const std::vector<uint8_t> verified = FingerprintOf(WineSamples(0, 5 * KLYRA_TEST_RATE));
  // Each request depends on an earlier answer: 123-456 comes from the identified song, A-77 from
  // the first album and 900-1 from the first track. Comparing the whole vector also fixes the
  // order of the requests.
  EXPECT_EQ(server_->Requests(4),
            (std::vector<std::string>{
                Post(BuildKlyraRequest(kBuiltInIdentity, kWineClientId, 1, 0, 0, View(identified))),
                Post(BuildAlbumsRequest("123-456")),
                Post(BuildSongsOfAlbumRequest(kBuiltInIdentity, kWineClientId, "A-77")),
                Post(BuildVerifyRequest(kBuiltInIdentity, kWineClientId, 0, 0, "900-1",
                                        View(verified)))}));

  // Second is album 1 although it is the third element of its list, since the SONG between takes
  // no index. Its text leaves out the absent fields, unlike a track's, which prints -1.
  ExpectValues(output,
               {{"identify.result", "0"},
                {"result.count", "1"},
                {"result.0.title", "Yesterday"},
                {"albums.result", "0"},
                {"result.0.album_count", "0"},
                {"tracks.result", "0"},
                {"album.0.track_count", "0"},
                {"album.1.title", "Second"},
                {"album.1.text", "Album{AlbumTitle=Second,}"},
                {"track.1.text", "CPPTrack{ Song{Title=Track Two,},trackno:-1,mediaindex:-1}"},
                {"verify.result", "0"},
                {"verify.matched", "1"},
                {"verify.position", "1500"},
                {"verify.error", ""}});
  ExpectValues(output, Prefixed("album.0", kFirstAlbum));
  ExpectValues(output, Prefixed("track.0", kFirstTrack));
  // Kept by the host after the client and the song are gone; the album
  // still holds both tracks.
  ExpectValues(output, Prefixed("kept_album", kFirstAlbum));
  // Two, for the two SONG elements of kTracks.
  ExpectValues(output, {{"kept_album.track_count", "2"}});
  ExpectValues(output, Prefixed("kept_track", kFirstTrack));
}

}  // namespace
}  // namespace klyra::test
