#include "recording_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "audio/excerpt.h"
#include "base/mutex.h"
#include "file_identification.h"
#include "record_json.h"
#include "sound_excerpt.h"
#include "standard_input.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kErase = "\r\x1b[K";
// Windows read ahead of the identifying threads, per thread: enough to keep
// them busy, little memory (a 10 s window at 48 kHz is under 1 MiB).
constexpr size_t kWindowsAheadPerJob = 2;

struct Window {
  size_t index = 0;
  Excerpt excerpt;
};

// What one window gave: its best match (null when none), or its failure.
struct WindowResult {
  Json song;
  int32_t songId = -1;
  Outcome failure;  // code 0 unless the window failed
};

// The windows read and not yet taken, bounded: the reader waits while it is
// full, the identifying threads while it is empty and still open.
class WindowQueue {
 public:
  explicit WindowQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue was closed meanwhile (the scan stops).
  bool Push(Window window) {
    MutexLock lock(mutex_);
    changed_.wait(lock.Native(),
                  [this]() REQUIRES(mutex_) { return closed_ || windows_.size() < capacity_; });
    if (closed_) return false;
    windows_.push_back(std::move(window));
    changed_.notify_all();
    return true;
  }
  // The next window; nothing once the queue is closed and empty.
  std::optional<Window> Pop() {
    MutexLock lock(mutex_);
    changed_.wait(lock.Native(),
                  [this]() REQUIRES(mutex_) { return closed_ || !windows_.empty(); });
    if (windows_.empty()) return std::nullopt;
    Window window = std::move(windows_.front());
    windows_.pop_front();
    changed_.notify_all();
    return window;
  }
  // No more windows; drop: also forget those not yet taken.
  void Close(bool drop) {
    MutexLock lock(mutex_);
    closed_ = true;
    if (drop) windows_.clear();
    changed_.notify_all();
  }

 private:
  const size_t capacity_;
  Mutex mutex_;
  std::condition_variable changed_;
  std::deque<Window> windows_ GUARDED_BY(mutex_);
  bool closed_ GUARDED_BY(mutex_) = false;
};

// The windows' results, taken in any order and merged in window order into
// segments; a segment goes to the sink once a later window ends it.
class SegmentMerge {
 public:
  SegmentMerge(const ScanSettings& settings, std::optional<size_t> total, const SegmentSink& sink)
      : settings_(settings), total_(total), sink_(sink) {}

  // False once some window failed: the scan stops.
  bool Add(size_t index, WindowResult result) {
    MutexLock lock(mutex_);
    if (result.failure.code != 0 && (!failed_ || index < failedIndex_)) {
      failed_ = true;
      failedIndex_ = index;
      failure_ = result.failure;
    }
    pending_.emplace(index, std::move(result));
    MergeInOrder();
    DrawProgress();
    return !failed_;
  }
  // A failure before any window (a thread without its client).
  void Fail(int code, const std::string& error) {
    MutexLock lock(mutex_);
    failed_ = true;
    failedIndex_ = 0;
    failure_.code = code;
    failure_.error = error;
  }
  // Ends the open segment; the failure of the first failing window, or
  // code 0.
  Outcome Finish() {
    MutexLock lock(mutex_);
    Close();
    if (settings_.terminal != nullptr && drawn_) {
      std::fputs(kErase, settings_.terminal);
      std::fflush(settings_.terminal);
    }
    return failed_ ? failure_ : Outcome{};
  }
  // After Finish, with every thread done.
  Json Segments() {
    MutexLock lock(mutex_);
    return segments_;
  }
  size_t Windows() {
    MutexLock lock(mutex_);
    return next_;
  }

