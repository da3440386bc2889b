/*
 * Decides whether an upload may go ahead. Admit looks the client up, settles its right to upload,
 * then takes from the limiters in turn: the id's own rate, the shared rate if the id is unlisted,
 * and last the frame quota. The first refusal throws, and tokens taken by earlier steps are not
 * given back.
 */
#include "server/service/upload_gate.h"

#include "server/catalogue/client_key.h"
#include "server/request/service_codes.h"

namespace klyra::server {
namespace {

// The quota refills evenly instead of at midnight: 2400 frames a day come back at 100 an hour.
constexpr auto kDay = std::chrono::hours(24);
// The one key of the buckets that all unlisted ids share; no tag is empty.
const std::string kUnlisted;

}  // namespace

UploadGate::UploadGate(CatalogueStore& store, const UploadRules& rules)
    : store_(store),
      openUploads_(rules.openUploads),
      listed_(store),
      rate_(rules.uploadsPerMinute),
      unlistedRate_(rules.unlistedUploadsPerMinute),
      keyFrames_(rules.keyFramesPerDay, kDay),
      unlistedFrames_(rules.unlistedFramesPerDay, kDay) {}

Uploader UploadGate::Admit(const std::string& clientId, size_t frames) {
  // `clients add` lists the hash of an id; ids listed as they are come from
  // catalogues written before. A listed hash is no id itself.
  std::optional<ClientRecord> client = store_.FindClient(ClientKeyHash(clientId));
  // Without the prefix test, a client that sends a stored hash as its id would be matched to that
  // record.
  if (!client && clientId.rfind(kClientKeyHashPrefix, 0) != 0) client = store_.FindClient(clientId);
  const Uploader uploader{ClientTag(clientId), client.has_value()};
  // A record's own mayUpload decides even when openUploads_ is set; the setting counts only for
  // ids without a record.
  if (client ? !client->mayUpload : !openUploads_) {
    throw ServiceFailure(ServiceCode::kUploadNotPermitted,
                         "client id " + uploader.tag + " (hash) may not upload");
  }
  if (!rate_.Take(uploader.tag)) {
    throw ServiceFailure(
        ServiceCode::kUploadRateLimited,
        "client id " + uploader.tag + " (hash) uploads too often: try again in a minute");
  }
  // Comes after the id's own rate, so an id already over that bound uses up nothing of the shared
  // one.
  if (!uploader.listed && !unlistedRate_.Take(kUnlisted)) {
    throw ServiceFailure(ServiceCode::kUploadRateLimited,
                         "uploads from client ids the catalogue does not list are at this "
                         "server's bound for the minute: try again in a minute, or ask for an "
                         "upload key");
  }
  RateLimiter& quota = uploader.listed ? keyFrames_ : unlistedFrames_;
  if (!quota.Take(uploader.listed ? uploader.tag : kUnlisted, frames)) {
    throw ServiceFailure(
        ServiceCode::kUploadQuotaExceeded,
        (uploader.listed
             ? "client id " + uploader.tag + " (hash) has stored its fingerprint frames of the day"
             : std::string("client ids the catalogue does not list have stored their fingerprint "
                           "frames of the day")) +
            ": " + std::to_string(frames) + " more frames do not fit; try again later");
  }
  return uploader;
}

}  // namespace klyra::server
