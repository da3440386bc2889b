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

bool ClusterSecret::Matches(const std::string& offered) const {
  // volatile: the compiler may not end the loop at the first difference.
  volatile unsigned char difference = offered.size() == text_.size() ? 0 : 1;
  for (size_t i = 0; i < text_.size(); ++i) {
    const unsigned char mine = static_cast<unsigned char>(text_[i]);
    const unsigned char theirs = i < offered.size() ? static_cast<unsigned char>(offered[i])
                                                    : static_cast<unsigned char>(~mine);
    difference = difference | static_cast<unsigned char>(mine ^ theirs);
  }
  return difference == 0;
}

}  // namespace klyra::server
