#include "server/service/listed_uploaders.h"

#include "server/catalogue/client_key.h"

namespace klyra::server {
namespace {

// How long a list read from the store is used before it is read again.
constexpr ListedUploaders::Clock::duration kListLifetime = std::chrono::seconds(1);

}  // namespace

bool ListedUploaders::IsCatalogueSong(const CatalogueSong& song) {
  if (!song.uploader) return true;
  return Current()->count(*song.uploader) != 0;
}

std::shared_ptr<const ListedUploaders::Tags> ListedUploaders::Current() {
  const Clock::time_point now = Clock::now();
  {
    MutexLock lock(mutex_);
    if (tags_ && now - readAt_ < kListLifetime) return tags_;
  }
  // Read outside the lock: a second reader at the same moment reads too,
  // and the last one read is kept; either is current.
  auto tags = std::make_shared<Tags>();
  const size_t hashDigits = std::string(kClientKeyHashPrefix).size();
  std::vector<ClientRecord> clients;
  try {
    clients = store_.ListClients();
  } catch (const StoreError&) {
    // The catalogue unreachable (a database restarting): identifications go
    // on with the list last read (none yet: every upload is an unlisted
    // one's), read again a second later.
    MutexLock lock(mutex_);
    if (!tags_) tags_ = std::move(tags);
    readAt_ = now;
    return tags_;
  }
  for (const ClientRecord& client : clients) {
    if (!client.mayUpload) continue;
    // A listed hash holds the tag as its first digits; an id listed as it
    // is (older catalogues) is hashed here.
    tags->insert(client.id.rfind(kClientKeyHashPrefix, 0) == 0
                     ? client.id.substr(hashDigits, kClientTagDigits)
                     : ClientTag(client.id));
  }
  MutexLock lock(mutex_);
  tags_ = std::move(tags);
  readAt_ = now;
  return tags_;
}

}  // namespace klyra::server
