#include "server/match/matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "server/match/index_key.h"
#include "server/match/phase_interpolation.h"
#include "server/match/posting_coding.h"
#include "server/match/scratch_bound.h"
#include "server/match/vote_counter.h"

namespace klyra::server {
namespace {

// Queries shorter than one second carry too few frames to tell songs apart.
constexpr size_t kMinQueryFrames = 33;
// Raw vote peaks looked at before smoothing; with a speed change the votes
// of the true alignment spread over a few neighbouring offsets.
constexpr size_t kPeaksExamined = 64;
constexpr int kSmoothingFrames = 2;
// Own keys left out per distinct list from which a query is a steady
// passage (Search::ItsKeysLeftOutRepeat).
constexpr double kSteadyRepeats = 2.0;
// A vote is for a diagonal of one segment: its row minus the query frame.
// The vote counter keeps segment numbers below 2^11, far above what the
// merges leave.
constexpr int kSegmentShift = 33;
constexpr int64_t kDiagonalBias = int64_t{1} << 31;
static_assert(VoteCounter::kKeyBits - kSegmentShift >= 11, "vote keys hold 2,048 segments");

// One posting list a query frame looks up.
struct Probe {
  uint32_t frame;
  uint16_t segment;
  uint8_t quarter;  // the query's shift
  bool exact;       // the query frame's own key, no weak bit flipped
  PostingRange postings;
};

uint64_t VoteKey(uint32_t segment, int64_t diagonal) {
  return (static_cast<uint64_t>(segment) << kSegmentShift) |
         static_cast<uint64_t>(diagonal + kDiagonalBias);
}

// The distinct keys of a query's probes, in order of first appearance, and
// for each probe the position of its key among them; a table of twice the
// probes' size, kept in the caches.
struct DistinctKeys {
  std::vector<uint64_t> keys;
  std::vector<uint32_t> of;

  void Of(const std::vector<uint64_t>& probes) {
    size_t slots = 16;
    while (slots < 2 * probes.size()) slots *= 2;
    table_.assign(slots, 0);
    keys.clear();
    of.resize(probes.size());
    for (size_t i = 0; i < probes.size(); ++i) {
      size_t slot = MixKey(probes[i]) & (slots - 1);
      while (table_[slot] != 0 && keys[table_[slot] - 1] != probes[i])
        slot = (slot + 1) & (slots - 1);
      if (table_[slot] == 0) {
        keys.push_back(probes[i]);
        table_[slot] = static_cast<uint32_t>(keys.size());
      }
      of[i] = table_[slot] - 1;
    }
  }

