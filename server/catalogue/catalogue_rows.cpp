#include "server/catalogue/catalogue_rows.h"

namespace klyra::server {
namespace {

constexpr const char* kSongColumns =
    "s.id, s.title, s.artist, s.genre, s.isrc, s.duration_ms, s.uploader";
constexpr int kSongColumnCount = 7;

constexpr const char* kAlbumColumns =
    "a.id, a.title, a.artist, a.ean, a.street_date, a.country, a.album_type, a.uploader";
constexpr int kAlbumColumnCount = 8;

std::string Select(const char* columns, const std::string& rest) {
  return std::string("SELECT ") + columns + rest;
}

}  // namespace

std::string SongQuery(const ParameterMarks& marks) {
  return Select(kSongColumns, std::string(" FROM songs s WHERE s.id = ") + marks.first);
}

std::string AlbumsOfSongQuery(const ParameterMarks& marks) {
  return Select(kAlbumColumns, std::string(", t.media_index, t.track_number FROM albums a"
                                           " JOIN album_tracks t ON t.album_id = a.id"
                                           " WHERE t.song_id = ") +
                                   marks.first + " ORDER BY a.id");
}

std::string AlbumQuery(const ParameterMarks& marks) {
  return Select(kAlbumColumns, std::string(" FROM albums a WHERE a.id = ") + marks.first);
}

std::string TracksOfAlbumQuery(const ParameterMarks& marks) {
  return Select(kSongColumns, std::string(", t.track_number, t.media_index FROM songs s"
                                          " JOIN album_tracks t ON t.song_id = s.id"
                                          " WHERE t.album_id = ") +
                                  marks.first + " ORDER BY t.media_index, t.track_number, s.id");
}

std::string AlbumListingQuery() { return Select(kAlbumColumns, " FROM albums a ORDER BY a.id"); }

std::string SongListingQuery() {
  return Select(kSongColumns,
                ", (SELECT COUNT(*) FROM recordings r WHERE r.song_id = s.id),"
                " (SELECT a.title FROM albums a JOIN album_tracks t ON t.album_id = a.id"
                " WHERE t.song_id = s.id ORDER BY a.id LIMIT 1)"
                " FROM songs s ORDER BY s.id");
}

namespace {

// The recordings above the first mark that pass filter (an SQL condition on
// the recordings table, or empty), at most the second mark of them.
std::string RecordingsAfter(const ParameterMarks& marks, const std::string& filter) {
  return std::string(
             "SELECT r.id, r.song_id, r.ordinal, f.frames, r.source, r.uploader, r.content_hash"
             " FROM recordings r"
             " JOIN fingerprints f ON f.recording_id = r.id"
             " WHERE r.id IN (SELECT id FROM recordings WHERE id > ") +
         marks.first + filter + " ORDER BY id LIMIT " + marks.second + ") ORDER BY r.id, f.phase";
}

}  // namespace

std::string RecordingsAfterQuery(const ParameterMarks& marks) { return RecordingsAfter(marks, ""); }

std::string RecordingsOfShardsAfterQuery(const ParameterMarks& marks, const SongShards& shards) {
  // Song ids are positive, so the databases' modulo is SongShards::Holds's.
  std::string filter = " AND song_id % " + std::to_string(shards.count) + " IN (";
  for (size_t i = 0; i < shards.indexes.size(); ++i) {
    filter += (i == 0 ? "" : ", ") + std::to_string(shards.indexes[i]);
  }
  return RecordingsAfter(marks, filter + ")");
}

CatalogueSong ReadSong(const CatalogueRow& row) {
  CatalogueSong song;
  song.id = row.Int(0);
  song.title = row.Text(1);
  song.artist = row.Text(2);
  song.genre = row.Text(3);
  song.isrc = row.Text(4);
  song.durationMs = static_cast<int32_t>(row.Int(5));
  song.uploader = row.Text(6);
  return song;
}

AlbumRecord ReadAlbum(const CatalogueRow& row) {
  AlbumRecord album;
  album.id = row.Int(0);
  album.title = row.Text(1);
  album.artist = row.Text(2);
  album.ean = row.Text(3);
  album.streetDate = row.Text(4);
  album.country = row.Text(5);
  album.albumType = row.Text(6);
  album.uploader = row.Text(7);
  return album;
}

AlbumRecord ReadAlbumOfSong(const CatalogueRow& row) {
  AlbumRecord album = ReadAlbum(row);
  album.mediaIndex = static_cast<int32_t>(row.Int(kAlbumColumnCount));
  album.trackNumber = static_cast<int32_t>(row.Int(kAlbumColumnCount + 1));
  return album;
}

AlbumTrack ReadAlbumTrack(const CatalogueRow& row) {
  return AlbumTrack{ReadSong(row), static_cast<int32_t>(row.Int(kSongColumnCount)),
                    static_cast<int32_t>(row.Int(kSongColumnCount + 1))};
}

SongListing ReadSongListing(const CatalogueRow& row) {
  return SongListing{ReadSong(row), static_cast<int32_t>(row.Int(kSongColumnCount)),
                     row.Text(kSongColumnCount + 1)};
}

ClientRecord ReadClient(const CatalogueRow& row) {
  return ClientRecord{row.Text(0).value_or(""), row.Int(1) != 0};
}

void RecordingCollector::Add(const CatalogueRow& row) {
  RecordingFingerprints& fingerprints = current_.fingerprints;
  const int64_t recordingId = row.Int(0);
  if (recordingId != fingerprints.recordingId && !fingerprints.phases.empty()) {
    visit_(current_);
    fingerprints.phases.clear();
  }
  fingerprints.recordingId = recordingId;
  fingerprints.songId = row.Int(1);
  fingerprints.ordinal = static_cast<int32_t>(row.Int(2));
  fingerprints.phases.push_back(row.Bytes(3));
  current_.source = row.Text(4);
  current_.uploader = row.Text(5);
  current_.contentHash = row.Text(6);
}

int64_t RecordingCollector::Finish(int64_t after) {
  if (current_.fingerprints.phases.empty()) return after;
  visit_(current_);
  return current_.fingerprints.recordingId;
}

}  // namespace klyra::server
