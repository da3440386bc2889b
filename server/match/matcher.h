// Finds where a query fingerprint occurs in the catalogue's recordings. In:
// recordings (the rows of one channel mix at one frame phase: an upload's
// rows, or an import's mono mix) and query rows of any rate and phase; out:
// matches with a shape score, a confidence and the position in the
// recording. The index keeps one phase: the query is shifted by each quarter
// of a frame instead and every shift votes. Candidates come from offset
// voting on index keys; each is verified on spectral shape over the whole
// query, allowing for a speed change of up to 2%. The index lives in
// segments (segment_set.h), on disk when a directory is given.
// Thread-safe: any number of queries run beside one Add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/match/fingerprint_frames.h"
#include "server/match/recording_fingerprints.h"
#include "server/match/segment_set.h"
#include "server/match/shape_score.h"

namespace klyra::server {

struct MatcherSettings {
  // Frame steps per index key (kBitsPerStep bits each). 2 (22 bits) finds
  // more under noise; 3 (33 bits) keeps buckets short beyond 10,000 tracks
  // (bench/RESULTS.md). An index built with other steps is rebuilt.
  int keySteps = 2;
  // Weakest key bits flipped per query frame: 2^flipBits probes per frame.
  int flipBits = 3;
  // Quarter-frame shifts of the query that vote (1 to 4; 0: as many as
  // leave no quarter phase unmet, kPhases / indexPhases).
  int queryPhases = 0;
  // Keys with more postings in a segment than PostingListLimit(its rows,
  // maxBucket) (silence, steady tones) are skipped at query time: they cost
  // time and carry little information.
  size_t maxBucket = 4096;
  // Postings a query may vote from; the shortest lists go first.
  size_t maxVotes = 200000;
  // A query that finds no match within maxVotes, and left posting lists out
  // for it, votes on from the lists left out of its frames' unflipped keys,
  // up to this budget in all: a quiet or steady passage has only long
  // posting lists, and the first budget ends before its evidence (10,000
  // recordings: 7 of 20 clean excerpts of such a track found nothing at
  // 200,000, all but 2 at 1,000,000).
  size_t retryVotes = 1000000;
  // The best shape score under which a query votes on past maxVotes: the
  // accept score (a benchmark that reports every candidate keeps it apart).
  double retryBelow = 0.5;
  // ... and from which it does even though the keys it left out do not
  // repeat: a near miss, where an excerpt of music never indexed has its
  // best candidate below (95% of them, 0.05-0.28, at 10,010 recordings).
  // Below it only a steady passage votes on: at 100,010 recordings every
  // excerpt leaves most of its keys' lists out, and voting on from them cost
  // an unknown excerpt 40 ms.
  double retryFrom = 0.3;
  // Recordings verified coarsely per query, best voted first.
  size_t candidates = 12;
  // Of those, the best coarse scores refined on every frame.
  size_t refined = 3;
  // How far refining moves a coarse score at most, up and down: a
  // candidate whose coarse score lies further below what it must beat
  // (what the best coarse scores so far will at least refine to, and the
  // least score answered) is cut short and not refined. Measured over 10
  // tracks' queries with every candidate refined (9,673): up 0.104 at most
  // (0.067 from a coarse score of 0.2 up), down 0.125.
  double refineGain = 0.12;
  double refineDrop = 0.15;
  // Vote peaks of one recording (different places in it) among them.
  size_t peaksPerRecording = 3;
  // Smoothed votes a candidate needs before it is verified.
  uint32_t minVotes = 2;
  // Shape correlation from which a candidate is a match.
  double acceptScore = 0.5;
  // Which of the catalogue's recordings the index holds, as its owner names
  // them ("all", or a node's shards): an index directory built for other
  // recordings is rebuilt at open.
  std::string holds = "all";
  // Channel views of an imported recording indexed: 1 keeps the mono mix
  // (an upload's only view), 2 adds the first channel.
  int views = 2;
  // Frame phases of each view indexed, of the kPhases an import holds: 1, 2
  // or 4. Each costs as much as a view; a query is shifted by quarter frames
  // to meet the phases left out.
  int indexPhases = 2;
  // Keys indexed per array: the anchors of windows of anchorWindow keys
  // (KeyRecipe); 1 keeps every key. 3 halves the postings but lost 4-12
  // points on the noisy rows at 10 tracks (bench/RESULTS.md).
  int anchorWindow = 1;
  // Rows collected in memory before they are written as a segment.
  uint64_t freshRows = 500000;
  // Search the index directory as it is, writing nothing
  // (SegmentSetSettings::readOnly): for identify --db beside a node.
  bool readOnlyIndex = false;
  // Threads a bulk load builds segments on, and the rows of each piece
  // (SegmentSetSettings::builders, bulkPieceRows).
  size_t bulkBuilders = 1;
  uint64_t bulkPieceRows = uint64_t{1} << 23;
};

struct MatchResult {
  int64_t recordingId = 0;
  int64_t songId = 0;
  int32_t ordinal = 1;
  double score = 0.0;      // shape correlation, -1 to 1
  int32_t confidence = 0;  // the score as 0 to 100
  int32_t positionMs = 0;  // where the query starts in the recording
  double speed = 0.0;      // the query's speed relative to the recording, minus 1
};

// One place the first stage voted for: an indexed array of a recording (one
// of its views and phases) at an offset.
struct MatchCandidate {
  int64_t recordingId = 0;
  int64_t songId = 0;
  int32_t ordinal = 1;
  // Orders the arrays of one recording as the index holds them: inside a
  // node where it lies, between nodes (Candidates, Scored) its rank among
  // the recording's arrays, 0 first.
  uint64_t array = 0;
  int32_t offset = 0;      // reference frame minus query frame
  uint32_t peakVotes = 0;  // votes on the peak's own diagonal
  uint32_t votes = 0;      // smoothed over the neighbouring diagonals
};

// A verified candidate: its best coarse score (-2 when it was cut short as
// unable to change the answer), and its refined match when it was one of
// the best coarse scores of distinct recordings and could change the
// answer.
struct ScoredCandidate {
  MatchCandidate candidate;
  double coarse = -2.0;
  std::optional<MatchResult> refined;
};

// What the first stage of a query found: the vote peaks, most votes first,
// and whether its budget left out most of the lists of its own keys (and
// whether those repeat), which decides the second stage.
struct CandidatePeaks {
  std::vector<MatchCandidate> peaks;
  bool leftOutItsKeys = false;
  bool itsKeysRepeat = false;
};

class Matcher {
 public:
  using LogLine = SegmentSet::LogLine;
  // indexDirectory empty: the index lives in memory only. Raises
  // SegmentError when the directory cannot be opened or is in use.
  explicit Matcher(MatcherSettings settings = {}, const std::string& indexDirectory = "",
                   LogLine log = nullptr);