 private:
  std::vector<uint32_t> table_;  // 1 + a key's position, 0 for an empty slot
};

SegmentSetSettings SetSettings(const MatcherSettings& settings) {
  SegmentSetSettings set;
  set.layout.keys.steps = settings.keySteps;
  set.layout.keys.window = settings.anchorWindow;
  set.freshRows = settings.freshRows;
  set.readOnly = settings.readOnlyIndex;
  set.builders = settings.bulkBuilders;
  set.bulkPieceRows = settings.bulkPieceRows;
  set.recipe = "views " + std::to_string(settings.views) + " phases " +
               std::to_string(settings.indexPhases) + " anchors " +
               std::to_string(settings.anchorWindow) + " smoothing " +
               std::to_string(kSmoothFrames) + " step " + std::to_string(kStepFrames) + " holds " +
               settings.holds;
  return set;
}

SegmentRecording Identity(const RecordingFingerprints& recording) {
  SegmentRecording identity;
  identity.recordingId = recording.recordingId;
  identity.songId = recording.songId;
  identity.ordinal = recording.ordinal;
  return identity;
}

// The arrays indexed of a recording: per view (mono mix, first channel) up
// to `views`, indexPhases of its kPhases phases. An upload has one array at
// one phase: the phases between are interpolated for it.
struct IndexedArrays {
  IndexedArrays(const RecordingFingerprints& recording, const MatcherSettings& settings) {
    const size_t views = recording.phases.size() / kPhases;
    const int phaseStep = kPhases / std::clamp(settings.indexPhases, 1, kPhases);
    for (size_t v = 0; v < std::min<size_t>(views, static_cast<size_t>(settings.views)); ++v) {
      for (int p = 0; p < kPhases; p += phaseStep)
        arrays.emplace_back(recording.phases[v * kPhases + static_cast<size_t>(p)]);
    }
    if (!arrays.empty() || recording.phases.empty()) return;
    const FrameView only(recording.phases[0]);
    arrays.push_back(only);
    for (int p = phaseStep; p < kPhases; p += phaseStep) {
      interpolated.push_back(ShiftedRows(only, p));
      arrays.emplace_back(interpolated.back());
    }
  }
  std::vector<FrameView> arrays;
  std::deque<std::vector<uint8_t>> interpolated;  // rows stay put as it grows
};

// A candidate's array inside one node: its segment and its entry in that
// segment's recordings table.
uint64_t PlaceOf(uint32_t segment, size_t recording) {
  return (static_cast<uint64_t>(segment) << 32) | static_cast<uint64_t>(recording);
}
uint32_t SegmentOf(uint64_t place) { return static_cast<uint32_t>(place >> 32); }
size_t RecordingOf(uint64_t place) { return static_cast<size_t>(place & 0xffffffffU); }

// The arrays of the candidates' recordings in the order the segments hold
// them: a place's rank among its recording's arrays is the same on every
// node that indexes the recording with the same settings, whatever its
// segments. Goes over every segment's recordings table once.
class ArrayRanks {
 public:
  ArrayRanks(const std::vector<const IndexSegment*>& segments,
             const std::vector<MatchCandidate>& candidates) {
    for (const MatchCandidate& candidate : candidates) places_[candidate.recordingId];
    for (size_t s = 0; s < segments.size(); ++s) {
      for (size_t r = 0; r < segments[s]->RecordingCount(); ++r) {
        const auto found = places_.find(segments[s]->Recording(r).recordingId);
        if (found != places_.end()) found->second.push_back(PlaceOf(static_cast<uint32_t>(s), r));
      }
    }
  }
  // The rank of a candidate whose array is its place.
  uint64_t RankOfPlace(const MatchCandidate& candidate) const {
    const std::vector<uint64_t>& places = places_.at(candidate.recordingId);
    return static_cast<uint64_t>(std::find(places.begin(), places.end(), candidate.array) -
                                 places.begin());
  }
  // The place of a candidate whose array is its rank; nothing when this
  // index lacks it.
  std::optional<uint64_t> PlaceOfRank(const MatchCandidate& candidate) const {
    const std::vector<uint64_t>& places = places_.at(candidate.recordingId);
    if (candidate.array >= places.size()) return std::nullopt;
    return places[candidate.array];
  }

