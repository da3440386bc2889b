// Who may write the catalogue through uploads, and how often. In: the
// client id of each upload; out: nothing for an admitted upload, a
// ServiceFailure with its code for a refused one (naming the id by its
// ClientTag only). Rights come from the catalogue's client list (which holds
// ClientKeyHash of an id, or the id itself in older catalogues), falling back on the server's
// setting for ids it does not list; each client id has its own rate. Thread-safe; the store must
// outlive the gate.
#pragma once

#include <cstddef>
#include <string>

#include "server/catalogue/catalogue_store.h"
#include "server/service/rate_limiter.h"

namespace klyra::server {

struct UploadRules {
  // Client ids the catalogue does not list may upload.
  bool openUploads = false;
  // Uploads a client id may make per minute (0: no bound).
  unsigned uploadsPerMinute = 0;
  // Answer places one uploader's songs may take in an identification; the
  // catalogue's imported songs take any number.
  size_t placesPerUploader = 1;
};

class UploadGate {
 public:
  UploadGate(CatalogueStore& store, const UploadRules& rules);

  // Raises ServiceFailure kUploadNotPermitted or kUploadRateLimited.
  void Admit(const std::string& clientId);

 private:
  CatalogueStore& store_;
  const bool openUploads_;
  RateLimiter rate_;
};

}  // namespace klyra::server
