/*
 * Answers reads of songs, albums and album tracks from maps in memory and passes the remaining
 * calls to the backing store through Ask, which notes whether the store answered. Records come in
 * through Refresh, which queries the store with mutex_ free and then swaps one song's record and
 * placements in under the writer lock. RefreshAll runs it for the songs that recordings and
 * changes name, and keeps failures in pending_ for its next run. albumsOfSong_ and songsOfAlbum_
 * are two views of the same placements and must change under one hold of mutex_. The store's
 * outcome sits apart, under stateMutex_.
 */
#include "server/catalogue/resident_catalogue.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace klyra::server {
namespace {

// A store silent for longer than this is asked again before it is called
// reachable; the follower's polls (every 250 ms by default) keep it fresher.
constexpr int64_t kReachabilityAgeMs = 2000;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ResidentCatalogue::ResidentCatalogue(CatalogueStore& store) : store_(store) {}

// The result is held in a variable while the outcome is noted, so call must return a value, not
// void. Only StoreError counts as a failure of the store; another exception passes through with
// nothing noted.
template <typename Call>
auto ResidentCatalogue::Ask(Call call) -> decltype(call()) {
  try {
    auto result = call();
    lastCallMs_.store(SteadyMs(), std::memory_order_relaxed);
    MutexLock lock(stateMutex_);
    reachability_ = StoreReachability{};
    return result;
  } catch (const StoreError& error) {
    storeErrors_.fetch_add(1, std::memory_order_relaxed);
    lastCallMs_.store(SteadyMs(), std::memory_order_relaxed);
    MutexLock lock(stateMutex_);
    reachability_ = StoreReachability{false, error.what()};
    throw;
  }
}

void ResidentCatalogue::Refresh(int64_t songId) {
  const std::optional<CatalogueSong> song = Ask([&] { return store_.FindSong(songId); });
  if (!song) return;
  const std::vector<AlbumRecord> albums = Ask([&] { return store_.AlbumsOfSong(songId); });
  // Locked only once both answers are in: readers do not wait on a round trip, and a failed read
  // leaves the old records whole.
  WriterLock lock(mutex_);
  songs_[songId] = *song;
  std::map<int64_t, Placement>& placements = albumsOfSong_[songId];
  // The reverse map is cleaned from the old placements before they are cleared. Otherwise a song
  // moved from album 3 to album 5 would still be listed among the tracks of 3.
  for (const auto& [albumId, placement] : placements) songsOfAlbum_[albumId].erase(songId);
  placements.clear();
  for (AlbumRecord album : albums) {
    const Placement placement{album.trackNumber, album.mediaIndex};
    placements[album.id] = placement;
    songsOfAlbum_[album.id][songId] = placement;
    // One album record serves all its songs, so the fields that belong to a single song are
    // blanked here; AlbumsOfSong fills them again from the Placement.
    album.trackNumber = -1;
    album.mediaIndex = -1;
    albums_[album.id] = std::move(album);
  }
  pending_.erase(songId);
}

void ResidentCatalogue::RefreshAll(std::set<int64_t> songIds) {
  {
    ReaderLock lock(mutex_);
    // Copied under a reader lock that ends before the loop, since Refresh takes the writer lock
    // itself.
    songIds.insert(pending_.begin(), pending_.end());
  }
  for (const int64_t songId : songIds) {
    // Caught per song, so one failure does not stop the rest: with songs 4 and 9 and a failure on
    // 4, 9 is still read and 4 joins the next call's set.
    try {
      Refresh(songId);
    } catch (const StoreError&) {
      WriterLock lock(mutex_);
      pending_.insert(songId);
    }
  }
}

RecordingFingerprints ResidentCatalogue::AddRecording(const NewRecording& recording) {
  RecordingFingerprints stored = Ask([&] { return store_.AddRecording(recording); });
  {
    WriterLock lock(mutex_);
    // A set, because the follower may later read this same recording: it then still counts once in
    // Recordings.
    recordings_.insert(stored.recordingId);
  }
  // Stored and acknowledged whatever happens next: a failed read of the
  // records leaves the song pending.
  RefreshAll({stored.songId});
  return stored;
}

bool ResidentCatalogue::HasContent(const std::string& contentHash) {
  return Ask([&] { return store_.HasContent(contentHash); });
}

void ResidentCatalogue::Forget(int64_t songId) {
  WriterLock lock(mutex_);
  songs_.erase(songId);
  pending_.erase(songId);
  const auto placements = albumsOfSong_.find(songId);
  if (placements == albumsOfSong_.end()) return;
  for (const auto& [albumId, placement] : placements->second) {
    std::map<int64_t, Placement>& songs = songsOfAlbum_[albumId];
    songs.erase(songId);
    // An album stays while another held song is on it. With songs 7 and 8 on an album, forgetting
    // 7 keeps the record and forgetting 8 drops it.
    if (songs.empty()) {
      songsOfAlbum_.erase(albumId);
      albums_.erase(albumId);
    }
  }
  // Erased last, since the loop above walks the map this entry owns.
  albumsOfSong_.erase(placements);
}

bool ResidentCatalogue::RemoveSong(int64_t songId) {
  const bool removed = Ask([&] { return store_.RemoveSong(songId); });
  // Done even when the store had no such song, so a record held here does not outlive the store's.
  Forget(songId);
  if (removed) {
    WriterLock lock(mutex_);
    removed_.insert(songId);
  }
  return removed;
}

int64_t ResidentCatalogue::ForEachChangeAfter(
    int64_t after, size_t limit, const std::function<void(const CatalogueChange&)>& visit) {
  std::vector<CatalogueChange> changes;
  const int64_t last = Ask([&] {
    return store_.ForEachChangeAfter(
        after, limit, [&](const CatalogueChange& change) { changes.push_back(change); });
  });
  // Applied once the store's call is over: a store may hold its lock while
  // it visits, and Refresh asks it again.
  for (const CatalogueChange& change : changes) {
    if (change.kind == CatalogueChange::Kind::kRemoved) {
      Forget(change.songId);
      WriterLock lock(mutex_);
      removed_.insert(change.songId);
    } else {
      // RefreshAll rather than Refresh: a StoreError leaves the song pending instead of ending the
      // loop, and the remaining changes are still applied and visited.
      RefreshAll({change.songId});
    }
    visit(change);
  }
  return last;
}

int64_t ResidentCatalogue::LastChange() {
  return Ask([&] { return store_.LastChange(); });
}

bool ResidentCatalogue::RetagSong(int64_t songId, const std::optional<std::string>& title,
                                  const std::optional<std::string>& artist) {
  const bool retagged = Ask([&] { return store_.RetagSong(songId, title, artist); });
  if (retagged) RefreshAll({songId});
  return retagged;
}

void ResidentCatalogue::SetClient(const ClientRecord& client) {
  Ask([&] {
    store_.SetClient(client);
    // Ask needs a value to hand back; this one is ignored.
    return 0;
  });
}

bool ResidentCatalogue::RemoveClient(const std::string& clientId) {
  return Ask([&] { return store_.RemoveClient(clientId); });
}

std::optional<ClientRecord> ResidentCatalogue::FindClient(const std::string& clientId) {
  return Ask([&] { return store_.FindClient(clientId); });
}

std::vector<ClientRecord> ResidentCatalogue::ListClients() {
  return Ask([&] { return store_.ListClients(); });
}

std::optional<CatalogueSong> ResidentCatalogue::FindSong(int64_t songId) {
  {
    ReaderLock lock(mutex_);
    const auto found = songs_.find(songId);
    if (found != songs_.end()) return found->second;
    // Answered before the fallback below, so a lookup of a removed song costs no round trip and
    // works while the store is down.
    if (removed_.count(songId) != 0) return std::nullopt;
  }
  Refresh(songId);
  // Refresh returns nothing and has released its lock, so the song is looked up again; it is still
  // absent if the store does not know it.
  ReaderLock lock(mutex_);
  const auto found = songs_.find(songId);
  if (found == songs_.end()) return std::nullopt;
  return found->second;
}

int32_t ResidentCatalogue::RecordingCount(int64_t songId) {
  return Ask([&] { return store_.RecordingCount(songId); });
}

std::vector<AlbumRecord> ResidentCatalogue::AlbumsOfSong(int64_t songId) {
  // Called for its effect too: a song not held is loaded here together with its placements, which
  // the code below then reads.
  if (!FindSong(songId)) return {};
  ReaderLock lock(mutex_);
  std::vector<AlbumRecord> albums;
  const auto placements = albumsOfSong_.find(songId);
  if (placements == albumsOfSong_.end()) return albums;
  // In album id order, as the store gives them.
  for (const auto& [albumId, placement] : placements->second) {
    // at() relies on Refresh adding a placement and its album under one lock, and on Forget
    // dropping an album only with its last song.
    AlbumRecord album = albums_.at(albumId);
    album.trackNumber = placement.trackNumber;
    album.mediaIndex = placement.mediaIndex;
    albums.push_back(std::move(album));
  }
  return albums;
}

std::optional<AlbumRecord> ResidentCatalogue::FindAlbum(int64_t albumId) {
  {
    ReaderLock lock(mutex_);
    const auto found = albums_.find(albumId);
    if (found != albums_.end()) return found->second;
  }
  // Returned without being kept: albums enter the maps only along with a song that is on them.
  return Ask([&] { return store_.FindAlbum(albumId); });
}

std::vector<AlbumTrack> ResidentCatalogue::TracksOfAlbum(int64_t albumId) {
  {
    ReaderLock lock(mutex_);
    const auto songs = songsOfAlbum_.find(albumId);
    if (songs != songsOfAlbum_.end()) {
      std::vector<AlbumTrack> tracks;
      for (const auto& [songId, placement] : songs->second) {
        tracks.push_back(
            AlbumTrack{songs_.at(songId), placement.trackNumber, placement.mediaIndex});
      }
      // Medium, then track, then song id: the store's order.
      std::sort(tracks.begin(), tracks.end(), [](const AlbumTrack& a, const AlbumTrack& b) {
        // Compared left to right: medium 0 track 5 comes before medium 1 track 1, and the song id
        // settles equal places.
        return std::tie(a.mediaIndex, a.trackNumber, a.song.id) <
               std::tie(b.mediaIndex, b.trackNumber, b.song.id);
      });
      return tracks;
    }
  }
  return Ask([&] { return store_.TracksOfAlbum(albumId); });
}

int64_t ResidentCatalogue::ForEachRecordingAfter(
    int64_t after, size_t limit, const std::function<void(const RecordingFingerprints&)>& visit) {
  return NoteRecordings(
      [&](const auto& note) { return store_.ForEachRecordingAfter(after, limit, note); }, visit);
}

int64_t ResidentCatalogue::ForEachRecordingOfShardsAfter(
    int64_t after, size_t limit, const SongShards& shards,
    const std::function<void(const RecordingFingerprints&)>& visit) {
  return NoteRecordings(
      [&](const auto& note) {
        return store_.ForEachRecordingOfShardsAfter(after, limit, shards, note);
      },
      visit);
}

int64_t ResidentCatalogue::NoteRecordings(
    const std::function<int64_t(const std::function<void(const RecordingFingerprints&)>&)>& read,
    const std::function<void(const RecordingFingerprints&)>& visit) {
  // The records are read once the store's call is over: a store may hold
  // its lock while it visits.
  std::set<int64_t> songIds;
  const int64_t last = Ask([&] {
    return read([&](const RecordingFingerprints& recording) {
      songIds.insert(recording.songId);
      {
        // Released before visit runs, so visit may call back into methods that take mutex_. The
        // songs gather in a set, so two recordings of one song cause one refresh.
        WriterLock lock(mutex_);
        recordings_.insert(recording.recordingId);
      }
      visit(recording);
    });
  });
  RefreshAll(std::move(songIds));
  return last;
}

int64_t ResidentCatalogue::ForEachStoredRecordingAfter(
    int64_t after, size_t limit, const std::function<void(const StoredRecording&)>& visit) {
  return Ask([&] { return store_.ForEachStoredRecordingAfter(after, limit, visit); });
}

CatalogueStats ResidentCatalogue::Stats() {
  return Ask([&] { return store_.Stats(); });
}

std::vector<SongListing> ResidentCatalogue::ListSongs() {
  return Ask([&] { return store_.ListSongs(); });
}

std::vector<AlbumRecord> ResidentCatalogue::ListAlbums() {
  return Ask([&] { return store_.ListAlbums(); });
}

void ResidentCatalogue::Restore(const std::function<void(CatalogueRestore&)>& fill) {
  Ask([&] {
    store_.Restore(fill);
    return 0;
  });
}

size_t ResidentCatalogue::Songs() const {
  ReaderLock lock(mutex_);
  return songs_.size();
}

size_t ResidentCatalogue::Recordings() const {
  ReaderLock lock(mutex_);
  return recordings_.size();
}

StoreReachability ResidentCatalogue::Reachability() {
  if (SteadyMs() - lastCallMs_.load(std::memory_order_relaxed) > kReachabilityAgeMs) {
    // A caller that finds a probe running does not wait behind a slow store; it returns the
    // outcome noted last.
    std::unique_lock<std::mutex> probing(probing_, std::try_to_lock);
    // Asks for nothing past the last possible id: one cheap round trip.
    if (probing.owns_lock()) {
      try {
        Ask([&] {
          return store_.ForEachRecordingAfter(std::numeric_limits<int64_t>::max(), 1,
                                              [](const RecordingFingerprints&) {});
        });
      } catch (const StoreError&) {
        // Noted by Ask.
      }
    }
  }
  MutexLock lock(stateMutex_);
  return reachability_;
}

}  // namespace klyra::server
