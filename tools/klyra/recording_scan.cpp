#include "recording_scan.h"

#include "audio/excerpt.h"
#include "file_identification.h"
#include "record_json.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;

// The windows' best matches as they come, merged into segments.
class Segments {
 public:
  void Add(uint32_t start, uint32_t end, Song* best) {
    const int32_t songId = best != nullptr ? best->GetSongNumber() : -1;
    if (best != nullptr && !list_.empty() && songId == lastSongId_ && lastEnd_ >= start) {
      Json& segment = list_.back();
      segment["end"] = end;
      segment["windows"] = segment["windows"].get<uint32_t>() + 1;
    } else if (best != nullptr) {
      list_.push_back({{"start", start}, {"end", end}, {"windows", 1}, {"song", SongJson(*best)}});
    }
    lastSongId_ = best != nullptr ? songId : -2;  // a window without match ends a segment
    lastEnd_ = end;
  }
  Json Take() { return std::move(list_); }

 private:
  Json list_ = Json::array();
  int32_t lastSongId_ = -2;
  uint32_t lastEnd_ = 0;
};

}  // namespace

bool ScanRecording(HostSession& session, const std::string& path, Channel channel,
                   const ScanSettings& settings, Outcome& outcome) {
  outcome.document["channel"] = ChannelName(channel);
  outcome.document["windowSeconds"] = settings.windowSeconds;
  outcome.document["stepSeconds"] = settings.stepSeconds;
  Excerpt excerpt;
  Segments segments;
  uint32_t windows = 0;
  try {
    SoundFile file(path);
    // The rule's checks (rate, length, channels) and the song's length.
    const ExcerptStatus plan =
        PlanExcerpt(file.Frames() * file.Channels(), file.Channels(), file.SampleRate(), excerpt);
    if (plan != ExcerptStatus::kOk) {
      outcome.code = KLYRA_FAILURE;
      outcome.error = path + ": " + ExcerptMessage(plan);
      return false;
    }
    const uint32_t rate = file.SampleRate();
    const uint64_t windowFrames = uint64_t{settings.windowSeconds} * rate;
    for (uint32_t start = 0; uint64_t{start} + settings.windowSeconds <= excerpt.songSeconds;
         start += settings.stepSeconds) {
      file.SeekFrame(uint64_t{start} * rate);
      excerpt.samples.clear();
      if (file.Read(windowFrames, channel, excerpt.samples) < windowFrames) break;
      excerpt.startSeconds = start;
      excerpt.excerptSeconds = settings.windowSeconds;
      if (!IdentifyExcerpt(session, path, excerpt, settings.action, outcome)) return false;
      IdentificationClient& client = session.Client();
      segments.Add(start, start + settings.windowSeconds,
                   client.GetResultCount() > 0 ? client.GetResult(0) : nullptr);
      ++windows;
    }
  } catch (const AudioFileError& e) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = FileMessage(path, e.what());
    return false;
  }
  outcome.document["windows"] = windows;
  outcome.document["segments"] = segments.Take();
  return true;
}

}  // namespace klyra::cli
