// The secret that the nodes of one cluster share, the key that signs every
// request between them (request_signature.h); it never travels. In: a file
// (its first line) or the environment variable KLYRA_CLUSTER_SECRET, never
// the command line, where every user of the machine sees it; out: the key.
// Never logged. Immutable after construction: any thread.
#pragma once

#include <optional>
#include <string>

namespace klyra::server {

class ClusterSecret {
 public:
  // The variable read when no file is named.
  static constexpr const char* kEnvironmentVariable = "KLYRA_CLUSTER_SECRET";
  // Shorter secrets are refused: they could be guessed.
  static constexpr size_t kMinLength = 16;

  // From path when it is not empty, else from the environment; nothing when
  // neither holds one. Raises ClusterError for an unreadable file or a
  // secret shorter than kMinLength.
  static std::optional<ClusterSecret> Load(const std::string& path);

  explicit ClusterSecret(std::string text);

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace klyra::server
