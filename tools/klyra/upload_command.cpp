#include "upload_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "fingerprint/fingerprint_extractor.h"
#include "option_values.h"

namespace klyra::cli {
namespace {

// Samples handed to FeedSamples per call.
constexpr uint64_t kFeedFrames = 1 << 16;

// Optional texts: an empty text is a tag not given.
const char* TagText(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

nlohmann::ordered_json TagJson(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json TagJson(int32_t number) {
  return number == -1 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(number);
}

// "3" or "3/12" from a file's track tag; -1 when it holds no number.
int32_t TrackNumber(const std::string& text) {
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || number < 0 || number > std::numeric_limits<int32_t>::max()) {
    return -1;
  }
  return static_cast<int32_t>(number);
}

// Handles and texts of klyra.h, given back when they go out of scope.
struct CRelease {
  void operator()(klyra_client_t* client) const { klyra_client_release(client); }
  void operator()(klyra_upload_t* job) const { klyra_upload_release(job); }
  void operator()(char* text) const { klyra_free(text); }
};
template <class T>
using COwned = std::unique_ptr<T, CRelease>;

std::string OptionOrTag(const std::optional<std::string>& option, const std::string& fromFile) {
  return option ? *option : fromFile;
}

}  // namespace

UploadCommand::UploadCommand(CLI::App& parent, const GlobalOptions& globals)
    : HostCommand(parent, globals, "upload", "Upload an audio file's fingerprint with its tags"),
      audio_(Command(), false) {
  CLI::App& command = Command();
  command.add_option("FILE", file_, "audio file to upload (fingerprinted whole)")->required();
  command.add_option("--title", title_, "title (TIT2; default: the file's title tag)");
  command.add_option("--artist", artist_, "lead artist (TPE1; default: the file's artist tag)");
  command.add_option("--genre", genre_, "genre (TCON; default: the file's genre tag)");
  command.add_option("--album", album_, "album (TALB; default: the file's album tag)");
  command.add_option("--date", date_, "first release date (TDOR; default: the file's date tag)");
  command
      .add_option("--track", track_, "track number (TRCK; default: the file's track number tag)")
      ->transform(WholeNumberValue(0, std::numeric_limits<int32_t>::max()));
  command.add_option("--media", media_, "media index")
      ->transform(WholeNumberValue(0, std::numeric_limits<int32_t>::max()));
  command.footer(std::string(kAudioFormatsHelp) +
                 " A title and an artist are required, from the options or the file's tags.");
}

std::optional<std::string> UploadCommand::ChooseTags(const SoundTags& fromFile, Tags& tags) const {
  tags.title = OptionOrTag(title_, fromFile.title);
  tags.artist = OptionOrTag(artist_, fromFile.artist);
  tags.genre = OptionOrTag(genre_, fromFile.genre);
  tags.album = OptionOrTag(album_, fromFile.album);
  tags.date = OptionOrTag(date_, fromFile.date);
  tags.track = track_ ? *track_ : TrackNumber(fromFile.track);
  tags.media = media_;
  if (tags.title.empty()) {
    return title_ ? "the title is empty" : "no title: give --title or tag the file";
  }
  if (tags.artist.empty()) {
    return artist_ ? "the artist is empty" : "no artist: give --artist or tag the file";
  }
  return std::nullopt;
}

void UploadCommand::SetTags(klyra_upload_t* job, const Tags& tags, Outcome& outcome) {
  klyra_upload_set_title(job, TagText(tags.title));
  klyra_upload_set_artist(job, TagText(tags.artist));
  klyra_upload_set_genre(job, TagText(tags.genre));
  klyra_upload_set_album(job, TagText(tags.album));
  klyra_upload_set_release_date(job, TagText(tags.date));
  klyra_upload_set_track_number(job, tags.track);
  klyra_upload_set_media_index(job, tags.media);
  outcome.document["tags"] = {
      {"title", TagJson(tags.title)},      {"artist", TagJson(tags.artist)},
      {"genre", TagJson(tags.genre)},      {"album", TagJson(tags.album)},
      {"releaseDate", TagJson(tags.date)}, {"trackNumber", TagJson(tags.track)},
      {"mediaIndex", TagJson(tags.media)}};
}

Outcome UploadCommand::Body(HostSession& session) {
  Outcome outcome = session.StartOutcome();
  outcome.document["file"] = file_;
  SoundFile file(file_);
  Tags tags;
  if (const std::optional<std::string> problem = ChooseTags(file.Tags(), tags)) {
    outcome.code = kUsageExit;
    outcome.error = file_ + ": " + *problem;
    return outcome;
  }
  const uint32_t rate = file.SampleRate();
  if (!FingerprintExtractor::SupportsRate(rate)) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = file_ + ": sample rate " + std::to_string(rate) + " Hz not supported";
    return outcome;
  }
  // The job counts the samples it is fed in 32 bits.
  if (file.Frames() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = file_ + ": too long for an upload";
    return outcome;
  }

