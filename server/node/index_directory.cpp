/*
 * Picks the index folder: the explicit option first, then the kind of catalogue, then the shards.
 */
#include "server/node/index_directory.h"

namespace klyra::server {

std::string IndexDirectory(const std::string& db, const std::string& option,
                           const ShardSet& shards) {
  if (!option.empty()) return option == "none" ? std::string() : option;
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return "";
  if (shards.Whole()) return db + ".index";
  // Shards 1 and 3 of 4 give "-1of4-3of4", keeping different sets in separate folders.
  std::string suffix;
  for (const uint32_t shard : shards.Served())
    suffix += "-" + std::to_string(shard) + "of" + std::to_string(shards.Count());
  return db + ".index" + suffix;
}

}  // namespace klyra::server
