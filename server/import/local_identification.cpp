/*
 * Matches an audio file against a catalogue and its index, both opened read-only. Construction
 * loads the index first and then catches the matcher up with the store, so that searches cover
 * both. Identify mixes the file to one channel, plans an excerpt, fingerprints it and looks up the
 * matched song ids in the store.
 */
#include "server/import/local_identification.h"

#include <algorithm>
#include <cmath>

#include "audio/excerpt.h"
#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/sample_scaling.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/import/audio_file.h"
#include "server/import/import_error.h"

namespace klyra::server {
namespace {

// Matches asked of the matcher: the SDK's answers hold at most ten.
constexpr size_t kMaxMatches = 10;

// libsndfile's floats of 16-bit audio are the samples over 2^15.
constexpr double kShortScale = 32768.0;

// The file's samples as one channel: the mean of its channels, rounded to
// nearest with halves away from zero, as klyra mixes them.
std::vector<int16_t> MonoMix(const std::string& path, uint32_t& rate) {
  std::vector<int16_t> mono;
  uint32_t channels = 1;
  // The opening callback has to set channels before samples arrive, because the frames are
  // interleaved and indexed by it.
  const AudioFileInfo info = DecodeAudioFile(
      path, [&](const AudioFileInfo& opened) { channels = std::max(opened.channels, 1u); },
      [&](const float* frames, size_t count) {
        for (size_t f = 0; f < count; ++f) {
          double sum = 0;
          for (uint32_t c = 0; c < channels; ++c) {
            // A full-scale 1.0 becomes 32768, one above the 16-bit range, and is clamped to 32767.
            // With each channel in range, the mean fits int16_t as well.
            sum += std::clamp(std::lround(frames[f * channels + c] * kShortScale), -32768L, 32767L);
          }
          mono.push_back(static_cast<int16_t>(std::lround(sum / channels)));
        }
      });
  rate = info.rate;
  return mono;
}

}  // namespace

LocalIdentification::LocalIdentification(const std::string& db, const std::string& indexDirectory)
    : store_(OpenCatalogueStore(db, OpenMode::kReadOnly)) {
  MatcherSettings settings;
  settings.readOnlyIndex = true;
  matcher_ = std::make_unique<Matcher>(settings, indexDirectory);
  CatalogueFollower(*store_, *matcher_).CatchUp();
}

LocalIdentification::~LocalIdentification() = default;

std::vector<LocalMatch> LocalIdentification::Identify(const std::string& path) const {
  uint32_t rate = 0;
  const std::vector<int16_t> mono = MonoMix(path, rate);
  Excerpt excerpt;
  const ExcerptStatus status = PlanExcerpt(mono.size(), 1, rate, excerpt);
  if (status != ExcerptStatus::kOk) {
    throw ImportError(ImportErrorCode::kBadAudio, path + ": " + ExcerptMessage(status));
  }
  // Seconds become sample offsets: a start of 10 at 44100 Hz is sample 441000. The start must lie
  // within mono, as the subtraction below is unsigned.
  const size_t from = size_t{excerpt.startSeconds} * rate;
  // Whole seconds can reach past the last sample, so the count stops at what is left after from.
  const size_t count = std::min(mono.size() - from, size_t{excerpt.excerptSeconds} * rate);
  std::vector<float> scaled(count);
  ScaleSamples(mono.data() + from, count, scaled.data());
  FingerprintExtractor extractor(rate);
  extractor.AddSamples(scaled.data(), static_cast<int32_t>(count));
  int32_t size = 0;
  // The call fills in size, so the rows can be copied out only after it.
  const uint8_t* bytes = extractor.GetFingerprint(size);
  const std::vector<uint8_t> rows(bytes, bytes + size);

  std::vector<LocalMatch> matches;
  // Songs missing from the store are dropped after the limit is applied, so fewer than kMaxMatches
  // may come back. The matcher's order is kept.
  for (const MatchResult& match : matcher_->Identify(FrameView(rows), kMaxMatches)) {
    std::optional<CatalogueSong> song = store_->FindSong(match.songId);
    if (!song) continue;  // removed since the index was written
    matches.push_back({std::move(*song), match.ordinal, match.confidence, match.positionMs});
  }
  return matches;
}

}  // namespace klyra::server
