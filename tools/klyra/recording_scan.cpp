#include "recording_scan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "audio/excerpt.h"
#include "file_identification.h"
#include "record_json.h"
#include "worker_pool.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;

// What one window gave: its best match (null when none), or its failure.
struct WindowResult {
  Json song;
  int32_t songId = -1;
  Outcome failure;  // code 0 unless the window failed
};

// The windows' best matches, in order, merged into segments.
Json Segments(const std::vector<WindowResult>& windows, const ScanSettings& settings) {
  Json list = Json::array();
  bool open = false;  // the last window matched the last segment's song
  int32_t lastSongId = -1;
  for (size_t i = 0; i < windows.size(); ++i) {
    const uint32_t start = settings.fromSeconds + static_cast<uint32_t>(i) * settings.stepSeconds;
    const uint32_t end = start + settings.windowSeconds;
    const WindowResult& window = windows[i];
    if (window.song.is_null()) {
      open = false;
      continue;
    }
    if (open && window.songId == lastSongId) {
      Json& segment = list.back();
      segment["end"] = end;
      segment["windows"] = segment["windows"].get<uint32_t>() + 1;
    } else {
      list.push_back({{"start", start}, {"end", end}, {"windows", 1}, {"song", window.song}});
    }
    open = true;
    lastSongId = window.songId;
  }
  return list;
}

// One thread's part of a scan: its client and its own reader of the file.
class WindowWorker {
 public:
  WindowWorker(HostSession& session, const std::string& path, Channel channel,
               const ScanSettings& settings, const Excerpt& plan)
      : session_(session), file_(path), path_(path), channel_(channel), settings_(settings) {
    excerpt_ = plan;
  }

  void Identify(size_t index, WindowResult& result) {
    const uint32_t start =
        settings_.fromSeconds + static_cast<uint32_t>(index) * settings_.stepSeconds;
    const uint32_t rate = file_.SampleRate();
    const uint64_t frames = uint64_t{settings_.windowSeconds} * rate;
    try {
      file_.SeekFrame(uint64_t{start} * rate);
      excerpt_.samples.clear();
      if (file_.Read(frames, channel_, excerpt_.samples) < frames) {
        throw AudioFileError(path_ + ": " + ExcerptMessage(ExcerptStatus::kShortRead));
      }
      excerpt_.startSeconds = start;
      excerpt_.excerptSeconds = settings_.windowSeconds;
      if (!IdentifyExcerpt(session_, path_, excerpt_, settings_.action, result.failure)) return;
      IdentificationClient& client = session_.Client();
      if (Song* best = client.GetResultCount() > 0 ? client.GetResult(0) : nullptr) {
        result.song = SongJson(*best);
        result.songId = best->GetSongNumber();
      }
    } catch (const AudioFileError& e) {
      result.failure.code = KLYRA_FAILURE;
      result.failure.error = FileMessage(path_, e.what());
    }
  }

 private:
  HostSession& session_;
  SoundFile file_;
  std::string path_;
  Channel channel_;
  const ScanSettings& settings_;
  Excerpt excerpt_;
};

}  // namespace

bool ScanRecording(HostSession& session, const std::string& path, Channel channel,
                   const ScanSettings& settings, Outcome& outcome) {
  outcome.document["channel"] = ChannelName(channel);
  outcome.document["windowSeconds"] = settings.windowSeconds;
  outcome.document["stepSeconds"] = settings.stepSeconds;
  Excerpt plan;
  try {
    SoundFile file(path);
    // The rule's checks (rate, length, channels) and the song's length.
    const ExcerptStatus status =
        PlanExcerpt(file.Frames() * file.Channels(), file.Channels(), file.SampleRate(), plan);
    if (status != ExcerptStatus::kOk) {
      outcome.code = KLYRA_FAILURE;
      outcome.error = path + ": " + ExcerptMessage(status);
      return false;
    }
  } catch (const AudioFileError& e) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = FileMessage(path, e.what());
    return false;
  }
  // The seconds scanned: from --offset, for --length or to the end.
  const uint64_t end = std::min<uint64_t>(
      plan.songSeconds, uint64_t{settings.fromSeconds} + settings.spanSeconds.value_or(UINT32_MAX));
  if (settings.fromSeconds >= plan.songSeconds) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = path + ": --offset " + std::to_string(settings.fromSeconds) +
                    " s is beyond the recording's " + std::to_string(plan.songSeconds) + " s";
    return false;
  }
  const uint64_t scanned = end - settings.fromSeconds;
  const size_t count = scanned < settings.windowSeconds
                           ? 0
                           : (scanned - settings.windowSeconds) / settings.stepSeconds + 1;
  outcome.document["offsetSeconds"] = settings.fromSeconds;
  std::vector<WindowResult> windows(count);
  // The first thread uses the caller's session, the others sessions of
  // their own.
  std::atomic<bool> given{false};
  RunOnWorkers(count, settings.jobs, [&]() -> Work {
    std::shared_ptr<HostSession> own;
    HostSession* use = &session;
    if (given.exchange(true)) {
      own = std::make_shared<HostSession>(session.Process(), false);
      use = own.get();
    }
    auto worker = std::make_shared<WindowWorker>(*use, path, channel, settings, plan);
    return [own, worker, &windows](size_t index) { worker->Identify(index, windows[index]); };
  });
  for (const WindowResult& window : windows) {
    if (window.failure.code != 0) {
      outcome.code = window.failure.code;
      outcome.error = window.failure.error;
      return false;
    }
  }
  outcome.document["windows"] = count;
  outcome.document["segments"] = Segments(windows, settings);
  return true;
}

}  // namespace klyra::cli