 private:
  std::unordered_map<int64_t, std::vector<uint64_t>> places_;
};

// Which scored candidates are refined: the best coarse score of each
// recording (a recording's arrays, its views and phases, are one recording,
// so that the copies of one cannot take every place), the `count` best of
// those. Candidates cut short are none of them.
std::vector<size_t> RefinedChoice(const std::vector<ScoredCandidate>& scored, size_t count) {
  std::vector<size_t> order;
  for (size_t i = 0; i < scored.size(); ++i) {
    if (scored[i].coarse >= -1.0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const MatchCandidate& x = scored[a].candidate;
    const MatchCandidate& y = scored[b].candidate;
    if (scored[a].coarse != scored[b].coarse) return scored[a].coarse > scored[b].coarse;
    return std::tie(x.recordingId, x.array, x.offset) < std::tie(y.recordingId, y.array, y.offset);
  });
  std::vector<size_t> chosen;
  for (const size_t i : order) {
    if (chosen.size() == count) break;
    if (std::none_of(chosen.begin(), chosen.end(), [&](size_t kept) {
          return scored[kept].candidate.recordingId == scored[i].candidate.recordingId;
        }))
      chosen.push_back(i);
  }
  return chosen;
}

}  // namespace

Matcher::Matcher(MatcherSettings settings, const std::string& indexDirectory, LogLine log)
    : settings_(settings), segments_(SetSettings(settings), indexDirectory, std::move(log)) {}

void Matcher::Add(const RecordingFingerprints& recording) {
  const IndexedArrays indexed(recording, settings_);
  for (const FrameView& view : indexed.arrays) segments_.Add(Identity(recording), view);
}

void Matcher::AddBulk(const Producer& produce) {
  segments_.AddBulk([&](const auto& add) {
    return produce([&](const RecordingFingerprints& recording) {
      const IndexedArrays indexed(recording, settings_);
      for (const FrameView& view : indexed.arrays) add(Identity(recording), view);
    });
  });
}

void Matcher::AddBulkFrom(const Matcher& other, const std::function<bool(int64_t)>& keep) {
  segments_.AddBulk([&](const auto& add) {
    const SegmentSet::Reader reader = other.segments_.Read();
    for (const IndexSegment* segment : reader.Segments()) {
      for (size_t i = 0; i < segment->RecordingCount(); ++i) {
        if (keep(segment->Recording(i).songId)) add(segment->Recording(i), segment->Rows(i));
      }
    }
    return other.OpenedThrough();
  });
}

size_t Matcher::Arrays() const {
  size_t count = 0;
  const SegmentSet::Reader reader = segments_.Read();
  for (const IndexSegment* segment : reader.Segments()) count += segment->RecordingCount();
  return count;
}

size_t Matcher::Recordings() const { return Served().recordings; }

Matcher::ServedCounts Matcher::Served() const {
  std::unordered_set<int64_t> recordings;
  std::unordered_set<int64_t> songs;
  const SegmentSet::Reader reader = segments_.Read();
  for (const IndexSegment* segment : reader.Segments()) {
    for (size_t i = 0; i < segment->RecordingCount(); ++i) {
      const SegmentRecording& recording = segment->Recording(i);
      recordings.insert(recording.recordingId);
      songs.insert(recording.songId);
    }
  }
  return ServedCounts{songs.size(), recordings.size()};
}

// One query's posting lists, shortest first, and the votes cast from them
// so far: voted in stages, each going on from where the last one stopped.
// The buffers are the thread's own: one search per thread at a time.
struct Matcher::Search {
  // The lookups and their votes live in the thread's buffers, kept for its
  // next query within kKeptScratchBytes each (the vote table: 2^19 slots,
  // what a first stage's 200,000 votes reserve); what a larger query grew
  // is freed when the search ends, and a query that needs more grows its
  // buffers again as it goes.
  Search() {
    thread_local VoteCounter threadCounter;
    thread_local std::vector<Probe> threadLooked;
    counter = &threadCounter;
    looked = &threadLooked;
    counter->Clear();
  }
  ~Search() {
    counter->ClearKeeping(kKeptScratchBytes / sizeof(uint64_t) / 2);
    BoundScratch(*looked);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  const std::vector<const IndexSegment*>* segments = nullptr;
  std::vector<Probe>* looked = nullptr;
  VoteCounter* counter = nullptr;
  // With a filter, only the rows of the admitted recordings vote.
  std::vector<std::vector<std::pair<uint64_t, uint64_t>>> admitted;
  bool filtered = false;
  size_t next = 0;   // the first list not voted
  size_t spent = 0;  // postings voted
  // Whether the budget left out most of the lists of the query's own keys:
  // then the passage is quiet or steady, its keys common, and its evidence
  // may lie in those lists. Otherwise what is left are the variants of its
  // keys with weak bits flipped, long lists that seldom hold the truth: the
  // evidence is used up.
  bool LeftOutItsKeys() const {
    size_t exact = 0, leftOut = 0;
    for (size_t i = 0; i < looked->size(); ++i) {
      if (!(*looked)[i].exact) continue;
      ++exact;
      leftOut += i >= next ? 1 : 0;
    }
    return 2 * leftOut > exact;
  }
  // Whether the own keys left out repeat: the frames of each shift whose
  // lists were left out meet at least kSteadyRepeats of them per distinct
  // key, as a held chord or a loop does. In a large catalogue every list is
  // long, and an excerpt of music that was never indexed leaves out its own
  // keys too; but music changes from frame to frame, and its lists left out
  // are as many as its frames (1.0 to 1.6 of them per key measured, against
  // over 100 for a quiet loop).
  bool ItsKeysLeftOutRepeat() const {
    thread_local std::vector<std::tuple<uint16_t, uint8_t, const uint32_t*>> lists;
    lists.clear();
    for (size_t i = next; i < looked->size(); ++i) {
      const Probe& probe = (*looked)[i];
      if (probe.exact) lists.emplace_back(probe.segment, probe.quarter, probe.postings.first);
    }
    std::sort(lists.begin(), lists.end());
    const auto distinct =
        static_cast<size_t>(std::unique(lists.begin(), lists.end()) - lists.begin());
    const bool repeat =
        distinct != 0 && static_cast<double>(lists.size()) >= kSteadyRepeats * distinct;
    BoundScratch(lists);
    return repeat;
  }
};

void Matcher::Lookup(const std::vector<const IndexSegment*>& segments, const FrameView& query,
                     const VoteFilter& filter, Search& search) const {
  thread_local std::vector<uint64_t> probes;
  std::vector<Probe>& looked = *search.looked;
  looked.clear();
  search.segments = &segments;
  search.admitted.assign(segments.size(), {});
  search.filtered = filter.songId.has_value();
  if (search.filtered) {
    for (size_t s = 0; s < segments.size(); ++s) {
      for (size_t r = 0; r < segments[s]->RecordingCount(); ++r) {
        const SegmentRecording& recording = segments[s]->Recording(r);
        if (filter.Admits(recording))
          search.admitted[s].emplace_back(recording.firstRow,
                                          recording.firstRow + recording.frames);
      }
    }
  }
  // The query at each quarter-frame shift: the recording was indexed at
  // fewer phases, and one of the shifts lies within an eighth of a frame of
  // one of them.
  const int shifts = settings_.queryPhases > 0
                         ? settings_.queryPhases
                         : kPhases / std::clamp(settings_.indexPhases, 1, kPhases);
  std::vector<size_t> limits;
  for (const IndexSegment* segment : segments)
    limits.push_back(PostingListLimit(segment->TotalRows(), settings_.maxBucket));
  // Every probe of every shift first, then each segment looked up for all
  // of them at once, so that the lookups' memory reads overlap.
  thread_local std::vector<uint64_t> probeKeys;
  thread_local std::vector<uint32_t> probeFrames;
  thread_local std::vector<uint8_t> probeQuarters;
  thread_local std::vector<PostingRange> found;
  probeKeys.clear();
  probeFrames.clear();
  probeQuarters.clear();
  for (int quarter = 0; quarter < shifts; ++quarter) {
    const std::vector<uint8_t> shifted =
        quarter == 0 ? std::vector<uint8_t>() : ShiftedRows(query, quarter);
    const FrameView variant = quarter == 0 ? query : FrameView(shifted);
    const IndexKeys keyed(variant, settings_.keySteps);
    for (size_t t = 0; t < keyed.Count(); ++t) {
      keyed.Probes(t, settings_.flipBits, probes);
      probeKeys.insert(probeKeys.end(), probes.begin(), probes.end());
      probeFrames.insert(probeFrames.end(), probes.size(), static_cast<uint32_t>(t));
      probeQuarters.insert(probeQuarters.end(), probes.size(), static_cast<uint8_t>(quarter));
    }
  }
  // Each distinct key is looked up once per segment: neighbouring frames
  // often share one, and a frame's variants with weak bits flipped meet
  // those of its neighbours.
  thread_local DistinctKeys distinct;
  distinct.Of(probeKeys);
  found.resize(distinct.keys.size());
  for (size_t s = 0; s < segments.size(); ++s) {
    segments[s]->FindAll(distinct.keys.data(), distinct.keys.size(), found.data());
    for (size_t i = 0; i < probeKeys.size(); ++i) {
      const PostingRange& postings = found[distinct.of[i]];
      if (postings.Size() != 0 && postings.Size() <= limits[s])
        looked.push_back({probeFrames[i], static_cast<uint16_t>(s), probeQuarters[i],
                          i == 0 || probeFrames[i - 1] != probeFrames[i] ||
                              probeQuarters[i - 1] != probeQuarters[i],
                          postings});
    }
  }
  // The shortest posting lists are the most telling; past the budget the
  // longest are left out, so that a query's cost stays bounded as the
  // catalogue grows. Lengths are bounded by the lists' limit: a counting
  // sort, stable (frame order within a length), two passes over the probes
  // where a comparison sort took 0.5 ms at 10,000 recordings.
  thread_local std::vector<uint32_t> ofLength;
  thread_local std::vector<Probe> sorted;
  size_t longest = 0;
  for (const Probe& probe : looked) longest = std::max(longest, probe.postings.Size());
  ofLength.assign(longest + 2, 0);
  for (const Probe& probe : looked) ++ofLength[probe.postings.Size() + 1];
  for (size_t n = 1; n < ofLength.size(); ++n) ofLength[n] += ofLength[n - 1];
  sorted.resize(looked.size());
  for (const Probe& probe : looked) sorted[ofLength[probe.postings.Size()]++] = probe;
  looked.swap(sorted);
  BoundScratch(probeKeys);
  BoundScratch(probes);
  BoundScratch(probeFrames);
  BoundScratch(probeQuarters);
  BoundScratch(found);
  BoundScratch(ofLength);
  BoundScratch(sorted);
}

std::vector<MatchCandidate> Matcher::Vote(Search& search, const FrameView& query, size_t budget,
                                          bool exactOnly) const {
  thread_local std::vector<uint64_t> keys;
  keys.clear();
  const std::vector<Probe>& looked = *search.looked;
  // The lists lie anywhere in their segments: each one's start is loaded a
  // few lists ahead, while the lists before it are voted.
  constexpr size_t kListsAhead = 4;
  for (; search.next < looked.size(); ++search.next) {
    if (search.next + kListsAhead < looked.size())
      __builtin_prefetch(looked[search.next + kListsAhead].postings.first);
    const Probe& probe = looked[search.next];
    if (exactOnly && !probe.exact) continue;
    if (search.spent + probe.postings.Size() > budget) break;
    search.spent += probe.postings.Size();
    // The key of row r on this probe's diagonals is that of row 0 plus r
    // (the diagonal field does not overflow into the segment's).
    const uint64_t rowZero = VoteKey(probe.segment, -static_cast<int64_t>(probe.frame));
    const uint32_t rowMask = probe.postings.RowMask();
    const uint32_t* const first = probe.postings.first;
    const size_t size = probe.postings.Size();
    if (!search.filtered) {
      const size_t at = keys.size();
      keys.resize(at + size);
      for (size_t k = 0; k < size; ++k) keys[at + k] = rowZero + (first[k] & rowMask);
      continue;
    }
    const auto& admitted = search.admitted[probe.segment];
    for (size_t k = 0; k < size; ++k) {
      const uint32_t row = first[k] & rowMask;
      if (std::any_of(admitted.begin(), admitted.end(),
                      [&](const auto& r) { return row >= r.first && row < r.second; }))
        keys.push_back(rowZero + row);
    }
  }
  VoteCounter& counter = *search.counter;
  counter.VoteAll(keys);
  BoundScratch(keys);
  const std::vector<const IndexSegment*>& segments = *search.segments;

  const std::vector<VoteCounter::Tally> top = counter.Top(kPeaksExamined);
  const auto middle = static_cast<int64_t>(query.Frames() / 2);
  std::vector<MatchCandidate> peaks;
  for (const VoteCounter::Tally& tally : top) {
    const auto segment = static_cast<uint32_t>(tally.key >> kSegmentShift);
    const int64_t diagonal =
        static_cast<int64_t>(tally.key & ((uint64_t{1} << kSegmentShift) - 1)) - kDiagonalBias;
    uint32_t votes = 0;
    for (int d = -kSmoothingFrames; d <= kSmoothingFrames; ++d) {
      votes += counter.Count(VoteKey(segment, diagonal + d));
    }
    if (votes < settings_.minVotes) continue;
    // The recording that holds the query's middle frame at this diagonal.
    const IndexSegment& holder = *segments[segment];
    const int64_t row =
        std::clamp<int64_t>(diagonal + middle, 0, static_cast<int64_t>(holder.TotalRows()) - 1);
    const size_t index = holder.RecordingOfRow(static_cast<uint64_t>(row));
    const SegmentRecording& recording = holder.Recording(index);
    MatchCandidate peak;
    peak.recordingId = recording.recordingId;
    peak.songId = recording.songId;
    peak.ordinal = recording.ordinal;
    peak.array = PlaceOf(segment, index);
    peak.offset = static_cast<int32_t>(diagonal - static_cast<int64_t>(recording.firstRow));
    peak.peakVotes = tally.count;
    peak.votes = votes;
    peaks.push_back(peak);
  }
  return peaks;
}

std::vector<MatchCandidate> Matcher::Chosen(std::vector<MatchCandidate> peaks) const {
  // The raw peaks examined, most first (several indexes' lists merged: the
  // same cut as one index's vote counter makes).
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const MatchCandidate& a, const MatchCandidate& b) {
                     if (a.peakVotes != b.peakVotes) return a.peakVotes > b.peakVotes;
                     return std::tie(a.recordingId, a.array, a.offset) <
                            std::tie(b.recordingId, b.array, b.offset);
                   });
  if (peaks.size() > kPeaksExamined) peaks.resize(kPeaksExamined);
  std::sort(peaks.begin(), peaks.end(), [](const MatchCandidate& a, const MatchCandidate& b) {
    if (a.votes != b.votes) return a.votes > b.votes;
    return std::tie(a.recordingId, a.array, a.offset) < std::tie(b.recordingId, b.array, b.offset);
  });
  // Music repeats: the true place may be a recording's second or third peak.
  // Peaks closer than the smoothing window are the same place.
  std::vector<MatchCandidate> candidates;
  for (const MatchCandidate& peak : peaks) {
    if (candidates.size() >= settings_.candidates) break;
    size_t sameArray = 0;
    bool samePlace = false;
    for (const MatchCandidate& kept : candidates) {
      if (kept.recordingId != peak.recordingId || kept.array != peak.array) continue;
      ++sameArray;
      samePlace = samePlace || std::abs(kept.offset - peak.offset) <= 2 * kSmoothingFrames;
    }
    if (!samePlace && sameArray < settings_.peaksPerRecording) candidates.push_back(peak);
  }
  return candidates;
}

