/*
 * Turns client ids into digest text and draws new ones from the kernel. Hashes and tags share one
 * SHA-256 path, so both forms of an id agree. A failing digest or random source raises StoreError
 * instead of yielding a weaker value.
 */
#include "server/catalogue/client_key.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High half first: byte 0xa7 gives "a", then "7".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string Sha256Hex(const std::string& text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    throw StoreError("SHA-256 is not available");
  }
  return Hex(digest.data(), size);
}

}  // namespace

std::string ClientKeyHash(const std::string& clientId) {
  return kClientKeyHashPrefix + Sha256Hex(clientId);
}

std::string ClientTag(const std::string& clientId) {
  // Without this test, requests with no id would share the tag of the empty text's digest, as if
  // one client had sent them.
  return clientId.empty() ? std::string() : Sha256Hex(clientId).substr(0, kClientTagDigits);
}

std::string GenerateClientKey() {
  std::array<unsigned char, 24> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    // A signal can interrupt the call before any byte arrives; a short read just advances filled.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw StoreError("no random bytes from the kernel");
    filled += static_cast<size_t>(got);
  }
  return Hex(bytes.data(), bytes.size());
}

}  // namespace klyra::server
