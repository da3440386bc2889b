// When a new recording is taken for a copy of a stored one: the score of
// the best match of its first frames, for the service's upload check and
// the importer's alike. In: a match of those frames; out: whether it is a
// copy. Constants and a pure function, any thread.
#pragma once

#include <cstddef>

#include "server/match/matcher.h"

namespace klyra::server {

// The score from which a new recording is taken for a copy of a stored
// one. Accepted matches start at 0.5, where unlike passages can meet (two
// different 5 s synthesized tunes matched at 0.50); a copy of a recording
// scores near 1 (an excerpt under 40 dB of noise: 0.9 and up, a lossless
// re-encode 1). A copy noisy enough to score below this ranks below the
// song it copies too.
constexpr double kCopyScore = 0.8;

// The first frames of a new recording searched for a copy, at most
// maxFrames of them (the longest query), so that the check costs no more
// than a query: a copy matches from its start. (A copy padded in front
// passes; answers still put the stored song first.)
inline FrameView CopyProbe(const FrameView& frames, size_t maxFrames) {
  return frames.Slice(0, frames.Frames() < maxFrames ? frames.Frames() : maxFrames);
}

inline bool IsCopy(const MatchResult& match) { return match.score >= kCopyScore; }

}  // namespace klyra::server
