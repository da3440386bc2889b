// Signatures of the requests between the nodes of a cluster, so that the
// shared secret never travels. In: the request's method, path and body, and
// (to check) the three headers a signed request carries; out: those headers,
// or whether the offered ones are genuine, recent and not seen before. The
// signature is HMAC-SHA256 keyed with the secret over
//   METHOD "\n" PATH "\n" hex(SHA-256(body)) "\n" TIME "\n" NONCE
// where TIME is the sender's wall clock in milliseconds since 1970 and NONCE
// 32 hex digits drawn at random per request. A request is taken within
// kWindow of the receiver's clock and once per nonce. Sign is thread-safe;
// Check is thread-safe (a mutex guards the nonces seen). The secret must
// outlive the signer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "server/cluster/cluster_error.h"
#include "server/cluster/cluster_secret.h"

namespace klyra::server {

class RequestSignature {
 public:
  static constexpr const char* kTimeHeader = "X-Klyra-Cluster-Time";
  static constexpr const char* kNonceHeader = "X-Klyra-Cluster-Nonce";
  static constexpr const char* kSignatureHeader = "X-Klyra-Cluster-Signature";
  // How far a request's time may lie from the receiver's clock, either way:
  // a request between nodes takes under a second, and nodes keep their
  // clocks within milliseconds of each other (NTP); a captured request is
  // worthless this long after it was made, and a nonce need be remembered
  // only this long after its time.
  static constexpr std::chrono::milliseconds kWindow{10000};

  enum class Verdict {
    kGenuine,   // signed with the secret, recent, first use of its nonce
    kUnsigned,  // a header missing or malformed
    kForged,    // the signature is not the secret's over this request
    kExpired,   // its time is outside the window
    kReplayed,  // its nonce was taken before
  };

  // The wall clock in milliseconds since 1970; tests give their own.
  using Clock = std::function<int64_t()>;

  explicit RequestSignature(const ClusterSecret& secret, Clock clock = nullptr);

  // The headers that sign a request of method to path carrying body.
  std::vector<std::pair<std::string, std::string>> Sign(const std::string& method,
                                                        const std::string& path,
                                                        const std::string& body) const;

  // header(name) gives a received header's value, empty when absent. The
  // signature is compared in time independent of where it differs.
  Verdict Check(const std::string& method, const std::string& path, const std::string& body,
                const std::function<std::string(const char* name)>& header);

  static const char* VerdictText(Verdict verdict);

 private:
  // Lowercase hex of the HMAC over the canonical text.
  std::string Mac(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& time, const std::string& nonce) const;
  // Forgets the nonces whose requests are outside the window by now.
  void Forget(int64_t now) REQUIRES(mutex_);

  const ClusterSecret& secret_;
  Clock clock_;
  Mutex mutex_;
  // The nonces taken, and when each may be forgotten in the order taken. A
  // nonce is remembered for twice the window at most; only signed requests
  // reach the set, so only the cluster's own nodes fill it (some 100 bytes a
  // request: 20 MB at 10,000 internal requests a second).
  std::unordered_set<std::string> seen_ GUARDED_BY(mutex_);
  std::deque<std::pair<int64_t, std::string>> expiries_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
