// Helpers of the C interface's tests. They run against libSDKKlyra.so (the
// tables through DllFactory2, the C interface through klyra.h), with both
// redirectors refused and the default server pointed at a scripted loopback
// server: answers with every field filled, owned-text and handle wrappers,
// and dumps of records read through the tables and through the C functions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "klyra.h"
#include "support/loopback_server.h"
#include "support/operation_fixture.h"

namespace klyra::test {

inline const char* kCapiClientId = "capi client & <1>";

// Two songs with every field, distinct values, so that a getter reading the
// wrong slot shows.
inline const std::string kFullSongs = Envelope(
    "0",
    "<RESULTLIST><SONG><TIT2>Harbour Lights</TIT2><TPE1>The Tideline</TPE1><TCON>Electronic"
    "</TCON><ISRC>XXA000000001</ISRC><SONGIDWCS>42-7</SONGIDWCS><TLEN>373000</TLEN>"
    "<CONFIDENCE>87</CONFIDENCE><POSITION>65000</POSITION></SONG>"
    "<SONG><TIT2>Second</TIT2><SONGIDWCS>43</SONGIDWCS><CONFIDENCE>12</CONFIDENCE></SONG>"
    "</RESULTLIST>");

inline const std::string kFullAlbum = Envelope(
    "0",
    "<RESULTLIST><ALBUM><ALBUMIDWCS>A-9</ALBUMIDWCS><ALBUMTITLE>Tides</ALBUMTITLE><ALBUMARTIST>"
    "Various</ALBUMARTIST><EAN>4006381333931</EAN><STREETDATE>2021-03-04</STREETDATE><COUNTRY>"
    "NL</COUNTRY><ALBUMTYPE>LP</ALBUMTYPE><MEDIAINDEX>2</MEDIAINDEX><TRACKNR>11</TRACKNR></ALBUM>"
    "</RESULTLIST>");

inline const std::string kFullTracks =
    Envelope("0",
             "<RESULTLIST><SONG><TIT2>Opening</TIT2><TPE1>Various</TPE1><SONGIDWCS>50</SONGIDWCS>"
             "<TRCK>1</TRCK><MEDIAINDEX>2</MEDIAINDEX><TLEN>61000</TLEN></SONG>"
             "<SONG><TIT2>Harbour Lights</TIT2><SONGIDWCS>42-7</SONGIDWCS><TRCK>11</TRCK>"
             "<MEDIAINDEX>2</MEDIAINDEX></SONG></RESULTLIST>");

inline const std::string kMatchAt = Envelope("0", "<MATCHPOSITION>4321</MATCHPOSITION>");

// Points the library's default server at port; both redirectors refuse.
void PointAtServer(int32_t port);

// A text of the C interface as a string ("(null)" for null), freed.
std::string Taken(char* text);
// A text of a table as a string ("(null)" for null).
std::string Shown(const char* text);

struct HandleRelease {
  void operator()(klyra_client_t* client) const { klyra_client_release(client); }
  void operator()(klyra_song_t* song) const { klyra_song_release(song); }
  void operator()(klyra_album_t* album) const { klyra_album_release(album); }
  void operator()(klyra_upload_t* upload) const { klyra_upload_release(upload); }
};
template <class Handle>
using Owned = std::unique_ptr<Handle, HandleRelease>;

// A registered C client.
Owned<klyra_client_t> NewCapiClient();

// Every field of a record, one "name=value;" after the other.
std::string Dump(Song* song);
std::string Dump(CPPTrack* track);
std::string Dump(Album* album);
std::string Dump(klyra_song_t* song);
std::string Dump(klyra_album_t* album);

// Interleaves left and right (of the same length) into stereo frames.
std::vector<int16_t> Interleaved(const std::vector<int16_t>& left,
                                 const std::vector<int16_t>& right);

}  // namespace klyra::test
