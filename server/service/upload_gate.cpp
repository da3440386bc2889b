#include "server/service/upload_gate.h"

#include "server/catalogue/client_key.h"
#include "server/request/service_codes.h"

namespace klyra::server {

UploadGate::UploadGate(CatalogueStore& store, const UploadRules& rules)
    : store_(store), openUploads_(rules.openUploads), rate_(rules.uploadsPerMinute) {}

void UploadGate::Admit(const std::string& clientId) {
  // `clients add` lists the hash of an id; ids listed as they are come from
  // catalogues written before. A listed hash is no id itself.
  std::optional<ClientRecord> client = store_.FindClient(ClientKeyHash(clientId));
  if (!client && clientId.rfind(kClientKeyHashPrefix, 0) != 0) client = store_.FindClient(clientId);
  const std::string tag = ClientTag(clientId);
  if (client ? !client->mayUpload : !openUploads_) {
    throw ServiceFailure(ServiceCode::kUploadNotPermitted,
                         "client id " + tag + " (hash) may not upload");
  }
  if (!rate_.Take(tag)) {
    throw ServiceFailure(ServiceCode::kUploadRateLimited,
                         "client id " + tag + " (hash) uploads too often: try again in a minute");
  }
}

}  // namespace klyra::server
