// What the service asks of the catalogue's fingerprints: identification and
// verification of a query, whether held by this node's matcher alone or
// spread over the shards of a cluster. In: query rows; out: matches as the
// Matcher gives them (best first, accepted only for Identify).
// Implementations are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/match/matcher.h"

namespace klyra::server {

class CatalogueSearch {
 public:
  virtual ~CatalogueSearch() = default;
  virtual std::vector<MatchResult> Identify(const FrameView& query, size_t maxResults) const = 0;
  virtual std::optional<MatchResult> Verify(const FrameView& query, int64_t songId,
                                            std::optional<int32_t> ordinal) const = 0;
  virtual bool Accepts(const MatchResult& match) const = 0;
  // Whether this node's index takes an upload now (Matcher::TakesMore).
  virtual bool TakesUploads() const = 0;
};

// The whole catalogue in one matcher, which must outlive this.
class MatcherSearch final : public CatalogueSearch {
 public:
  explicit MatcherSearch(const Matcher& matcher) : matcher_(matcher) {}
  std::vector<MatchResult> Identify(const FrameView& query, size_t maxResults) const override {
    return matcher_.Identify(query, maxResults);
  }
  std::optional<MatchResult> Verify(const FrameView& query, int64_t songId,
                                    std::optional<int32_t> ordinal) const override {
    return matcher_.Verify(query, songId, ordinal);
  }
  bool Accepts(const MatchResult& match) const override { return matcher_.Accepts(match); }
  bool TakesUploads() const override { return matcher_.TakesMore(); }

 private:
  const Matcher& matcher_;
};

}  // namespace klyra::server
