// Which song owners are the catalogue's own: the tags of the upload keys the
// catalogue lists as may-upload (`clients add --upload`). In: a song's
// uploader tag; out: whether it is such a key's. The list is read from the
// store at most once a second (so a key added or removed while the server
// runs counts within a second) and shared by every thread; while the store
// cannot be read the last list read is used. Thread-safe; the store must
// outlive it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/mutex.h"
#include "server/catalogue/catalogue_store.h"

namespace klyra::server {

class ListedUploaders {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ListedUploaders(CatalogueStore& store) : store_(store) {}

  // Whether song belongs to the catalogue itself: imported (no uploader) or
  // uploaded by a listed upload key.
  bool IsCatalogueSong(const CatalogueSong& song) EXCLUDES(mutex_);

 private:
  using Tags = std::unordered_set<std::string>;
  // The tags as of at most a second ago.
  std::shared_ptr<const Tags> Current() EXCLUDES(mutex_);

  CatalogueStore& store_;
  Mutex mutex_;
  std::shared_ptr<const Tags> tags_ GUARDED_BY(mutex_);
  Clock::time_point readAt_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
