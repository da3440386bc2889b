// A node's catalogue with every song and album record held in memory, in
// front of the shared store. In: the backing store (must outlive this);
// out: the CatalogueStore interface, whose reads of songs, albums and album
// tracks need no round trip, so identification and album queries go on while
// the database restarts. Writes and fingerprint reads go to the store.
// Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/mutex.h"
#include "server/catalogue/catalogue_store.h"

namespace klyra::server {

// Whether the backing store answered its last call, and if not, why.
struct StoreReachability {
  bool reachable = true;
  std::string error;
};

// Records come in with recordings: each recording that passes through
// ForEachRecordingAfter or ForEachRecordingOfShardsAfter (the follower's
// loading and polling: a sharded node's own songs) or AddRecording
// (this node's uploads) has its song's record and album placements read
// again, so a song joined to an album by another node's upload is seen here
// within one poll. Songs that a failed read left out are read again at the
// next call. A record asked for but not held is read from the store.
class ResidentCatalogue final : public CatalogueStore {
 public:
  explicit ResidentCatalogue(CatalogueStore& store);

  RecordingFingerprints AddRecording(const NewRecording& recording) override;
  bool HasContent(const std::string& contentHash) override;
  // Both change the records held here too; other nodes apply the change
  // when their follower reads it (ForEachChangeAfter).
  bool RemoveSong(int64_t songId) override;
  bool RetagSong(int64_t songId, const std::optional<std::string>& title,
                 const std::optional<std::string>& artist) override;
  void SetClient(const ClientRecord& client) override;
  bool RemoveClient(const std::string& clientId) override;
  std::optional<ClientRecord> FindClient(const std::string& clientId) override;
  std::vector<ClientRecord> ListClients() override;
  std::optional<CatalogueSong> FindSong(int64_t songId) override;
  int32_t RecordingCount(int64_t songId) override;
  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override;
  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override;
  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override;
  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const RecordingFingerprints&)>& visit) override;
  int64_t ForEachRecordingOfShardsAfter(
      int64_t after, size_t limit, const SongShards& shards,
      const std::function<void(const RecordingFingerprints&)>& visit) override;
  int64_t ForEachStoredRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const StoredRecording&)>& visit) override;
  // Applies each change to the records held before visit sees it: a
  // removed song is forgotten (and no longer read from the store), a
  // retagged one read again.
  int64_t ForEachChangeAfter(int64_t after, size_t limit,
                             const std::function<void(const CatalogueChange&)>& visit) override;
  int64_t LastChange() override;
  CatalogueStats Stats() override;
  std::vector<SongListing> ListSongs() override;
  std::vector<AlbumRecord> ListAlbums() override;
  void Restore(const std::function<void(CatalogueRestore&)>& fill) override;

  // Records held: songs and distinct recordings seen.
  size_t Songs() const;
  size_t Recordings() const;
  // Calls to the store that raised StoreError, since construction.
  uint64_t StoreErrors() const { return storeErrors_.load(std::memory_order_relaxed); }
  // The outcome of the last call to the store; when the last call is older
  // than a few seconds, asks the store first (one asker at a time).
  StoreReachability Reachability();

 private:
  struct Placement {
    int32_t trackNumber = -1;
    int32_t mediaIndex = -1;
  };

  // Runs call on the store, noting its outcome; rethrows its StoreError.
  template <typename Call>
  auto Ask(Call call) -> decltype(call());
  // Reads the song's record and album placements from the store and keeps
  // them. Raises StoreError.
  void Refresh(int64_t songId) EXCLUDES(mutex_);
  // Refresh for each song in songIds; songs that fail stay pending.
  void RefreshAll(std::set<int64_t> songIds) EXCLUDES(mutex_);
  // Drops the song's record and album places, and albums left empty.
  void Forget(int64_t songId) EXCLUDES(mutex_);
  // Runs read (a store's reading of recordings, given the visit to call)
  // noting each recording and refreshing its song's records; returns
  // read's result. Raises StoreError.
  int64_t NoteRecordings(
      const std::function<int64_t(const std::function<void(const RecordingFingerprints&)>&)>& read,
      const std::function<void(const RecordingFingerprints&)>& visit) EXCLUDES(mutex_);

  CatalogueStore& store_;
  mutable SharedMutex mutex_;
  std::unordered_map<int64_t, CatalogueSong> songs_ GUARDED_BY(mutex_);
  std::unordered_map<int64_t, AlbumRecord> albums_ GUARDED_BY(mutex_);  // placement fields -1
  std::unordered_map<int64_t, std::map<int64_t, Placement>> albumsOfSong_ GUARDED_BY(mutex_);
  std::unordered_map<int64_t, std::map<int64_t, Placement>> songsOfAlbum_ GUARDED_BY(mutex_);
  std::unordered_set<int64_t> recordings_ GUARDED_BY(mutex_);
  std::set<int64_t> pending_ GUARDED_BY(mutex_);
  // Songs removed since the start: ids are never given twice, so these
  // stay unknown without asking the store.
  std::unordered_set<int64_t> removed_ GUARDED_BY(mutex_);

  std::atomic<uint64_t> storeErrors_{0};
  std::atomic<int64_t> lastCallMs_{0};  // steady clock
  std::mutex probing_;                  // one Reachability probe at a time; guards no data
  mutable Mutex stateMutex_;
  StoreReachability reachability_ GUARDED_BY(stateMutex_);
};

}  // namespace klyra::server