std::vector<ScoredCandidate> Matcher::ScoredIn(const std::vector<const IndexSegment*>& segments,
                                               const QueryShape& shape,
                                               const std::vector<MatchCandidate>& candidates,
                                               const Wanted& wanted) const {
  // The least score answered; while the best stays under retryFrom, the
  // decision to vote on rests on scores down to it.
  const double least =
      wanted.secondStage ? std::min(wanted.least, settings_.retryFrom) : wanted.least;
  // The n-th largest of scores, or -2 when there are fewer.
  const auto nth = [](std::vector<double> scores, size_t n) {
    if (n == 0 || scores.size() < n) return -2.0;
    std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(n - 1),
                     scores.end(), std::greater<>());
    return scores[n - 1];
  };
  // The votes place the query's middle frame at reference frame middle +
  // offset, at an unknown phase: start the search from that frame's centre.
  const auto middle = static_cast<int64_t>(shape.Frames() / 2);
  std::vector<ScoredCandidate> scored;
  std::vector<std::optional<ReferenceShape>> references;
  std::vector<Alignment> alignments;
  // The best coarse score of each recording so far.
  std::vector<int64_t> recordings;
  std::vector<double> bests;
  for (const MatchCandidate& candidate : candidates) {
    const IndexSegment* segment = segments[SegmentOf(candidate.array)];
    const int64_t middle4 = (middle + candidate.offset) * kPhases + kPhases / 2;
    ReferenceShape reference(segment->Rows(RecordingOf(candidate.array)), shape.Frames(), middle4);
    // A candidate counts only when it beats its recording's best (a
    // recording's arrays, its views and phases, are one recording) and,
    // unless its recording is already among the `refined` best, the
    // refined-th best recording's; and when refining could raise it above
    // the least answered, and above what the wanted-th best recording so
    // far will at least refine to.
    const auto own = std::find(recordings.begin(), recordings.end(), candidate.recordingId);
    const size_t ownIndex = static_cast<size_t>(own - recordings.begin());
    double beat =
        std::max(own == recordings.end() ? -2.0 : bests[ownIndex], nth(bests, settings_.refined));
    beat = std::max(beat, std::max(least, nth(bests, wanted.results) - settings_.refineDrop) -
                              settings_.refineGain);
    ScoredCandidate entry{candidate, -2.0, std::nullopt};
    const std::optional<ScoredAlignment> coarse = CoarseAlignment(shape, reference, middle4, beat);
    if (coarse) {
      entry.coarse = coarse->score;
      if (own == recordings.end()) {
        recordings.push_back(candidate.recordingId);
        bests.push_back(coarse->score);
      } else {
        bests[ownIndex] = coarse->score;
      }
      alignments.push_back(coarse->alignment);
      references.emplace_back(std::move(reference));
    } else {
      alignments.emplace_back();
      references.emplace_back(std::nullopt);
    }
    scored.push_back(std::move(entry));
  }
  // Refining costs three times a coarse search; the true alignment is among
  // the best coarse scores. Best first, each only when it can still change
  // the answer: reach the least answered and beat the wanted-th refined
  // score so far.
  std::vector<double> refinedScores;
  for (const size_t i : RefinedChoice(scored, settings_.refined)) {
    const double floor = std::max(least, nth(refinedScores, wanted.results));
    if (scored[i].coarse + settings_.refineGain <= floor) break;
    const std::optional<ScoredAlignment> refined =
        RefinedAlignment(shape, *references[i], alignments[i], floor);
    if (!refined) continue;
    const SegmentRecording& recording = segments[SegmentOf(scored[i].candidate.array)]->Recording(
        RecordingOf(scored[i].candidate.array));
    MatchResult match;
    match.recordingId = recording.recordingId;
    match.songId = recording.songId;
    match.ordinal = recording.ordinal;
    match.score = refined->score;
    match.confidence =
        static_cast<int32_t>(std::lround(std::clamp(refined->score, 0.0, 1.0) * 100.0));
    match.positionMs =
        static_cast<int32_t>(std::max<int64_t>(0, refined->alignment.start4) * kFrameMs / kPhases);
    match.speed = refined->alignment.speed;
    scored[i].refined = match;
    refinedScores.push_back(refined->score);
  }
  return scored;
}