 private:
  // Merges the results that follow the last merged one without a gap, up to
  // the first failing window.
  void MergeInOrder() REQUIRES(mutex_) {
    while (!pending_.empty() && pending_.begin()->first == next_ &&
           !(failed_ && next_ >= failedIndex_)) {
      Merge(pending_.begin()->second);
      pending_.erase(pending_.begin());
      ++next_;
    }
  }
  void Merge(const WindowResult& window) REQUIRES(mutex_) {
    const uint32_t start =
        settings_.fromSeconds + static_cast<uint32_t>(next_) * settings_.stepSeconds;
    const uint32_t end = start + settings_.windowSeconds;
    if (open_ && !window.song.is_null() && window.songId == lastSongId_) {
      Json& segment = segments_.back();
      segment["end"] = end;
      segment["windows"] = segment["windows"].get<uint32_t>() + 1;
      return;
    }
    Close();
    if (window.song.is_null()) return;
    segments_.push_back({{"start", start}, {"end", end}, {"windows", 1}, {"song", window.song}});
    open_ = true;
    lastSongId_ = window.songId;
  }
  void Close() REQUIRES(mutex_) {
    if (!open_) return;
    open_ = false;
    if (!sink_) return;
    if (settings_.terminal != nullptr && drawn_) std::fputs(kErase, settings_.terminal);
    drawn_ = false;
    sink_(segments_.back());
  }
  void DrawProgress() REQUIRES(mutex_) {
    if (settings_.terminal == nullptr) return;
    std::fprintf(settings_.terminal, "%sklyra: %s", kErase,
                 WindowProgressText(next_, total_).c_str());
    std::fflush(settings_.terminal);
    drawn_ = true;
  }

  const ScanSettings& settings_;
  const std::optional<size_t> total_;
  const SegmentSink& sink_;
  Mutex mutex_;
  // Results after a gap in the order.
  std::map<size_t, WindowResult> pending_ GUARDED_BY(mutex_);
  size_t next_ GUARDED_BY(mutex_) = 0;  // the next window to merge
  Json segments_ GUARDED_BY(mutex_) = Json::array();
  // The last merged window matched the last segment's song.
  bool open_ GUARDED_BY(mutex_) = false;
  int32_t lastSongId_ GUARDED_BY(mutex_) = -1;
  bool failed_ GUARDED_BY(mutex_) = false;
  size_t failedIndex_ GUARDED_BY(mutex_) = 0;
  Outcome failure_ GUARDED_BY(mutex_);
  bool drawn_ GUARDED_BY(mutex_) = false;  // a progress line is on the terminal
};

// One window identified through a session.
WindowResult IdentifyWindow(HostSession& session, const std::string& name, const Excerpt& excerpt,
                            int32_t action) {
  WindowResult result;
  if (!IdentifyExcerpt(session, name, excerpt, action, result.failure)) return result;
  IdentificationClient& client = session.Client();
  if (Song* best = client.GetResultCount() > 0 ? client.GetResult(0) : nullptr) {
    result.song = SongJson(*best);
    result.songId = best->GetSongNumber();
  }
  return result;
}

// Reads frames frames from the cursor and drops them; false at the end.
bool Skip(SoundFile& file, uint64_t frames, Channel channel) {
  std::vector<int16_t> dropped;
  constexpr uint64_t kBlock = 1 << 16;
  while (frames > 0) {
    dropped.clear();
    const uint64_t wanted = std::min(frames, kBlock);
    if (file.Read(wanted, channel, dropped) < wanted) return false;
    frames -= wanted;
  }
  return true;
}

}  // namespace

std::string WindowProgressText(size_t done, std::optional<size_t> total) {
  std::string text = "window " + std::to_string(done);
  if (total) text += " of " + std::to_string(*total);
  return text;
}

