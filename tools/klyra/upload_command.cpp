#include "upload_command.h"

#include <CLI/CLI.hpp>
#include <limits>
#include <vector>

#include "audio_formats.h"
#include "fingerprint/fingerprint_extractor.h"
#include "sound_file.h"

namespace klyra::cli {
namespace {

// Samples handed to FeedSamples per call.
constexpr uint64_t kFeedFrames = 1 << 16;

// Optional texts: an empty option is a tag not given.
const char* TagText(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

nlohmann::ordered_json TagJson(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json TagJson(int32_t number) {
  return number == -1 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(number);
}

}  // namespace

UploadCommand::UploadCommand(CLI::App& parent)
    : HostCommand(parent, "upload", "Upload an audio file's fingerprint with its tags") {
  CLI::App& command = Command();
  command.add_option("FILE", file_, "audio file to upload (fingerprinted whole)")->required();
  command.add_option("--title", title_, "title (TIT2)")->required();
  command.add_option("--artist", artist_, "lead artist (TPE1)")->required();
  command.add_option("--genre", genre_, "genre (TCON)");
  command.add_option("--album", album_, "album (TALB)");
  command.add_option("--date", date_, "first release date (TDOR)");
  command.add_option("--track", track_, "track number (TRCK)")->check(CLI::NonNegativeNumber);
  command.add_option("--media", media_, "media index")->check(CLI::NonNegativeNumber);
  command.footer(kAudioFormatsHelp);
}

void UploadCommand::SetTags(UploadJob& job, Outcome& outcome) const {
  job.SetTitle(TagText(title_));
  job.SetArtist(TagText(artist_));
  job.SetGenre(TagText(genre_));
  job.SetAlbum(TagText(album_));
  job.SetReleaseDate(TagText(date_));
  job.SetTrackNumber(track_);
  job.SetMediaIndex(media_);
  outcome.document["tags"] = {{"title", TagJson(title_)},      {"artist", TagJson(artist_)},
                              {"genre", TagJson(genre_)},      {"album", TagJson(album_)},
                              {"releaseDate", TagJson(date_)}, {"trackNumber", TagJson(track_)},
                              {"mediaIndex", TagJson(media_)}};
}

Outcome UploadCommand::Body(HostSession& session) {
  Outcome outcome = session.StartOutcome();
  outcome.document["file"] = file_;
  SoundFile file(file_);
  const uint32_t rate = file.SampleRate();
  if (!FingerprintExtractor::SupportsRate(rate)) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = "sample rate " + std::to_string(rate) + " Hz not supported";
    return outcome;
  }
  // The job counts the samples it is fed in 32 bits.
  if (file.Frames() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = "audio file too long for an upload";
    return outcome;
  }

  UploadJob* job;
  {
    const auto bound = session.BoundWait("the redirector");
    job = session.Client().CreateUpload();
  }
  if (job == nullptr) {
    return session.Failure(std::move(outcome), KLYRA_FAILURE, "CreateUpload gave no upload job");
  }
  SetTags(*job, outcome);

  job->StartFingerprint(static_cast<int32_t>(rate));
  std::vector<int16_t> block;
  uint64_t fed = 0;
  for (;;) {
    block.clear();
    const uint64_t got = file.ReadFirstChannel(kFeedFrames, block);
    if (got == 0) break;
    job->FeedSamples(block.data(), static_cast<int32_t>(got));
    fed += got;
  }
  outcome.document["sampleRate"] = rate;
  outcome.document["seconds"] = fed / rate;

  int32_t code;
  {
    const auto bound = session.BoundWait("the upload");
    code = job->Upload();
  }
  if (code != KLYRA_OK) return session.Failure(std::move(outcome), code, job->GetErrorMessage());
  outcome.document["uploaded"] = true;
  return outcome;
}

}  // namespace klyra::cli
