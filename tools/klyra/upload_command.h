// klyra upload FILE [--title T] [--artist A] [--genre G] [--album A]
// [--date D] [--track N] [--media N] [--channel C]: fingerprints a whole
// file (the mean of its channels unless --channel says otherwise) and uploads
// it with its tags, so that the service learns the recording. Tags not given
// come from the file's own (libsndfile's title, artist, album, date, track
// number, genre); title and artist must not end up empty (exit 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio_options.h"
#include "host_command.h"
#include "sound_file.h"

namespace klyra::cli {

class UploadCommand final : public HostCommand {
 public:
  UploadCommand(CLI::App& parent, const GlobalOptions& globals);

 private:
  struct Tags {
    std::string title, artist, genre, album, date;
    int32_t track = -1;  // -1: not given
    int32_t media = -1;
  };

  Outcome Body(HostSession& session) override;
  // The options, else the file's tags; the reason when a required one is
  // empty.
  std::optional<std::string> ChooseTags(const SoundTags& fromFile, Tags& tags) const;
  static void SetTags(UploadJob& job, const Tags& tags, Outcome& outcome);

  std::string file_;
  AudioOptions audio_;
  std::optional<std::string> title_, artist_, genre_, album_, date_;
  std::optional<int32_t> track_;
  int32_t media_ = -1;
};

}  // namespace klyra::cli