std::vector<MatchResult> Matcher::Matches(const std::vector<ScoredCandidate>& scored) const {
  std::vector<MatchResult> matches;
  for (const size_t i : RefinedChoice(scored, settings_.refined)) {
    if (scored[i].refined) matches.push_back(*scored[i].refined);
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const MatchResult& a, const MatchResult& b) { return a.score > b.score; });
  return matches;
}

std::vector<MatchResult> Matcher::Accepted(const std::vector<MatchResult>& matches,
                                           size_t maxResults) const {
  std::vector<MatchResult> accepted;
  for (const MatchResult& match : matches) {
    if (accepted.size() == maxResults) break;
    if (Accepts(match) &&
        std::none_of(accepted.begin(), accepted.end(), [&](const MatchResult& kept) {
          return kept.recordingId == match.recordingId;
        })) {
      accepted.push_back(match);
    }
  }
  return accepted;
}

bool Matcher::WantsSecondStage(const CandidatePeaks& first, double best) const {
  // A quiet or steady passage has only long posting lists, and the first
  // budget ends before its evidence: a query that found nothing, and whose
  // own keys' lists were mostly left out, goes on voting from those lists,
  // up to retryVotes, when they repeat (the passage's evidence) or when the
  // first stage's best already stands out (a noisy excerpt whose true place
  // lacks votes). A clean steady passage meets its keys exactly, and its
  // frames repeat them; the variants with weak bits flipped are seven in
  // eight of the lists and hold what noise would have changed, which such a
  // passage does not need.
  return best < settings_.retryBelow && settings_.retryVotes > settings_.maxVotes &&
         first.leftOutItsKeys && (best >= settings_.retryFrom || first.itsKeysRepeat);
}

