// Finds where a query fingerprint occurs in the catalogue's recordings. In:
// recordings at kPhases frame phases (or one phase, the others then
// interpolated) and query rows of any rate; out: matches with a shape score,
// a confidence and the position in the recording. Candidates come from
// offset voting on hashed sub-fingerprints; each is verified on spectral
// shape over the whole query, allowing for a speed change of up to 2%.
// Thread-safe: any number of queries run beside one Add; an Add waits for
// the queries under way, not for those that start after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "server/match/fingerprint_frames.h"
#include "server/match/fingerprint_index.h"
#include "server/match/recording_fingerprints.h"
#include "server/match/shape_score.h"
#include "server/match/writer_preferring_mutex.h"

namespace klyra::server {

struct MatcherSettings {
  // Weakest hash bits flipped per query frame: 2^flipBits probes per frame.
  int flipBits = 3;
  // Buckets longer than this (hashes of silence or steady tones) are skipped
  // at query time: they cost time and carry little information.
  size_t maxBucket = 4096;
  // Index entries a query may vote from; the shortest buckets go first.
  size_t maxVotes = 500000;
  // Recording views verified coarsely per query, best voted first.
  size_t candidates = 12;
  // Of those, the best coarse scores refined on every frame.
  size_t refined = 3;
  // Vote peaks of one recording view (different places in it) among them.
  size_t peaksPerRecording = 3;
  // Smoothed votes a candidate needs before it is verified.
  uint32_t minVotes = 2;
  // Shape correlation from which a candidate is a match.
  double acceptScore = 0.5;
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

class Matcher {
 public:
  explicit Matcher(MatcherSettings settings = {});

  // Adds a recording; searchable when the call returns.
  void Add(const RecordingFingerprints& recording);

  // Accepted matches, best first, at most maxResults, one per recording.
  std::vector<MatchResult> Identify(const FrameView& query, size_t maxResults) const;

  // The best alignment of the query on the recordings of songId (only the
  // recording ordinal when given), whatever its score; nothing when no part
  // of the query votes for those recordings.
  std::optional<MatchResult> Verify(const FrameView& query, int64_t songId,
                                    std::optional<int32_t> ordinal) const;

  bool Accepts(const MatchResult& match) const { return match.score >= settings_.acceptScore; }
  // Views held (a stereo file counts twice).
  size_t Views() const;
  size_t IndexEntries() const;

 private:
  // One view of a recording (a stereo file has two), searched on its own.
  struct Recording {
    int64_t recordingId;
    int64_t songId;
    int32_t ordinal;
    std::vector<std::vector<uint8_t>> phases;  // kPhases of them
  };
  struct Candidate {
    uint32_t recording;
    int32_t offset;  // reference frame minus query frame
    uint32_t votes;
  };
  // Which recordings may collect votes: all, or those of one song.
  struct VoteFilter {
    std::optional<int64_t> songId;
    std::optional<int32_t> ordinal;
    bool Admits(const Recording& recording) const {
      return (!songId || recording.songId == *songId) &&
             (!ordinal || recording.ordinal == *ordinal);
    }
  };

  // The best-voted recordings, one candidate each, most votes first.
  std::vector<Candidate> Vote(const FrameView& query, const VoteFilter& filter) const;
  // The voted candidates aligned coarsely, the best of them refined; one
  // result per candidate refined, best first.
  std::vector<MatchResult> Verified(const FrameView& query, const VoteFilter& filter) const;

  MatcherSettings settings_;
  mutable WriterPreferringMutex mutex_;
  std::vector<Recording> recordings_;
  std::unique_ptr<FingerprintIndex> index_;
};

}  // namespace klyra::server
