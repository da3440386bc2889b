// A request document of the service, read into plain values. In: the decoded
// value of the form field request (XML text); out: the method and the values
// the service uses. Unreadable documents raise ServiceFailure with the code
// and a text naming what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klyra::server {

enum class Method { kKlyra, kVerify, kUpload, kPing, kAlbums, kSongsOfAlbum };

// Tags of an upload; absent elements stay empty.
struct UploadTagValues {
  std::optional<std::string> title;        // TIT2
  std::optional<std::string> artist;       // TPE1
  std::optional<std::string> genre;        // TCON
  std::optional<std::string> album;        // TALB
  std::optional<std::string> releaseDate;  // TDOR
  std::optional<int32_t> trackNumber;      // TRCK
  std::optional<int32_t> mediaIndex;       // MEDIAINDEX
};

struct ServiceRequest {
  Method method = Method::kPing;
  std::string clientId;               // Q7CID; empty when absent
  std::string userIdentity;           // Q7UID
  std::optional<int32_t> durationMs;  // TLEN
  std::optional<int32_t> offsetMs;    // TOFFS
  int32_t maxResults = 10;            // MAXRESULTS
  std::string songId;                 // OTHERSONGIDWCS (Verify) or SONGIDWCS (Albums)
  std::string albumId;                // ALBUMIDWCS
  UploadTagValues tags;
  std::optional<std::vector<uint8_t>> fingerprint;  // ASEBUFFER decoded
};

// Reads document. Raises ServiceFailure: kBadRequest for text that is not a
// QELVOSDK document or holds an unreadable number, kUnknownMethod for a
// METHOD the service does not offer, kBadFingerprint for an ASEBUFFER that is
// not base64. Which fields a method needs is checked by the service.
ServiceRequest ReadServiceRequest(const std::string& document);

}  // namespace klyra::server
