#include "switchable_store.h"

namespace klyra::test {

void SwitchableStore::Check(bool recordRead) const {
  const Mode mode = mode_.load();
  if (mode == Mode::kDown || (recordRead && mode == Mode::kRecordsFail)) {
    throw server::StoreError("connection to the catalogue lost (switched off by the test)");
  }
}

server::RecordingFingerprints SwitchableStore::AddRecording(const server::NewRecording& recording) {
  Check(false);
  return store_.AddRecording(recording);
}

std::optional<server::CatalogueSong> SwitchableStore::FindSong(int64_t songId) {
  Check(true);
  return store_.FindSong(songId);
}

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

int64_t SwitchableStore::ForEachRecordingAfter(
    int64_t after, size_t limit,
    const std::function<void(const server::RecordingFingerprints&)>& visit) {
  Check(false);
  return store_.ForEachRecordingAfter(after, limit, visit);
}

server::CatalogueStats SwitchableStore::Stats() {
  Check(false);
  return store_.Stats();
}

std::vector<server::SongListing> SwitchableStore::ListSongs() {
  Check(false);
  return store_.ListSongs();
}

}  // namespace klyra::test
