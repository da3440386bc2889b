// Bounds on the texts a catalogue record holds (title, artist, genre, album,
// album artist, release date). In: a new recording's tags; out: the first
// text beyond its bound (uploads are refused with it) or the texts cut to
// their bounds (imports go on with a warning). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_records.h"

namespace klyra::server {

// 256 bytes hold any real title or name (the longest tags of large music
// collections stay under 200) while an answer of 10 songs keeps within a few
// KiB: one upload cannot make each identification of its song answer
// megabytes, nor the status page and log lines that quote it.
constexpr size_t kMaxRecordTextBytes = 256;

// What a status page row or a log line quotes of a catalogue text: the
// beginning, enough to recognise the song.
constexpr size_t kMaxQuotedTextBytes = 96;

struct OverlongText {
  std::string field;  // "title", "artist", ...
  size_t bytes = 0;   // its length
};

// The first text of recording longer than kMaxRecordTextBytes, or nothing.
std::optional<OverlongText> FirstOverlongText(const NewRecording& recording);

// Cuts every text of recording to kMaxRecordTextBytes and names those cut.
std::vector<OverlongText> CutOverlongTexts(NewRecording& recording);

// text cut to at most maxBytes, never inside a UTF-8 sequence (texts that are
// not UTF-8 are cut at the byte).
std::string CutText(const std::string& text, size_t maxBytes);

}  // namespace klyra::server