std::vector<MatchResult> Matcher::Verified(const FrameView& query, const VoteFilter& filter,
                                           Wanted wanted) const {
  const SegmentSet::Reader reader = segments_.Read();
  const QueryShape shape(query);
  Search search;
  Lookup(reader.Segments(), query, filter, search);
  wanted.secondStage = settings_.retryVotes > settings_.maxVotes && search.LeftOutItsKeys();
  const auto verify = [&](std::vector<MatchCandidate> peaks) {
    return Matches(ScoredIn(reader.Segments(), shape, Chosen(std::move(peaks)), wanted));
  };
  std::vector<MatchResult> matches = verify(Vote(search, query, settings_.maxVotes, false));
  // The lists already voted are not read again; whether the keys left out
  // repeat is only asked when the answer depends on it.
  const double best = matches.empty() ? -1.0 : matches.front().score;
  CandidatePeaks first;
  first.leftOutItsKeys = best < settings_.retryBelow && search.LeftOutItsKeys();
  first.itsKeysRepeat =
      first.leftOutItsKeys && best < settings_.retryFrom && search.ItsKeysLeftOutRepeat();
  if (WantsSecondStage(first, best))
    matches = verify(Vote(search, query, settings_.retryVotes, true));
  return matches;
}

CandidatePeaks Matcher::Candidates(const FrameView& query, bool secondStage) const {
  CandidatePeaks found;
  if (query.Frames() < kMinQueryFrames) return found;
  const SegmentSet::Reader reader = segments_.Read();
  Search search;
  Lookup(reader.Segments(), query, VoteFilter{}, search);
  found.peaks = Vote(search, query, settings_.maxVotes, false);
  found.leftOutItsKeys = search.LeftOutItsKeys();
  found.itsKeysRepeat = found.leftOutItsKeys && search.ItsKeysLeftOutRepeat();
  if (secondStage && found.leftOutItsKeys)
    found.peaks = Vote(search, query, settings_.retryVotes, true);
  const ArrayRanks ranks(reader.Segments(), found.peaks);
  for (MatchCandidate& peak : found.peaks) peak.array = ranks.RankOfPlace(peak);
  return found;
}