  // Adds a recording (its views, see MatcherSettings::views); searchable
  // when the call returns.
  void Add(const RecordingFingerprints& recording);
  // Adds every recording that produce yields straight into segment files,
  // searchable when the call returns; produce returns the catalogue id
  // through which every recording is then indexed. Raises SegmentError.
  using Producer = std::function<int64_t(const std::function<void(const RecordingFingerprints&)>&)>;
  void AddBulk(const Producer& produce);
  // Adds, straight into segment files, every indexed array of other's
  // segments whose song keep admits, as other indexed them; the index is
  // then through the catalogue id other's directory was at open. For a
  // shard split: a node of the new layout starts from them. Raises
  // SegmentError.
  void AddBulkFrom(const Matcher& other, const std::function<bool(int64_t songId)>& keep);
  // Every catalogue recording up to id has been added.
  void SetThrough(int64_t id) { segments_.SetThrough(id); }
  // Whether an upload fits the index's memory bound (SegmentSet::TakesMore).
  bool TakesMore() const { return segments_.TakesMore(); }
  // What the index directory held at open (see SegmentSet).
  int64_t OpenedThrough() const { return segments_.OpenedThrough(); }
  std::set<int64_t> OpenedAbove() const { return segments_.OpenedAbove(); }
  // Writes the fresh segment to a file now, and waits for the merges.
  void Flush() { segments_.Flush(); }
  // Forgets every recording (reindexing starts from here).
  void Clear() { segments_.Clear(); }
  // Recordings of segments dropped as damaged since the last call: add them
  // again from the catalogue (SegmentSet::TakeLost).
  std::set<int64_t> TakeLost() { return segments_.TakeLost(); }

  // Accepted matches, best first, at most maxResults, one per recording:
  // Matches(Scored(Chosen(Candidates))), with the second stage.
  std::vector<MatchResult> Identify(const FrameView& query, size_t maxResults) const;