bool ScanRecording(HostSession& session, const InputFile& input, Channel channel,
                   const ScanSettings& settings, const SegmentSink& sink, Outcome& outcome) {
  outcome.document["channel"] = ChannelName(channel);
  outcome.document["windowSeconds"] = settings.windowSeconds;
  outcome.document["stepSeconds"] = settings.stepSeconds;
  const std::string& name = input.path;
  const auto fail = [&outcome](int code, std::string error) {
    outcome.code = code;
    outcome.error = std::move(error);
    return false;
  };
  // The stream (when standard input is one) outlives its decoder.
  std::unique_ptr<StandardInputStream> stream;
  std::unique_ptr<SoundFile> file;
  Excerpt plan;
  std::optional<size_t> count;  // the windows, when the length is known
  try {
    if (input.stream) {
      stream = std::make_unique<StandardInputStream>(*settings.interrupt);
      file = stream->Open();
    } else {
      file = std::make_unique<SoundFile>(input.path);
    }
    // The rule's checks (rate, length, channels) and the song's length; a
    // stream of unknown length is checked as if it held the first window.
    const uint64_t frames =
        file->LengthKnown()
            ? file->Frames()
            : (uint64_t{settings.fromSeconds} + settings.windowSeconds) * file->SampleRate();
    const ExcerptStatus status =
        PlanExcerpt(frames * file->Channels(), file->Channels(), file->SampleRate(), plan);
    if (status != ExcerptStatus::kOk) {
      return fail(KLYRA_FAILURE, name + ": " + ExcerptRefusal(status, frames / file->SampleRate()));
    }
  } catch (const AudioFileError& e) {
    return fail(KLYRA_FAILURE, FileMessage(name, e.what()));
  }
  if (file->LengthKnown()) {
    // The seconds scanned: from --offset, for --length or to the end.
    if (settings.fromSeconds >= plan.songSeconds) {
      return fail(KLYRA_FAILURE, name + ": --offset " + std::to_string(settings.fromSeconds) +
                                     " s is beyond the recording's " +
                                     std::to_string(plan.songSeconds) + " s");
    }
    const uint64_t end =
        std::min<uint64_t>(plan.songSeconds, uint64_t{settings.fromSeconds} +
                                                 settings.spanSeconds.value_or(UINT32_MAX));
    const uint64_t scanned = end - settings.fromSeconds;
    count = scanned < settings.windowSeconds
                ? 0
                : (scanned - settings.windowSeconds) / settings.stepSeconds + 1;
  }
  outcome.document["offsetSeconds"] = settings.fromSeconds;

  const unsigned jobs = std::max(settings.jobs, 1u);
  WindowQueue queue(kWindowsAheadPerJob * jobs);
  SegmentMerge merge(settings, count, sink);
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      std::unique_ptr<HostSession> own;
      try {
        own = std::make_unique<HostSession>(session.Process(), false);
      } catch (const CliError& e) {
        merge.Fail(KLYRA_FAILURE, e.what());
        queue.Close(true);
        return;
      }
      while (std::optional<Window> window = queue.Pop()) {
        if (!merge.Add(window->index,
                       IdentifyWindow(*own, name, window->excerpt, settings.action))) {
          queue.Close(true);
        }
      }
    });
  }

  // The reader: the windows in order, each W seconds from its start, the
  // next one H seconds later (sharing W - H seconds when H < W).
  const uint32_t rate = file->SampleRate();
  const size_t windowSamples = size_t{settings.windowSeconds} * rate;
  const size_t stepSamples = size_t{settings.stepSeconds} * rate;
  std::vector<int16_t> held;  // samples from the next window's start on
  bool interrupted = false;
  Outcome readFailure;
  try {
    const uint64_t skip = uint64_t{settings.fromSeconds} * rate;
    bool more = true;
    if (file->Seekable()) {
      file->SeekFrame(skip);
    } else {
      more = Skip(*file, skip, channel);
    }
    for (size_t index = 0; more && (!count || index < *count); ++index) {
      if (settings.interrupt != nullptr && settings.interrupt->Requested()) {
        interrupted = true;
        break;
      }
      if (held.size() < windowSamples) file->Read(windowSamples - held.size(), channel, held);
      if (held.size() < windowSamples) {
        // A stream ends where it ends, or where Ctrl-C cut it; a file
        // shorter than it announced is broken.
        interrupted = settings.interrupt != nullptr && settings.interrupt->Requested();
        if (count && !interrupted && !input.stream) {
          readFailure.code = KLYRA_FAILURE;
          readFailure.error = name + ": " + ExcerptMessage(ExcerptStatus::kShortRead);
        }
        break;
      }
      Window window;
      window.index = index;
      window.excerpt = plan;
      window.excerpt.samples.assign(held.begin(), held.begin() + windowSamples);
      window.excerpt.startSeconds =
          settings.fromSeconds + static_cast<uint32_t>(index) * settings.stepSeconds;
      window.excerpt.excerptSeconds = settings.windowSeconds;
      if (!count) window.excerpt.songSeconds = window.excerpt.startSeconds + settings.windowSeconds;
      if (!queue.Push(std::move(window))) break;
      if (stepSamples <= held.size()) {
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(stepSamples));
      } else {
        more = Skip(*file, stepSamples - held.size(), channel);
        held.clear();
      }
    }
  } catch (const AudioFileError& e) {
    readFailure.code = KLYRA_FAILURE;
    readFailure.error = FileMessage(name, e.what());
  }
  queue.Close(readFailure.code != 0);
  for (std::thread& worker : workers) worker.join();

  const Outcome failure = merge.Finish();
  outcome.document["windows"] = merge.Windows();
  outcome.document["segments"] = merge.Segments();
  if (interrupted) outcome.document["interrupted"] = true;
  if (failure.code != 0) return fail(failure.code, failure.error);
  if (readFailure.code != 0) return fail(readFailure.code, readFailure.error);
  return true;
}

}  // namespace klyra::cli
