// A catalogue store for fault tests: forwards every call to a real store
// until it is switched to failing, then raises StoreError as a database that
// went away would. In: the real store (must outlive it); out: the
// CatalogueStore interface. Thread-safe when the real store is.
#pragma once

#include <atomic>

#include "server/catalogue/catalogue_store.h"

namespace klyra::test {

class SwitchableStore final : public server::CatalogueStore {
 public:
  enum class Mode {
    kUp,
    kRecordsFail,  // song and album reads fail, recordings and writes go on
    kDown,         // every call fails
  };

  explicit SwitchableStore(server::CatalogueStore& store) : store_(store) {}
  void Switch(Mode mode) { mode_ = mode; }

  server::RecordingFingerprints AddRecording(const server::NewRecording& recording) override;
  std::optional<server::CatalogueSong> FindSong(int64_t songId) override;
  int32_t RecordingCount(int64_t songId) override;
  std::vector<server::AlbumRecord> AlbumsOfSong(int64_t songId) override;
  std::optional<server::AlbumRecord> FindAlbum(int64_t albumId) override;
  std::vector<server::AlbumTrack> TracksOfAlbum(int64_t albumId) override;
  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const server::RecordingFingerprints&)>& visit) override;
  server::CatalogueStats Stats() override;
  std::vector<server::SongListing> ListSongs() override;

 private:
  // Raises StoreError when the mode fails a call of this kind.
  void Check(bool recordRead) const;

  server::CatalogueStore& store_;
  std::atomic<Mode> mode_{Mode::kUp};
};

}  // namespace klyra::test
