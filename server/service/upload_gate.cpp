#include "server/service/upload_gate.h"

#include "server/request/service_codes.h"

namespace klyra::server {

UploadGate::UploadGate(CatalogueStore& store, const UploadRules& rules)
    : store_(store), openUploads_(rules.openUploads), rate_(rules.uploadsPerMinute) {}

void UploadGate::Admit(const std::string& clientId) {
  const std::optional<ClientRecord> client = store_.FindClient(clientId);
  if (client ? !client->mayUpload : !openUploads_) {
    throw ServiceFailure(ServiceCode::kUploadNotPermitted,
                         "client id " + clientId.substr(0, 64) + " may not upload");
  }
  if (!rate_.Take(clientId)) {
    throw ServiceFailure(
        ServiceCode::kUploadRateLimited,
        "client id " + clientId.substr(0, 64) + " uploads too often: try again in a minute");
  }
}

}  // namespace klyra::server