std::vector<ScoredCandidate> Matcher::Scored(const FrameView& query,
                                             const std::vector<MatchCandidate>& candidates,
                                             size_t maxResults, bool secondStage) const {
  if (query.Frames() < kMinQueryFrames) return {};
  const SegmentSet::Reader reader = segments_.Read();
  const ArrayRanks ranks(reader.Segments(), candidates);
  std::vector<MatchCandidate> placed;
  for (const MatchCandidate& candidate : candidates) {
    if (const std::optional<uint64_t> place = ranks.PlaceOfRank(candidate)) {
      placed.push_back(candidate);
      placed.back().array = *place;
    }
  }
  std::vector<ScoredCandidate> scored =
      ScoredIn(reader.Segments(), QueryShape(query), placed,
               Wanted{maxResults, settings_.acceptScore, secondStage});
  for (ScoredCandidate& entry : scored) entry.candidate.array = ranks.RankOfPlace(entry.candidate);
  return scored;
}

std::vector<MatchResult> Matcher::Identify(const FrameView& query, size_t maxResults) const {
  if (query.Frames() < kMinQueryFrames || maxResults == 0) return {};
  return Accepted(Verified(query, VoteFilter{}, Wanted{maxResults, settings_.acceptScore, false}),
                  maxResults);
}

std::optional<MatchResult> Matcher::Verify(const FrameView& query, int64_t songId,
                                           std::optional<int32_t> ordinal) const {
  if (query.Frames() < kMinQueryFrames) return std::nullopt;
  const std::vector<MatchResult> matches =
      Verified(query, VoteFilter{songId, ordinal}, Wanted{1, -2.0, false});
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

}  // namespace klyra::server
