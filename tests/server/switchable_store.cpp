/*
 * Each call first goes through Check, which throws or returns by the current mode, and is then
 * handed unchanged to the real store, whose result is passed back. The flag given to Check sorts
 * the calls: true for lookups of song and album records by id, false for the others, which fail
 * only in kDown. As the check comes first, a refused call never reaches the real store, so a
 * refused write changes nothing there.
 */
#include "switchable_store.h"

namespace klyra::test {

void SwitchableStore::Check(bool recordRead) const {
  // Read once so that both comparisons judge the same mode even if another thread calls Switch in
  // between.
  const Mode mode = mode_.load();
  if (mode == Mode::kDown || (recordRead && mode == Mode::kRecordsFail)) {
    throw server::StoreError("connection to the catalogue lost (switched off by the test)");
  }
}

server::RecordingFingerprints SwitchableStore::AddRecording(const server::NewRecording& recording) {
  Check(false);
  return store_.AddRecording(recording);
}

bool SwitchableStore::HasContent(const std::string& contentHash) {
  Check(false);
  return store_.HasContent(contentHash);
}

bool SwitchableStore::RemoveSong(int64_t songId) {
  Check(false);
  return store_.RemoveSong(songId);
}

bool SwitchableStore::RetagSong(int64_t songId, const std::optional<std::string>& title,
                                const std::optional<std::string>& artist) {
  Check(false);
  return store_.RetagSong(songId, title, artist);
}

void SwitchableStore::SetClient(const server::ClientRecord& client) {
  Check(false);
  store_.SetClient(client);
}

bool SwitchableStore::RemoveClient(const std::string& clientId) {
  Check(false);
  return store_.RemoveClient(clientId);
}

std::optional<server::ClientRecord> SwitchableStore::FindClient(const std::string& clientId) {
  Check(false);
  return store_.FindClient(clientId);
}

std::vector<server::ClientRecord> SwitchableStore::ListClients() {
  Check(false);
  return store_.ListClients();
}

std::optional<server::CatalogueSong> SwitchableStore::FindSong(int64_t songId) {
  Check(true);
  return store_.FindSong(songId);
}

// Counts as a recording read though it takes a song id, so it still answers in kRecordsFail.
int32_t SwitchableStore::RecordingCount(int64_t songId) {
  Check(false);
  return store_.RecordingCount(songId);
}

std::vector<server::AlbumRecord> SwitchableStore::AlbumsOfSong(int64_t songId) {
  Check(true);
  return store_.AlbumsOfSong(songId);
}

std::optional<server::AlbumRecord> SwitchableStore::FindAlbum(int64_t albumId) {
  Check(true);
  return store_.FindAlbum(albumId);
}

std::vector<server::AlbumTrack> SwitchableStore::TracksOfAlbum(int64_t albumId) {
  Check(true);
  return store_.TracksOfAlbum(albumId);
}

// The mode is checked once, before the walk. Switching to kDown from inside visit does not stop
// the walk under way; the next call on this object throws.
int64_t SwitchableStore::ForEachRecordingAfter(
    int64_t after, size_t limit,
    const std::function<void(const server::RecordingFingerprints&)>& visit) {
  Check(false);
  return store_.ForEachRecordingAfter(after, limit, visit);
}

int64_t SwitchableStore::ForEachStoredRecordingAfter(
    int64_t after, size_t limit, const std::function<void(const server::StoredRecording&)>& visit) {
  Check(false);
  return store_.ForEachStoredRecordingAfter(after, limit, visit);
}

server::CatalogueStats SwitchableStore::Stats() {
  Check(false);
  return store_.Stats();
}

std::vector<server::SongListing> SwitchableStore::ListSongs() {
  Check(false);
  return store_.ListSongs();
}

// Passes false, so in kRecordsFail the full listing still works while FindAlbum throws.
std::vector<server::AlbumRecord> SwitchableStore::ListAlbums() {
  Check(false);
  return store_.ListAlbums();
}

// In kDown the exception comes before fill is ever called.
void SwitchableStore::Restore(const std::function<void(server::CatalogueRestore&)>& fill) {
  Check(false);
  store_.Restore(fill);
}

}  // namespace klyra::test
