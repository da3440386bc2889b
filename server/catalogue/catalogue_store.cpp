#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool IsPostgresLocation(const std::string& location) {
  return StartsWith(location, "postgresql://") || StartsWith(location, "postgres://");
}

std::unique_ptr<CatalogueStore> OpenCatalogueStore(const std::string& location, OpenMode mode) {
  if (IsPostgresLocation(location)) return OpenPostgresStore(location, 16, mode);
  return OpenSqliteStore(location, mode);
}

std::string ShownLocation(const std::string& location) {
  std::string shown = location;
  // scheme://user:password@host...: the password runs from the colon after
  // the user to the "@" that ends the user part.
  const size_t start = shown.find("://");
  const size_t at = start == std::string::npos ? start : shown.find('@', start + 3);
  const size_t colon = at == std::string::npos ? at : shown.find(':', start + 3);
  if (colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  // ...?password=...&...
  const size_t key = shown.find("password=");
  if (key != std::string::npos) {
    const size_t value = key + 9;
    shown.replace(value, shown.find('&', value) - value, "***");
  }
  return shown;
}

int64_t CatalogueStore::ForEachChangeAfter(int64_t after, size_t,
                                           const std::function<void(const CatalogueChange&)>&) {
  return after;
}

int64_t CatalogueStore::ForEachRecordingOfShardsAfter(
    int64_t after, size_t limit, const SongShards& shards,
    const std::function<void(const RecordingFingerprints&)>& visit) {
  // A store without a filter of its own reads every recording and skips.
  return ForEachRecordingAfter(after, limit, [&](const RecordingFingerprints& recording) {
    if (shards.Holds(recording.songId)) visit(recording);
  });
}

int64_t CatalogueStore::ForEachRecordingAfter(
    int64_t after, size_t limit, const std::function<void(const RecordingFingerprints&)>& visit) {
  return ForEachStoredRecordingAfter(
      after, limit, [&](const StoredRecording& recording) { visit(recording.fingerprints); });
}

}  // namespace klyra::server
