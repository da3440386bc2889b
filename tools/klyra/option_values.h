// The texts of option values and results that a person types back: times
// ("130", "2:10", "1:02:10", as scans print them) and song ids ("11", or
// "11-1" as uploads print them: song 11, its first recording). In: the text;
// out: the value, or nothing when the text is not one. Also the CLI11
// transforms that read them, whose messages say what a value must look like.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class Validator;
}

namespace klyra::cli {

// Whole seconds as m:ss, or h:mm:ss from an hour on.
std::string ClockText(uint64_t seconds);
// Seconds from "S", "M:SS" or "H:MM:SS" (minutes and seconds below 60 after
// the first field); nothing beyond 2^32 - 1 seconds.
std::optional<uint32_t> ParseClockText(const std::string& text);

// The song number of "N" or "N-M" (a song id with its recording), 0 to
// 2^31 - 1: the number the tables' GetSongNumber gives.
std::optional<int32_t> ParseSongIdText(const std::string& text);

// CLI11 transforms: each rewrites a valid text to the plain number the option
// stores and refuses any other with a message naming the accepted forms and
// the range.
CLI::Validator SecondsValue(uint32_t least, uint32_t most);
CLI::Validator WholeNumberValue(int64_t least, int64_t most);
CLI::Validator SongIdValue();

}  // namespace klyra::cli
