/*
 * Turns a list of audio files into stored recordings, with decoding spread over worker threads and
 * every store write made by the calling thread. Workers claim list positions from a shared atomic
 * counter and leave outcomes in a mutex-guarded deque, from which the calling thread takes them by
 * position. A failed decode travels as text in its outcome, so it is logged and counted while the
 * other files go on.
 */
#include "server/catalogue_importer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "server/audio_file_fingerprints.h"
#include "server/progress_bar.h"

namespace klyra::server {
namespace {

namespace fs = std::filesystem;

// The outcome of one file, handed from a worker to the storing thread.
struct Outcome {
  size_t index = 0;
  std::string path;
  std::optional<NewRecording> recording;
  std::string error;
};

}  // namespace

void TagsFromFileName(const std::string& path, CatalogueSong& song) {
  const std::string stem = fs::path(path).stem().string();
  const size_t dash = stem.find(" - ");
  // Both sides of the first separator must be non-empty: "A - B - C" gives artist "A" and title "B
  // - C", while "Intro - " stays whole as the title.
  if (dash != std::string::npos && dash > 0 && dash + 3 < stem.size()) {
    song.artist = stem.substr(0, dash);
    song.title = stem.substr(dash + 3);
  } else {
    song.title = stem;
  }
}

NewRecording FingerprintFile(const std::string& path, bool tagsFromFileName) {
  AudioFileFingerprints file = FingerprintAudioFile(path);
  const AudioFileInfo& info = file.info;
  NewRecording recording;
  recording.source = path;
  // Multiplying before dividing keeps the milliseconds: 66150 frames at 44100 give 1500. The cap
  // keeps the cast within int32_t.
  recording.song.durationMs = static_cast<int32_t>(
      std::min<int64_t>(info.frames * 1000 / info.rate, std::numeric_limits<int32_t>::max()));
  // Without a title tag the name supplies both fields, and an artist tag is not used.
  if (tagsFromFileName || !info.tags.title) {
    TagsFromFileName(path, recording.song);
  } else {
    recording.song.title = info.tags.title;
    recording.song.artist = info.tags.artist;
  }
  recording.song.genre = info.tags.genre;
  recording.album = info.tags.album;
  recording.releaseDate = info.tags.date;
  recording.trackNumber = info.tags.trackNumber.value_or(-1);
  if (recording.album) recording.mediaIndex = 1;
  recording.phases = std::move(file.phases);
  return recording;
}

ImportReport ImportFiles(CatalogueStore& store, const std::vector<std::string>& files,
                         bool tagsFromFileName, unsigned threads, std::ostream& log) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // An empty list still gets one worker, which finds no position to claim and ends.
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(1, files.size())));

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Outcome> outcomes;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < files.size(); i = next++) {
        Outcome outcome{i, files[i], std::nullopt, ""};
        try {
          outcome.recording = FingerprintFile(files[i], tagsFromFileName);
        } catch (const std::exception& error) {
          outcome.error = error.what();
        }
        // Taken only after decoding, so workers wait for each other just to queue a result.
        std::lock_guard<std::mutex> lock(mutex);
        outcomes.push_back(std::move(outcome));
        ready.notify_one();
      }
    });
  }

  ImportReport report;
  ProgressBar bar(files.size(), "tracks", log);
  bar.Update(0);
  // Stored in file order whatever order the workers finish in, so that the
  // same files always get the same song numbers.
  for (size_t done = 0; done < files.size(); ++done) {
    Outcome outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      const auto next = [&] {
        return std::find_if(outcomes.begin(), outcomes.end(),
                            [&](const Outcome& o) { return o.index == done; });
      };
      // An outcome that finished early stays queued until its turn; one already there ends the
      // wait at once.
      ready.wait(lock, [&] { return next() != outcomes.end(); });
      const auto found = next();
      outcome = std::move(*found);
      outcomes.erase(found);
    }
    if (outcome.recording) {
      try {
        store.AddRecording(*outcome.recording);
        ++report.imported;
        report.audioSeconds += outcome.recording->song.durationMs / 1000.0;
      } catch (const StoreError& error) {
        outcome.error = error.what();
      }
    }
    if (!outcome.error.empty()) {
      ++report.failed;
      // The carriage return starts the message at the beginning of the progress line.
      log << "\r" << outcome.error << "\n";
    }
    bar.Update(done + 1);
  }
  bar.Finish();
  // The workers hold references to this function's locals, so they must end before it returns.
  for (std::thread& worker : workers) worker.join();
  report.seconds = bar.Seconds();
  return report;
}

}  // namespace klyra::server
