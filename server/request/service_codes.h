// CODE values of the service's answers and the exception that carries one out
// of request handling. In: nothing; out: the numbers clients see in CODE, with
// a TEXT for a person. 0 is success; every failure has its own number.
#pragma once

#include <stdexcept>
#include <string>

namespace klyra::server {

enum class ServiceCode : int {
  kOk = 0,
  kInternalError = 1,    // the server failed (storage, out of memory)
  kBadRequest = 2,       // not a request document, or a field unreadable or missing
  kUnknownMethod = 3,    // METHOD names no operation of the service
  kUnknownSong = 4,      // a song id that names no song of the catalogue
  kUnknownAlbum = 5,     // an album id that names no album
  kMissingClientId = 6,  // Q7CID absent or empty where the method needs it
  kBadFingerprint = 7,   // ASEBUFFER missing, not base64, or not whole frames
  // 10 to 19: requests beyond the server's bounds.
  kFingerprintTooLong = 10,  // a fingerprint longer than the server takes for the method
  kServerBusy = 11,          // requests in flight hold the server's memory budget; ask again
  kTextTooLong = 12,         // an upload's tag text beyond kMaxRecordTextBytes
  kIndexFull = 13,           // the index cannot be written and holds all it may in memory
  // 20 to 29: uploads refused to a client id.
  kUploadNotPermitted = 20,   // the client id may not upload to this catalogue
  kUploadRateLimited = 21,    // the client id, or all unlisted ids together, used up their uploads
  kUploadQuotaExceeded = 22,  // the uploader's fingerprint frames of the day are used up
  kUploadDuplicate = 23,      // the upload is a recording of a song another owner holds
};

class ServiceFailure : public std::runtime_error {
 public:
  ServiceFailure(ServiceCode code, const std::string& text)
      : std::runtime_error(text), code_(code) {}
  ServiceCode Code() const { return code_; }

 private:
  ServiceCode code_;
};

}  // namespace klyra::server
