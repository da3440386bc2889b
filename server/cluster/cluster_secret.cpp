/*
 * Takes the cluster's key from one source, a named file or, only when no path is given, the
 * environment, and holds both to the same length check before the object is made.
 */
#include "server/cluster/cluster_secret.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "server/cluster/cluster_error.h"

namespace klyra::server {

std::optional<ClusterSecret> ClusterSecret::Load(const std::string& path) {
  std::string text;
  if (!path.empty()) {
    std::ifstream file(path);
    if (!file || !std::getline(file, text)) {
      throw ClusterError(ClusterErrorCode::kBadSecret,
                         "cannot read the cluster secret file " + path);
    }
    // getline drops only the newline; with CRLF endings the carriage return would become part of
    // the key, and signatures would differ from those of a node that holds the secret without it.
    if (!text.empty() && text.back() == '\r') text.pop_back();
  } else if (const char* value = std::getenv(kEnvironmentVariable)) {
    text = value;
  } else {
    return std::nullopt;
  }
  if (text.size() < kMinLength) {
    throw ClusterError(
        ClusterErrorCode::kBadSecret,
        "the cluster secret " +
            (path.empty() ? std::string("in ") + kEnvironmentVariable : "of " + path) +
            " is shorter than " + std::to_string(kMinLength) + " bytes");
  }
  return ClusterSecret(std::move(text));
}

ClusterSecret::ClusterSecret(std::string text) : text_(std::move(text)) {}

}  // namespace klyra::server
