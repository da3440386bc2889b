/*
 * Registers the sample-choosing options on a subcommand and turns what was parsed into an
 * AudioChoice. CLI11 writes into the members, so the object must stay in place until parsing is
 * done, and Choice, Offset and Length are to be read after it.
 */
#include "audio_options.h"

#include <CLI/CLI.hpp>
#include <limits>
#include <string>

#include "option_values.h"

namespace klyra::cli {

AudioOptions::AudioOptions(CLI::App& command, bool withSpan) {
  command
      .add_option("--channel", channel_,
                  "samples to use: mix (the mean of the channels, default), left or right")
      ->check(CLI::IsMember({"mix", "left", "right"}))
      ->type_name("CHANNEL");
  // Without the span options offset_ and length_ keep their not-given values, so Choice leaves
  // span empty.
  if (!withSpan) return;
  command
      .add_option(
          "--offset", offset_,
          "start of the excerpt from the file's start, in seconds (130) or m:ss (2:10) "
          "(default: the SDK's rule, 65 s into songs of 86 s or more, else 0); with --scan, where "
          "the scan starts")
      ->transform(SecondsValue(0, std::numeric_limits<uint32_t>::max()))
      ->type_name("SECONDS");
  command
      .add_option(
          "--length", length_,
          "length of the excerpt, in seconds or m:ss (default 10; from 0 s without --offset); "
          "with --scan, of the part scanned (default: to the end)")
      ->transform(SecondsValue(4, 3600))
      ->type_name("SECONDS");
}

std::optional<uint32_t> AudioOptions::Offset() const {
  // An offset of 0 counts as given, which is why the not-given mark is -1.
  return offset_ >= 0 ? std::optional<uint32_t>(static_cast<uint32_t>(offset_)) : std::nullopt;
}

std::optional<uint32_t> AudioOptions::Length() const {
  return length_ > 0 ? std::optional<uint32_t>(length_) : std::nullopt;
}

AudioChoice AudioOptions::Choice() const {
  AudioChoice choice;
  choice.channel = channel_ == "left"    ? Channel::kLeft
                   : channel_ == "right" ? Channel::kRight
                                         : Channel::kMix;
  // Either option alone makes a span, and the other field keeps ExcerptSpan's default: --offset
  // 130 sets offsetSeconds to 130 and leaves lengthSeconds alone.
  if (offset_ >= 0 || length_ > 0) {
    ExcerptSpan span;
    if (offset_ >= 0) span.offsetSeconds = static_cast<uint32_t>(offset_);
    if (length_ > 0) span.lengthSeconds = length_;
    choice.span = span;
  }
  return choice;
}

}  // namespace klyra::cli
