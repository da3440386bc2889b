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
  bool HasContent(const std::string& contentHash) override;
  bool RemoveSong(int64_t songId) override;
  bool RetagSong(int64_t songId, const std::optional<std::string>& title,
                 const std::optional<std::string>& artist) override;
  void SetClient(const server::ClientRecord& client) override;
  bool RemoveClient(const std::string& clientId) override;
  std::optional<server::ClientRecord> FindClient(const std::string& clientId) override;
  std::vector<server::ClientRecord> ListClients() override;
  std::optional<server::CatalogueSong> FindSong(int64_t songId) override;
  int32_t RecordingCount(int64_t songId) override;
  std::vector<server::AlbumRecord> AlbumsOfSong(int64_t songId) override;
  std::optional<server::AlbumRecord> FindAlbum(int64_t albumId) override;
  std::vector<server::AlbumTrack> TracksOfAlbum(int64_t albumId) override;
  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const server::RecordingFingerprints&)>& visit) override;
  int64_t ForEachStoredRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const server::StoredRecording&)>& visit) override;
  server::CatalogueStats Stats() override;
  std::vector<server::SongListing> ListSongs() override;
  std::vector<server::AlbumRecord> ListAlbums() override;
  void Restore(const std::function<void(server::CatalogueRestore&)>& fill) override;

 private:
  // Raises StoreError when the mode fails a call of this kind.
  void Check(bool recordRead) const;

  server::CatalogueStore& store_;
  std::atomic<Mode> mode_{Mode::kUp};
};

}  // namespace klyra::test
