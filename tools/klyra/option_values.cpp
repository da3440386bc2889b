/*
 * Parses and prints times and song ids, and wraps the parsers as CLI11 validators. Everything
 * numeric goes through ReadDigits, which refuses overflow instead of wrapping; Split feeds it the
 * fields between separators. The validators return an empty string for success and a message for
 * refusal, and the time and song id ones replace the option's text with a plain number for CLI11
 * to convert.
 */
#include "option_values.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>
#include <vector>

namespace klyra::cli {
namespace {

// Digits only, at most `most`; no sign, no spaces, no empty text.
std::optional<uint64_t> ReadDigits(const std::string& text, uint64_t most) {
  // Twenty digits are enough for any 64-bit value; longer texts are refused even when they only
  // have leading zeros.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying, so value never passes most: with most 59, "59" gives 5 > (59 - 9)
    // / 10 = 5, false, and is taken, while "60" gives 6 > 59 / 10 = 5 and is refused. most must be
    // at least 9, or the subtraction could wrap.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Returns at least one part, so callers may use front(): an empty text gives one empty part, and
// "2:" gives "2" and an empty one, which ReadDigits refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string ClockText(uint64_t seconds) {
  char text[32];
  // 3599 gives "59:59", 3600 gives "1:00:00" and 3730 gives "1:02:10".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::optional<uint32_t> ParseClockText(const std::string& text) {
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  const std::vector<std::string> fields = Split(text, ':');
  if (fields.size() > 3) return std::nullopt;
  std::optional<uint64_t> total = ReadDigits(fields.front(), kMost);
  // Each field shifts the total by a factor of 60: "1:02:10" goes 1, 62, 3730. The first field may
  // exceed 59, so "90:00" is 5400, but "2:5" is refused for its single digit.
  for (size_t i = 1; i < fields.size() && total; ++i) {
    // Two digits below 60 after a colon, as ClockText writes them.
    const std::optional<uint64_t> field =
        fields[i].size() == 2 ? ReadDigits(fields[i], 59) : std::nullopt;
    // Tests the next total against 2^32 - 1 before computing it, which keeps the narrowing cast at
    // the end exact.
    if (!field || *total > (kMost - *field) / 60) return std::nullopt;
    total = *total * 60 + *field;
  }
  if (!total) return std::nullopt;
  return static_cast<uint32_t>(*total);
}

std::optional<int32_t> ParseSongIdText(const std::string& text) {
  constexpr uint64_t kMost = std::numeric_limits<int32_t>::max();
  const std::vector<std::string> parts = Split(text, '-');
  if (parts.size() > 2) return std::nullopt;
  const std::optional<uint64_t> song = ReadDigits(parts.front(), kMost);
  // The part after the dash must be a valid number but is then dropped: "11-1" gives 11, "11-" and
  // "11-x" nothing. A negative number such as "-5" fails because its first part is empty.
  if (!song || (parts.size() == 2 && !ReadDigits(parts[1], kMost))) return std::nullopt;
  return static_cast<int32_t>(*song);
}

CLI::Validator SecondsValue(uint32_t least, uint32_t most) {
  // Built once and captured by value, since the validator is called after this function has
  // returned.
  const std::string range = ClockText(least) + " (" + std::to_string(least) + ") to " +
                            ClockText(most) + " (" + std::to_string(most) + ")";
  return CLI::Validator(
      [least, most, range](std::string& text) {
        const std::optional<uint32_t> seconds = ParseClockText(text);
        if (!seconds) {
          return "'" + text + "' is not a time: give seconds (130), m:ss (2:10) or h:mm:ss";
        }
        if (*seconds < least || *seconds > most) {
          return "'" + text + "' is out of range: from " + range;
        }
        text = std::to_string(*seconds);
        return std::string();
      },
      "");
}

CLI::Validator WholeNumberValue(int64_t least, int64_t most) {
  return CLI::Validator(
      [least, most](std::string& text) {
        const bool negative = !text.empty() && text.front() == '-';
        // The sign is taken off first because ReadDigits accepts digits only; a lone "-" leaves an
        // empty text and is refused. Capping the magnitude at the int64_t maximum keeps the cast
        // and the negation below from overflowing.
        const std::optional<uint64_t> magnitude =
            ReadDigits(negative ? text.substr(1) : text,
                       static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
        const std::string range = std::to_string(least) + " to " + std::to_string(most);
        if (!magnitude) return "'" + text + "' is not a whole number (" + range + ")";
        const int64_t value =
            negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
        if (value < least || value > most) return "'" + text + "' is out of range: " + range;
        return std::string();
      },
      "");
}

CLI::Validator SongIdValue() {
  return CLI::Validator(
      [](std::string& text) {
        const std::optional<int32_t> song = ParseSongIdText(text);
        if (!song) {
          return "'" + text +
                 "' is not a song id: give the number identify prints (11) or the id upload "
                 "prints (11-1)";
        }
        text = std::to_string(*song);
        return std::string();
      },
      "");
}

}  // namespace klyra::cli
