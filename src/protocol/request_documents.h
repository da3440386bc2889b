// The six request documents of the service, built as text byte for byte. In:
// zero-terminated texts (null: not given, written as empty), numbers and the
// fingerprint bytes, all read only during the call; out: the whole document,
// without terminator, ready for the HTTP exchange.
#pragma once

#include <cstdint>
#include <string>

namespace klyra {

constexpr int32_t kVerifyAction = 8193;  // action text "2001"
constexpr int32_t kUploadAction = 4097;  // action text "1001"

// The action number as "%x" of its 32-bit value: -1 gives "ffffffff".
std::string ActionText(int32_t action);

// size bytes at bytes; a null address or a size <= 0 is an empty fingerprint.
struct FingerprintBytes {
  const uint8_t* bytes;
  int32_t size;
};

// METHOD Klyra. TLEN and TOFFS are written only for values greater than 0.
std::string BuildKlyraRequest(const char* userIdentity, const char* clientId, int32_t action,
                              int32_t durationMs, int32_t offsetMs, FingerprintBytes fingerprint);

// METHOD Verify with action 8193 against the song songId.
std::string BuildVerifyRequest(const char* userIdentity, const char* clientId, int32_t durationMs,
                               int32_t offsetMs, const char* songId, FingerprintBytes fingerprint);

// Tag values of an upload; null texts and numbers of -1 are left out.
struct UploadTags {
  const char* title;
  const char* artist;
  const char* genre;
  const char* album;
  const char* releaseDate;
  int32_t trackNumber;
  int32_t mediaIndex;
};

// METHOD Upload with action 4097; TLEN is always written.
std::string BuildUploadRequest(const char* userIdentity, const char* clientId, int32_t durationMs,
                               const UploadTags& tags, FingerprintBytes fingerprint);

std::string BuildPingRequest(const char* clientId);
std::string BuildAlbumsRequest(const char* songId);
std::string BuildSongsOfAlbumRequest(const char* userIdentity, const char* clientId,
                                     const char* albumId);

}  // namespace klyra
