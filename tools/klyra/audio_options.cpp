#include "audio_options.h"

#include <CLI/CLI.hpp>
#include <string>

namespace klyra::cli {

AudioOptions::AudioOptions(CLI::App& command, bool withSpan) {
  command
      .add_option("--channel", channel_,
                  "samples to use: mix (the mean of the channels, default), left or right")
      ->check(CLI::IsMember({"mix", "left", "right"}))
      ->type_name("CHANNEL");
  if (!withSpan) return;
  command
      .add_option("--offset", offset_,
                  "start of the excerpt, in whole seconds from the file's start (default: the "
                  "SDK's rule, 65 s into songs of 86 s or more, else 0)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("SECONDS");
  command
      .add_option("--length", length_,
                  "length of the excerpt, in whole seconds (default 10; from 0 s without --offset)")
      ->check(CLI::Range(4u, 3600u))
      ->type_name("SECONDS");
}

AudioChoice AudioOptions::Choice() const {
  AudioChoice choice;
  choice.channel = channel_ == "left"    ? Channel::kLeft
                   : channel_ == "right" ? Channel::kRight
                                         : Channel::kMix;
  if (offset_ >= 0 || length_ > 0) {
    ExcerptSpan span;
    if (offset_ >= 0) span.offsetSeconds = static_cast<uint32_t>(offset_);
    if (length_ > 0) span.lengthSeconds = length_;
    choice.span = span;
  }
  return choice;
}

}  // namespace klyra::cli
