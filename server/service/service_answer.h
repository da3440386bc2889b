// Answer documents of the service as text. In: a code and message, or the
// records of a successful answer; out: a QELVOSDK document with RESULT,
// RESULTCODE (CODE, TEXT) and the payload that the client reads.
#pragma once

#include <string>
#include <vector>

#include "server/catalogue/catalogue_records.h"
#include "server/request/service_codes.h"

namespace klyra::server {

// A song as one SONG element: the record, its song id text, and the values
// of an identification (confidence and position, -1 when not given) or of an
// album's track listing (trackNumber and mediaIndex, -1 when not given).
struct SongAnswer {
  CatalogueSong song;
  std::string songIdText;
  int32_t confidence = -1;
  int32_t positionMs = -1;
  int32_t trackNumber = -1;
  int32_t mediaIndex = -1;
};

std::string ErrorAnswer(ServiceCode code, const std::string& text);
// CODE 0 with nothing but the envelope (Ping, Upload).
std::string SuccessAnswer();
// text: the answer's TEXT ("OK" unless a note is due, such as an upload
// that was a stored recording again).
std::string SongListAnswer(const std::vector<SongAnswer>& songs, const std::string& text = "OK");
std::string AlbumListAnswer(const std::vector<AlbumRecord>& albums);
// CODE 0 with MATCHPOSITION in ms, -1 for no match.
std::string MatchPositionAnswer(int32_t positionMs);

}  // namespace klyra::server
