// The element names of the service's documents, named once for both sides:
// the SDK writes requests and reads answers with them, the server reads
// requests and writes answers. Changing one changes the wire. The SDK's
// fixed request templates (request_documents.cpp) spell their enclosing
// elements in place, byte for byte as the service expects them.
#pragma once

namespace klyra::wire {

inline constexpr const char* kRoot = "QELVOSDK";          // the root of every request and answer
inline constexpr const char* kMethod = "METHOD";          // the operation a request asks for
inline constexpr const char* kUserId = "Q7UID";           // the user identity a request names
inline constexpr const char* kClientId = "Q7CID";         // the client id
inline constexpr const char* kFingerprint = "ASEBUFFER";  // the fingerprint, in base64
inline constexpr const char* kMaxResults =
    "MAXRESULTS";                                    // how many songs an identification may answer
inline constexpr const char* kDuration = "TLEN";     // milliseconds: a recording's length
inline constexpr const char* kOffset = "TOFFS";      // milliseconds: where an excerpt starts
inline constexpr const char* kTitle = "TIT2";        // a song's title
inline constexpr const char* kArtist = "TPE1";       // a song's artist
inline constexpr const char* kGenre = "TCON";        // a song's genre
inline constexpr const char* kAlbum = "TALB";        // the album an upload names
inline constexpr const char* kReleaseDate = "TDOR";  // the release date an upload names
inline constexpr const char* kTrackNumber = "TRCK";  // a song's track number on an album
inline constexpr const char* kMediaIndex = "MEDIAINDEX";  // which medium of an album
inline constexpr const char* kSongId =
    "SONGIDWCS";  // a song id with its recording ordinal ("12-1")
inline constexpr const char* kOtherSongId =
    "OTHERSONGIDWCS";                                     // the song a verification checks against
inline constexpr const char* kAlbumId = "ALBUMIDWCS";     // an album id
inline constexpr const char* kResult = "RESULT";          // an answer's result
inline constexpr const char* kResultCode = "RESULTCODE";  // the result's code and text
inline constexpr const char* kCode = "CODE";              // the service code
inline constexpr const char* kText = "TEXT";              // the service code's text
inline constexpr const char* kResultList = "RESULTLIST";  // the records of an answer
inline constexpr const char* kSong = "SONG";              // one song record
inline constexpr const char* kAlbumRecord = "ALBUM";      // one album record
inline constexpr const char* kConfidence = "CONFIDENCE";  // a match's confidence
inline constexpr const char* kIsrc = "ISRC";              // a song's recording code
inline constexpr const char* kPosition =
    "POSITION";  // milliseconds: where in the song a match lies
inline constexpr const char* kMatchPosition =
    "MATCHPOSITION";  // milliseconds: where a verification found the excerpt
inline constexpr const char* kAlbumTitle = "ALBUMTITLE";    // an album's title
inline constexpr const char* kAlbumArtist = "ALBUMARTIST";  // an album's artist
inline constexpr const char* kEan = "EAN";                  // an album's article number
inline constexpr const char* kStreetDate = "STREETDATE";    // an album's release date
inline constexpr const char* kCountry = "COUNTRY";          // an album's country
inline constexpr const char* kAlbumType = "ALBUMTYPE";      // an album's type
inline constexpr const char* kAlbumTrackNumber =
    "TRACKNR";  // a song's track number in an album record

}  // namespace klyra::wire