  // The search in its steps, for a catalogue split over nodes: each node's
  // Candidates, merged by Chosen, Scored by the nodes that hold them, the
  // scores merged by Matches give what one node holding everything gives.
  // The first stage's vote peaks with minVotes or more, of the 64 of the
  // most raw votes (secondStage: voted on up to retryVotes from the lists
  // of the query's own keys, when its first budget left most of them out),
  // arrays ranked as between nodes.
  CandidatePeaks Candidates(const FrameView& query, bool secondStage) const;
  // Of the peaks of one index or of several disjoint ones (each with
  // minVotes or more), those verified, most votes first.
  std::vector<MatchCandidate> Chosen(std::vector<MatchCandidate> peaks) const;
  // Verifies candidates of this index (arrays ranked as Candidates gives
  // them; candidates of recordings it does not hold are left out): each its
  // coarse score, and its refined match where that can change an answer of
  // maxResults accepted matches (secondStage: or the decision to vote on).
  std::vector<ScoredCandidate> Scored(const FrameView& query,
                                      const std::vector<MatchCandidate>& candidates,
                                      size_t maxResults, bool secondStage) const;
  // The refined matches of the best coarse scores of distinct recordings,
  // best first (scored from one index or merged from several).
  std::vector<MatchResult> Matches(const std::vector<ScoredCandidate>& scored) const;
  // Accepted matches, best first, at most maxResults, one per recording.
  std::vector<MatchResult> Accepted(const std::vector<MatchResult>& matches,
                                    size_t maxResults) const;
  // Whether a query whose first stage gave these peaks and whose best
  // refined score is best would vote on (see Identify).
  bool WantsSecondStage(const CandidatePeaks& first, double best) const;

  // The best alignment of the query on the recordings of songId (only the
  // recording ordinal when given), whatever its score; nothing when no part
  // of the query votes for those recordings.
  std::optional<MatchResult> Verify(const FrameView& query, int64_t songId,
                                    std::optional<int32_t> ordinal) const;

  bool Accepts(const MatchResult& match) const { return match.score >= settings_.acceptScore; }
  // Fingerprint arrays indexed: per recording its views times its phases.
  size_t Arrays() const;
  // Recordings indexed (each counted once, whatever its arrays) and the
  // songs they belong to: what this node serves. Each goes over every
  // segment's table (some milliseconds for 100,000 recordings).
  size_t Recordings() const;
  struct ServedCounts {
    size_t songs = 0;
    size_t recordings = 0;
  };
  ServedCounts Served() const;
  size_t IndexEntries() const { return segments_.Entries(); }
  // Bytes of postings and stored rows, mapped or on the heap.
  size_t IndexBytes() const { return segments_.Bytes(); }
  size_t Segments() const { return segments_.SegmentCount(); }

 private:
  // Which recordings may collect votes: all, or those of one song.
  struct VoteFilter {
    std::optional<int64_t> songId;
    std::optional<int32_t> ordinal;
    bool Admits(const SegmentRecording& recording) const {
      return (!songId || recording.songId == *songId) &&
             (!ordinal || recording.ordinal == *ordinal);
    }
  };

  struct Search;
  // Looks up every probe of the query in every segment, for Vote.
  void Lookup(const std::vector<const IndexSegment*>& segments, const FrameView& query,
              const VoteFilter& filter, Search& search) const;
  // Votes on from where the search stopped until `budget` postings are
  // spent in all (exactOnly: from the lists of unflipped keys only); the
  // best-voted places so far, most votes first, arrays by where they lie.
  std::vector<MatchCandidate> Vote(Search& search, const FrameView& query, size_t budget,
                                   bool exactOnly) const;
  // What an answer takes of the matches: at most `results`, none under
  // `least`; secondStage: whether a best score under retryBelow may still
  // start the second stage.
  struct Wanted {
    size_t results;
    double least;
    bool secondStage;
  };
  // Scored on the segments where the candidates' arrays lie; a candidate
  // that cannot change the wanted answer is cut short, and the refined
  // alignments are searched only where they can.
  std::vector<ScoredCandidate> ScoredIn(const std::vector<const IndexSegment*>& segments,
                                        const QueryShape& shape,
                                        const std::vector<MatchCandidate>& candidates,
                                        const Wanted& wanted) const;
  // Voted, chosen, scored and matched, voting on past the first budget when
  // nothing scored retryBelow.
  std::vector<MatchResult> Verified(const FrameView& query, const VoteFilter& filter,
                                    Wanted wanted) const;

  MatcherSettings settings_;
  SegmentSet segments_;
};

}  // namespace klyra::server
