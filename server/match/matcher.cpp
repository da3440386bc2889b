#include "server/match/matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "server/match/phase_interpolation.h"
#include "server/match/vote_counter.h"

namespace klyra::server {
namespace {

// Queries shorter than one second carry too few frames to tell songs apart.
constexpr size_t kMinQueryFrames = 33;
// Raw vote peaks looked at before smoothing; with a speed change the votes
// of the true alignment spread over a few neighbouring offsets.
constexpr size_t kPeaksExamined = 64;
constexpr int kSmoothingFrames = 2;
constexpr int64_t kOffsetBias = int64_t{1} << 31;

// One index bucket a query frame looks up.
struct Probe {
  uint32_t frame;
  uint32_t hash;
  uint32_t length;
};

uint64_t VoteKey(uint32_t recording, int64_t offset) {
  return (static_cast<uint64_t>(recording) << 32) | static_cast<uint64_t>(offset + kOffsetBias);
}

}  // namespace

Matcher::Matcher(MatcherSettings settings)
    : settings_(settings), index_(std::make_unique<FingerprintIndex>()) {}

void Matcher::Add(const RecordingFingerprints& recording) {
  // Each view (kPhases arrays) is searched on its own; a single array is
  // phase 0 of the only view, the other phases interpolated.
  std::vector<Recording> views;
  if (recording.phases.size() < static_cast<size_t>(kPhases)) {
    Recording view{recording.recordingId, recording.songId, recording.ordinal, {}};
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& first = recording.phases.empty() ? none : recording.phases[0];
    view.phases.push_back(first);
    for (int phase = 1; phase < kPhases; ++phase) {
      view.phases.push_back(
          InterpolatePhase(FrameView(first), static_cast<double>(phase) / kPhases));
    }
    views.push_back(std::move(view));
  } else {
    for (size_t v = 0; v + kPhases <= recording.phases.size(); v += kPhases) {
      const auto begin = recording.phases.begin() + static_cast<std::ptrdiff_t>(v);
      views.push_back(Recording{recording.recordingId, recording.songId, recording.ordinal,
                                std::vector<std::vector<uint8_t>>(begin, begin + kPhases)});
    }
  }
  std::vector<std::vector<std::vector<uint32_t>>> hashes;
  for (const Recording& view : views) {
    hashes.emplace_back();
    for (const std::vector<uint8_t>& phase : view.phases) {
      hashes.back().push_back(SubFingerprintHashes(FrameView(phase)));
    }
  }

  std::unique_lock<WriterPreferringMutex> lock(mutex_);
  for (size_t v = 0; v < views.size(); ++v) {
    const auto number = static_cast<uint32_t>(recordings_.size());
    recordings_.push_back(std::move(views[v]));
    for (int phase = 0; phase < kPhases; ++phase) index_->Add(number, phase, hashes[v][phase]);
  }
}

std::vector<Matcher::Candidate> Matcher::Vote(const FrameView& query,
                                              const VoteFilter& filter) const {
  thread_local VoteCounter counter;
  thread_local std::vector<uint32_t> probes;
  thread_local std::vector<Probe> looked;
  thread_local std::vector<uint64_t> keys;
  counter.Clear();
  looked.clear();
  keys.clear();
  for (size_t t = 0; t + kHashSpan <= query.Frames(); ++t) {
    SubFingerprintProbes(query, t, settings_.flipBits, probes);
    for (const uint32_t hash : probes) {
      const size_t length = index_->Bucket(hash).size();
      if (length != 0 && length <= settings_.maxBucket)
        looked.push_back(Probe{static_cast<uint32_t>(t), hash, static_cast<uint32_t>(length)});
    }
  }
  // The shortest buckets are the most telling; past the budget the longest
  // are left out, so that a query's cost stays bounded as the catalogue grows.
  std::sort(looked.begin(), looked.end(),
            [](const Probe& a, const Probe& b) { return a.length < b.length; });
  const bool filtered = filter.songId.has_value();
  size_t budget = settings_.maxVotes;
  for (const Probe& probe : looked) {
    if (probe.length > budget) break;
    budget -= probe.length;
    for (const IndexEntry& entry : index_->Bucket(probe.hash)) {
      if (filtered && !filter.Admits(recordings_[entry.recording])) continue;
      const int64_t offset =
          static_cast<int64_t>(entry.position4 / kPhases) - static_cast<int64_t>(probe.frame);
      keys.push_back(VoteKey(entry.recording, offset));
    }
  }
  counter.VoteAll(keys);

  std::vector<VoteCounter::Tally> peaks = counter.Tallies();
  const size_t examined = std::min(peaks.size(), kPeaksExamined);
  std::partial_sort(
      peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(examined), peaks.end(),
      [](const VoteCounter::Tally& a, const VoteCounter::Tally& b) { return a.count > b.count; });
  std::vector<Candidate> smoothed;
  for (size_t i = 0; i < examined; ++i) {
    const auto recording = static_cast<uint32_t>(peaks[i].key >> 32);
    const int64_t offset = static_cast<int64_t>(peaks[i].key & 0xffffffffu) - kOffsetBias;
    uint32_t votes = 0;
    for (int d = -kSmoothingFrames; d <= kSmoothingFrames; ++d) {
      votes += counter.Count(VoteKey(recording, offset + d));
    }
    if (votes >= settings_.minVotes)
      smoothed.push_back(Candidate{recording, static_cast<int32_t>(offset), votes});
  }
  std::sort(smoothed.begin(), smoothed.end(), [](const Candidate& a, const Candidate& b) {
    if (a.votes != b.votes) return a.votes > b.votes;
    return a.recording != b.recording ? a.recording < b.recording : a.offset < b.offset;
  });
  // Music repeats: the true place may be a recording's second or third peak.
  // Peaks closer than the smoothing window are the same place.
  std::vector<Candidate> candidates;
  for (const Candidate& peak : smoothed) {
    size_t sameRecording = 0;
    bool samePlace = false;
    for (const Candidate& kept : candidates) {
      if (kept.recording != peak.recording) continue;
      ++sameRecording;
      samePlace = samePlace || std::abs(kept.offset - peak.offset) <= 2 * kSmoothingFrames;
    }
    if (!samePlace && sameRecording < settings_.peaksPerRecording) candidates.push_back(peak);
  }
  if (candidates.size() > settings_.candidates) candidates.resize(settings_.candidates);
  return candidates;
}

std::vector<MatchResult> Matcher::Verified(const FrameView& query, const VoteFilter& filter) const {
  struct Aligned {
    uint32_t recording;
    PhasedFrames phases;
    ScoredAlignment best;
  };
  const QueryShape shape(query);
  // The votes place the query's middle frame at reference frame middle +
  // offset, at an unknown phase: start the search from that frame's centre.
  const auto middle = static_cast<int64_t>(query.Frames() / 2);
  std::vector<Aligned> aligned;
  for (const Candidate& candidate : Vote(query, filter)) {
    Aligned entry{candidate.recording, {}, {}};
    const Recording& recording = recordings_[candidate.recording];
    for (int p = 0; p < kPhases; ++p) entry.phases[p] = FrameView(recording.phases[p]);
    const int64_t middle4 = (middle + candidate.offset) * kPhases + kPhases / 2;
    entry.best = CoarseAlignment(shape, entry.phases, middle4);
    aligned.push_back(entry);
  }
  // Refining costs three times a coarse search; the true alignment is among
  // the best coarse scores.
  const size_t refined = std::min(aligned.size(), settings_.refined);
  std::partial_sort(aligned.begin(), aligned.begin() + static_cast<std::ptrdiff_t>(refined),
                    aligned.end(),
                    [](const Aligned& a, const Aligned& b) { return a.best.score > b.best.score; });
  std::vector<MatchResult> matches;
  for (size_t i = 0; i < refined; ++i) {
    const Recording& recording = recordings_[aligned[i].recording];
    const ScoredAlignment best =
        RefinedAlignment(shape, aligned[i].phases, aligned[i].best.alignment);
    MatchResult match;
    match.recordingId = recording.recordingId;
    match.songId = recording.songId;
    match.ordinal = recording.ordinal;
    match.score = best.score;
    match.confidence = static_cast<int32_t>(std::lround(std::clamp(best.score, 0.0, 1.0) * 100.0));
    match.positionMs =
        static_cast<int32_t>(std::max<int64_t>(0, best.alignment.start4) * kFrameMs / kPhases);
    match.speed = best.alignment.speed;
    matches.push_back(match);
  }
  std::sort(matches.begin(), matches.end(),
            [](const MatchResult& a, const MatchResult& b) { return a.score > b.score; });
  return matches;
}

std::vector<MatchResult> Matcher::Identify(const FrameView& query, size_t maxResults) const {
  std::vector<MatchResult> matches;
  if (query.Frames() < kMinQueryFrames || maxResults == 0) return matches;
  std::shared_lock<WriterPreferringMutex> lock(mutex_);
  // Best first, accepted only, one result per recording (its views may both
  // match).
  for (const MatchResult& match : Verified(query, VoteFilter{})) {
    if (Accepts(match) &&
        std::none_of(matches.begin(), matches.end(), [&](const MatchResult& kept) {
          return kept.recordingId == match.recordingId;
        })) {
      matches.push_back(match);
    }
  }
  if (matches.size() > maxResults) matches.resize(maxResults);
  return matches;
}

std::optional<MatchResult> Matcher::Verify(const FrameView& query, int64_t songId,
                                           std::optional<int32_t> ordinal) const {
  if (query.Frames() < kMinQueryFrames) return std::nullopt;
  std::shared_lock<WriterPreferringMutex> lock(mutex_);
  const std::vector<MatchResult> matches = Verified(query, VoteFilter{songId, ordinal});
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

size_t Matcher::Views() const {
  std::shared_lock<WriterPreferringMutex> lock(mutex_);
  return recordings_.size();
}

size_t Matcher::IndexEntries() const {
  std::shared_lock<WriterPreferringMutex> lock(mutex_);
  return index_->Entries();
}

}  // namespace klyra::server
