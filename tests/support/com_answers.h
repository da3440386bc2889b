// Service answers that the COM tests script, shared by the native COM tests
// and the wine suite's COM client: two songs (the first with Windows-1252
// bytes in its title and artist, which the parser passes on unchanged), one
// album, two tracks and a verify match.
#pragma once

#include <string>

#include "support/operation_fixture.h"

namespace klyra::test {

inline const std::string kComTwoSongs = Envelope(
    "0",
    "<RESULTLIST><SONG><TIT2>Caf\xe9 Noir</TIT2><TPE1>Les \x80uros</TPE1><SONGIDWCS>123-9"
    "</SONGIDWCS><CONFIDENCE>87</CONFIDENCE></SONG><SONG><TIT2>Two</TIT2></SONG></RESULTLIST>");

inline const std::string kComOneAlbum =
    Envelope("0",
             "<RESULTLIST><ALBUM><ALBUMIDWCS>A-1</ALBUMIDWCS><ALBUMTITLE>\xc9t\xe9</ALBUMTITLE>"
             "<TRACKNR>12</TRACKNR></ALBUM></RESULTLIST>");

inline const std::string kComTwoTracks = Envelope(
    "0",
    "<RESULTLIST><SONG><TIT2>First</TIT2><TRCK>1</TRCK><MEDIAINDEX>1</MEDIAINDEX></SONG>"
    "<SONG><TIT2>Second</TIT2><TRCK>2</TRCK><MEDIAINDEX>1</MEDIAINDEX></SONG></RESULTLIST>");

inline const std::string kComMatch = Envelope("0", "<MATCHPOSITION>4321</MATCHPOSITION>");

// The upload title as the COM client gives it (U+00C7) and as the request
// carries it in Windows-1252.
inline const std::string kComUploadTag =
    "<TIT2>\xc7"
    "a va</TIT2>";

}  // namespace klyra::test
