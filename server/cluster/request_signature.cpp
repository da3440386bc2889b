/*
 * Signs requests between nodes and checks the signatures offered. Sign and Check both go through
 * Mac, so sender and receiver build the same text from the same five parts. Check goes from shape
 * to signature to time to nonce, and only a request that passes the first three enters the set of
 * nonces seen, which Forget prunes under the same lock.
 */
#include "server/cluster/request_signature.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cctype>
#include <cstdio>

namespace klyra::server {
namespace {

constexpr size_t kNonceBytes = 16;

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0x3f gives 3 and 15, written as "3f".
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return text;
}

bool AllHex(const std::string& text, size_t size) {
  if (text.size() != size) return false;
  for (const char c : text) {
    // Capital digits pass here, but Mac writes lowercase, so a signature sent with capitals is
    // later found kForged rather than kUnsigned.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The time header's milliseconds; false unless it is 1 to 15 digits.
bool ParseTime(const std::string& text, int64_t& milliseconds) {
  // Fifteen digits stay below 10^15, so neither the sum below nor the window added to it in Check
  // can overflow 64 bits.
  if (text.empty() || text.size() > 15) return false;
  milliseconds = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    milliseconds = milliseconds * 10 + (c - '0');
  }
  return true;
}

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RequestSignature::RequestSignature(const ClusterSecret& secret, Clock clock)
    : secret_(secret), clock_(clock ? std::move(clock) : Clock(WallClockMs)) {}

std::string RequestSignature::Mac(const std::string& method, const std::string& path,
                                  const std::string& body, const std::string& time,
                                  const std::string& nonce) const {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest.data());
  // Time and nonce are part of the signed text, so changing either on the way breaks the
  // signature. Order and separators must be the same on both sides: a node that builds this text
  // differently is refused as kForged.
  const std::string text =
      method + "\n" + path + "\n" + Hex(digest.data(), digest.size()) + "\n" + time + "\n" + nonce;
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), secret_.Text().data(), static_cast<int>(secret_.Text().size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac.data(), &size);
  return Hex(mac.data(), size);
}

std::vector<std::pair<std::string, std::string>> RequestSignature::Sign(
    const std::string& method, const std::string& path, const std::string& body) const {
  std::array<unsigned char, kNonceBytes> random{};
  // The array starts as zeros, so going on after a failure could send a nonce used before, which
  // the receiver refuses as kReplayed.
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    throw ClusterError(ClusterErrorCode::kCannotSign,
                       "the system's random source failed: cannot sign a request");
  }
  const std::string nonce = Hex(random.data(), random.size());
  const std::string time = std::to_string(clock_());
  return {{kTimeHeader, time},
          {kNonceHeader, nonce},
          {kSignatureHeader, Mac(method, path, body, time, nonce)}};
}

RequestSignature::Verdict RequestSignature::Check(
    const std::string& method, const std::string& path, const std::string& body,
    const std::function<std::string(const char* name)>& header) {
  const std::string time = header(kTimeHeader);
  const std::string nonce = header(kNonceHeader);
  const std::string offered = header(kSignatureHeader);
  int64_t sent = 0;
  if (!ParseTime(time, sent) || !AllHex(nonce, 2 * kNonceBytes) ||
      !AllHex(offered, 2 * SHA256_DIGEST_LENGTH)) {
    return Verdict::kUnsigned;
  }
  const std::string expected = Mac(method, path, body, time, nonce);
  // Lengths are equal (checked above); CRYPTO_memcmp reads every byte.
  if (CRYPTO_memcmp(expected.data(), offered.data(), expected.size()) != 0) {
    return Verdict::kForged;
  }
  const int64_t now = clock_();
  // Both ends count as inside: with now at 50000, times from 40000 to 60000 are taken.
  if (sent < now - kWindow.count() || sent > now + kWindow.count()) return Verdict::kExpired;
  MutexLock lock(mutex_);
  Forget(now);
  // insert reports false for a nonce already present. Test and insertion are one step under the
  // lock, so of two threads holding the same request only one gets kGenuine.
  if (!seen_.insert(nonce).second) return Verdict::kReplayed;
  // Past sent + window the time check refuses the request anyway.
  expiries_.emplace_back(sent + kWindow.count(), nonce);
  return Verdict::kGenuine;
}

void RequestSignature::Forget(int64_t now) {
  // Nonces arrive nearly in time order, so the front holds the oldest; one
  // out of order is kept a little longer, which is safe.
  while (!expiries_.empty() && expiries_.front().first < now) {
    seen_.erase(expiries_.front().second);
    expiries_.pop_front();
  }
}

const char* RequestSignature::VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kGenuine:
      return "signed";
    case Verdict::kUnsigned:
      return "not signed";
    case Verdict::kForged:
      return "a forged signature";
    case Verdict::kExpired:
      return "signed outside the time window";
    case Verdict::kReplayed:
      return "a replayed request";
  }
  return "unknown";
}

}  // namespace klyra::server