  // A client of the C interface of its own: the service settings, client id
  // and user-id override it uses are the process's, set by the session. Its
  // diagnostic lines stay on standard output, where the tables write them and
  // the tool's streams move or drop them (the C interface's own default is
  // standard error).
  klyra_reset_log_sink();
  const COwned<klyra_client_t> client(klyra_client_create());
  if (client == nullptr) {
    return session.Failure(std::move(outcome), KLYRA_FAILURE, "klyra_client_create gave no client");
  }
  // The client's own bound on the send's wait is --max-wait too (the
  // watchdog below stays for the exchanges that ask no listener).
  klyra_client_set_max_wait(client.get(),
                            static_cast<int32_t>(std::min<int64_t>(
                                session.Process().Options().MaxWait().count(), INT32_MAX)));
  COwned<klyra_upload_t> job;
  {
    const auto bound = session.BoundWait("the redirector");
    job.reset(klyra_client_upload(client.get()));
  }
  if (job == nullptr) {
    // CreateUpload asks the redirector for the server; it fails only when
    // that exchange breaks (its message then names it: exit 8, as identify
    // does) or when memory runs out (no message).
    const COwned<char> error(klyra_client_error_message(client.get()));
    if (error == nullptr || *error == '\0') {
      return session.Failure(std::move(outcome), KLYRA_FAILURE, "out of memory");
    }
    return session.Failure(std::move(outcome), KLYRA_NETWORK_ERROR, error.get());
  }
  SetTags(job.get(), tags, outcome);

  const Channel channel = audio_.Choice().channel;
  outcome.document["channel"] = ChannelName(channel);
  klyra_upload_start(job.get(), static_cast<int32_t>(rate));
  std::vector<int16_t> block;
  uint64_t fed = 0;
  for (;;) {
    block.clear();
    const uint64_t got = file.Read(kFeedFrames, channel, block);
    if (got == 0) break;
    klyra_upload_feed(job.get(), block.data(), static_cast<int32_t>(got), 1);
    fed += got;
  }
  outcome.document["sampleRate"] = rate;
  outcome.document["seconds"] = fed / rate;

  int32_t code;
  {
    const auto bound = session.BoundWait("the upload");
    code = klyra_upload_send(job.get());
  }
  // The service's TEXT: why it refused (the SDK's message gives only the
  // code), or its note on an upload it took ("OK" says nothing).
  const COwned<char> serviceText(klyra_upload_service_text(job.get()));
  const bool noted = serviceText != nullptr && std::string(serviceText.get()) != "OK";
  if (code != KLYRA_OK) {
    const COwned<char> error(klyra_upload_error_message(job.get()));
    std::string text = file_ + ": " + (error != nullptr ? error.get() : "");
    if (noted) text += ": " + std::string(serviceText.get());
    return session.Failure(std::move(outcome), code, text.c_str());
  }
  outcome.document["uploaded"] = true;
  outcome.document["serviceText"] =
      noted ? nlohmann::ordered_json(serviceText.get()) : nlohmann::ordered_json(nullptr);
  const COwned<char> songId(klyra_upload_song_id(job.get()));
  outcome.document["songId"] =
      songId != nullptr ? nlohmann::ordered_json(songId.get()) : nlohmann::ordered_json(nullptr);
  return outcome;
}

}  // namespace klyra::cli
