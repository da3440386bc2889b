#include "server/import/catalogue_importer.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/terminal_text.h"
#include "server/catalogue/record_text_bounds.h"
#include "server/import/album_artist_tag.h"
#include "server/import/audio_file_fingerprints.h"
#include "server/import/import_error.h"
#include "server/import/progress_bar.h"
#include "server/match/copy_score.h"

namespace klyra::server {
namespace {

namespace fs = std::filesystem;

// The outcome of one file, handed from a worker to the storing thread:
// a recording, or stored already (skipped), or an error.
struct Outcome {
  size_t index = 0;
  std::string path;
  std::optional<NewRecording> recording;
  bool skipped = false;
  std::string error;
  std::vector<OverlongText> cut;  // tags cut to their bound
};

// Reads and fingerprints one file for the import, unless its content is
// stored already.
Outcome Prepare(CatalogueStore& store, size_t index, const std::string& path,
                const ImportOptions& options) {
  Outcome outcome{index, path, std::nullopt, false, "", {}};
  try {
    const std::string hash = FileContentHash(path);
    if (!options.force && store.HasContent(hash)) {
      outcome.skipped = true;
      return outcome;
    }
    outcome.recording = FingerprintFile(path, options.tagsFromFileName);
    outcome.recording->contentHash = hash;
    outcome.cut = CutOverlongTexts(*outcome.recording);
  } catch (const StoreError& error) {
    outcome.error = path + ": " + error.what();
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace

void TagsFromFileName(const std::string& path, CatalogueSong& song) {
  const std::string stem = fs::path(path).stem().string();
  const size_t dash = stem.find(" - ");
  if (dash != std::string::npos && dash > 0 && dash + 3 < stem.size()) {
    song.artist = stem.substr(0, dash);
    song.title = stem.substr(dash + 3);
  } else {
    song.title = stem;
  }
}

int32_t CatalogueDurationMs(int64_t frames, uint32_t rate, const std::string& path) {
  const int64_t limit = std::numeric_limits<int32_t>::max();
  // frames / rate * 1000 without overflow for any frame count.
  if (rate == 0 || frames < 0 || frames / rate > limit / 1000) {
    throw ImportError(ImportErrorCode::kBadAudio,
                      path + ": too long for the catalogue (at most 24.8 days)");
  }
  const int64_t ms = frames / rate * 1000 + frames % rate * 1000 / rate;
  if (ms > limit)
    throw ImportError(ImportErrorCode::kBadAudio,
                      path + ": too long for the catalogue (at most 24.8 days)");
  return static_cast<int32_t>(ms);
}

std::string FileContentHash(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ImportError(ImportErrorCode::kFile, path + ": cannot be read");
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  std::vector<char> block(size_t{1} << 16);
  while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
    XXH3_128bits_update(state, block.data(), static_cast<size_t>(file.gcount()));
  }
  const bool failed = file.bad();
  const XXH128_hash_t hash = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  if (failed) throw ImportError(ImportErrorCode::kFile, path + ": reading failed");
  char text[48];
  std::snprintf(text, sizeof text, "xxh3-128:%016llx%016llx",
                static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

NewRecording FingerprintFile(const std::string& path, bool tagsFromFileName) {
  AudioFileFingerprints file = FingerprintAudioFile(path);
  const AudioFileInfo& info = file.info;
  NewRecording recording;
  recording.source = path;
  recording.song.durationMs = CatalogueDurationMs(info.frames, info.rate, path);
  if (tagsFromFileName || !info.tags.title) {
    TagsFromFileName(path, recording.song);
  } else {
    recording.song.title = info.tags.title;
    recording.song.artist = info.tags.artist;
  }
  recording.song.genre = info.tags.genre;
  recording.album = info.tags.album;
  // Tracks of a compilation share their album artist, not their artist.
  if (recording.album) recording.albumArtist = ReadAlbumArtist(path);
  recording.releaseDate = info.tags.date;
  recording.trackNumber = info.tags.trackNumber.value_or(-1);
  if (recording.album) recording.mediaIndex = 1;
  recording.phases = std::move(file.phases);
  return recording;
}

namespace {

// The frames of a file searched for a stored copy: as many as the longest
// query a node takes by default (2 minutes).
constexpr size_t kCopyProbeFrames = 4000;

// What a stored recording that recording copies is, as a line's text, or
// nothing: the best match of its first frames, at the score of a copy, of a
// song the catalogue still holds.
std::optional<std::string> StoredCopy(CatalogueStore& store, const Matcher& copies,
                                      const NewRecording& recording) {
  if (recording.phases.empty()) return std::nullopt;
  const FrameView frames(recording.phases.front());
  const std::vector<MatchResult> best = copies.Identify(CopyProbe(frames, kCopyProbeFrames), 1);
  if (best.empty() || !IsCopy(best.front())) return std::nullopt;
  const std::optional<CatalogueSong> song = store.FindSong(best.front().songId);
  if (!song) return std::nullopt;  // removed since the index was written
  return "a recording of song " + std::to_string(song->id) + " (" +
         CutText(song->title.value_or("untitled"), kMaxQuotedTextBytes) +
         ") is stored already: its fingerprint matches";
}

}  // namespace

ImportReport ImportFiles(CatalogueStore& store, const std::vector<std::string>& files,
                         const ImportOptions& options, std::ostream& log) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(1, files.size())));

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Outcome> outcomes;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < files.size(); i = next++) {
        Outcome outcome = Prepare(store, i, files[i], options);
        std::lock_guard<std::mutex> lock(mutex);
        outcomes.push_back(std::move(outcome));
        ready.notify_one();
      }
    });
  }

  const auto started = std::chrono::steady_clock::now();
  ImportReport report;
  // Contents stored by this run: the same bytes twice among files go in once.
  std::set<std::string> stored;
  std::optional<ProgressBar> bar;
  if (options.progressBar) bar.emplace(files.size(), "tracks", log);
  // A line written over the bar starts at the line's start.
  const char* lineStart = bar ? "\r" : "";
  if (bar) bar->Update(0);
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
      ready.wait(lock, [&] { return next() != outcomes.end(); });
      const auto found = next();
      outcome = std::move(*found);
      outcomes.erase(found);
    }
    std::optional<std::string> copied;
    if (outcome.recording && !options.force &&
        !stored.insert(outcome.recording->contentHash.value_or("")).second) {
      outcome.skipped = true;
    } else if (outcome.recording && !options.force && options.copies &&
               (copied = StoredCopy(store, *options.copies, *outcome.recording))) {
      outcome.skipped = true;
      log << lineStart << TerminalSafe(outcome.path) << ": " << TerminalSafe(*copied)
          << "; skipped (--force adds it)\n";
    } else if (outcome.recording) {
      try {
        const RecordingFingerprints added = store.AddRecording(*outcome.recording);
        if (options.copies) options.copies->Add(added);
        ++report.imported;
        report.audioSeconds += outcome.recording->song.durationMs / 1000.0;
      } catch (const StoreError& error) {
        outcome.error = outcome.path + ": " + error.what();
      }
    }
    if (outcome.recording && !outcome.skipped) {
      for (const OverlongText& text : outcome.cut) {
        log << lineStart << TerminalSafe(outcome.path) << ": warning: " << text.field << " of "
            << text.bytes << " bytes cut to " << kMaxRecordTextBytes << "\n";
      }
    }
    if (outcome.skipped) ++report.skipped;
    if (!outcome.error.empty()) {
      ++report.failed;
      log << lineStart << TerminalSafe(outcome.error) << "\n";
    }
    if (bar) bar->Update(done + 1);
  }
  if (bar) bar->Finish();
  for (std::thread& worker : workers) worker.join();
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report;
}

}  // namespace klyra::server
