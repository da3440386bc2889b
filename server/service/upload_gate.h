// Who may write the catalogue through uploads, how often and how much. In:
// the client id and the frames of each upload; out: the uploader (its tag and
// whether the catalogue lists it) for an admitted upload, a ServiceFailure
// with its code for a refused one (naming the id by its ClientTag only).
// Rights come from the catalogue's client list (which holds ClientKeyHash of
// an id, or the id itself in older catalogues), falling back on the server's
// setting for ids it does not list. A listed key has its own rate and its own
// frames a day; ids the catalogue does not list share one rate and one
// frame budget between them as well, so that making up new ids buys nothing.
// Thread-safe; the store must outlive the gate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/catalogue/catalogue_store.h"
#include "server/service/listed_uploaders.h"
#include "server/service/rate_limiter.h"

namespace klyra::server {

struct UploadRules {
  // Client ids the catalogue does not list may upload.
  bool openUploads = false;
  // Uploads a client id may make per minute (0: no bound).
  unsigned uploadsPerMinute = 0;
  // Uploads all unlisted client ids together may make per minute (0: no bound).
  unsigned unlistedUploadsPerMinute = 0;
  // Fingerprint frames a listed key may store per day (0: no bound).
  uint64_t keyFramesPerDay = 0;
  // Fingerprint frames all unlisted client ids together may store per day
  // (0: no bound).
  uint64_t unlistedFramesPerDay = 0;
  // Answer places one uploader's songs may take in an identification; the
  // catalogue's imported songs take any number.
  size_t placesPerUploader = 1;
};

// The sender of an admitted upload.
struct Uploader {
  std::string tag;  // ClientTag of its id: the owner of what it stores
  bool listed;      // listed as an upload key: what it stores is the catalogue's own
};

class UploadGate {
 public:
  UploadGate(CatalogueStore& store, const UploadRules& rules);

  // Raises ServiceFailure kUploadNotPermitted, kUploadRateLimited or
  // kUploadQuotaExceeded. The admitted upload's tokens stay taken whatever
  // comes of it afterwards (a refused duplicate too), so probing costs the
  // same as storing.
  Uploader Admit(const std::string& clientId, size_t frames);

  // Imported songs and those of listed keys (see ListedUploaders).
  bool IsCatalogueSong(const CatalogueSong& song) { return listed_.IsCatalogueSong(song); }

 private:
  CatalogueStore& store_;
  const bool openUploads_;
  ListedUploaders listed_;
  RateLimiter rate_;            // per client id, uploads a minute
  RateLimiter unlistedRate_;    // all unlisted ids as one key, uploads a minute
  RateLimiter keyFrames_;       // per listed key, frames a day
  RateLimiter unlistedFrames_;  // all unlisted ids as one key, frames a day
};

}  // namespace klyra::server
