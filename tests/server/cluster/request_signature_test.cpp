// The signatures of the requests between a cluster's nodes: a signed request
// is taken once, and a forged, altered, replayed or expired one is refused.
// The clock is the test's, so the window's edges are exact.
#include "server/cluster/request_signature.h"

#include <gtest/gtest.h>

#include <map>

namespace klyra::server {
namespace {

using Verdict = RequestSignature::Verdict;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One RequestSignature signs a request and a second one checks it, both reading the time from the
// fixture's now_. Moving now_ between Sign and Check therefore sets the age of a request exactly,
// without waiting. A receiver remembers the nonces of requests it has taken, so the order of
// checks matters: the same headers are genuine once and a replay afterwards. For that reason each
// test makes its own sender and receiver.
constexpr int64_t kStart = 1'800'000'000'000;  // a wall-clock time in milliseconds
// The length 4 is needed: without it the string would end at the leading zero byte and none of the
// four bytes would be added. With it the body is 15 bytes long and holds binary data, as a query
// with rows does.
const std::string kBody = std::string("identify 3\n") + std::string("\0\1\2\377", 4);

class RequestSignatureTest : public ::testing::Test {
 protected:
  // A node's signature on the test's clock.
  std::unique_ptr<RequestSignature> Node(const ClusterSecret& secret) {
    // The clock captures the fixture and reads now_ at each call, so a later change reaches nodes
    // already made. A node must not outlive its fixture.
    return std::make_unique<RequestSignature>(secret, [this] { return now_; });
  }

  // Hands the receiver the request as it would arrive, with headers looked up by name. The
  // defaults are the request most tests sign, so a test names only what it changes.
  static Verdict Check(RequestSignature& receiver, const Headers& headers,
                       const std::string& method = "POST",
                       const std::string& path = "/internal/candidates",
                       const std::string& body = kBody) {
    const std::map<std::string, std::string> byName(headers.begin(), headers.end());
    return receiver.Check(method, path, body, [&byName](const char* name) {
      const auto found = byName.find(name);
      // A missing header is answered with an empty string, which the receiver has to treat as
      // unsigned.
      return found == byName.end() ? std::string() : found->second;
    });
  }

  // Works on its own copy, so the genuine headers stay intact for later cases. A name that is not
  // among them changes nothing.
  static Headers With(Headers headers, const char* name, const std::string& value) {
    for (auto& [key, text] : headers) {
      if (key == name) text = value;
    }
    return headers;
  }

  int64_t now_ = kStart;
  const ClusterSecret secret_{"a-secret-of-the-test-cluster"};
};

TEST_F(RequestSignatureTest, SignedRequestIsTakenOnceAndCarriesNoSecret) {
  const auto sender = Node(secret_);
  const auto receiver = Node(secret_);
  const Headers headers = sender->Sign("POST", "/internal/candidates", kBody);
  ASSERT_EQ(headers.size(), 3u);
  for (const auto& [name, value] : headers) {
    EXPECT_EQ(value.find(secret_.Text()), std::string::npos) << name;
  }
  EXPECT_EQ(Check(*receiver, headers), Verdict::kGenuine);
  // The first check used up the nonce, so the very same headers are now refused although their
  // signature still fits.
  EXPECT_EQ(Check(*receiver, headers), Verdict::kReplayed);
  // The same request signed again has a nonce of its own.
  EXPECT_EQ(Check(*receiver, sender->Sign("POST", "/internal/candidates", kBody)),
            Verdict::kGenuine);
}

TEST_F(RequestSignatureTest, ForgedOrAlteredRequestsAreRefused) {
  const auto sender = Node(secret_);
  const auto receiver = Node(secret_);
  const ClusterSecret other("a-secret-of-another-cluster");
  const Headers good = sender->Sign("POST", "/internal/candidates", kBody);
  std::string flipped = good[2].second;
  // Swaps in a digit that surely differs: a '0' becomes '1', anything else becomes '0'. The length
  // stays right, so the verdict is forged and not unsigned.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    Headers headers;
    std::string method, path, body;
    Verdict verdict;
  };
  const std::string path = "/internal/candidates";
  // Headers that are missing or cannot be read give kUnsigned; well-formed ones whose signature
  // does not fit give kForged. The time is moved by a single millisecond, far too little to
  // expire, so that refusal comes from the signature alone.
  const std::vector<Case> cases = {
      {"no headers", {}, "POST", path, kBody, Verdict::kUnsigned},
      {"no signature", {good[0], good[1]}, "POST", path, kBody, Verdict::kUnsigned},
      {"a short signature", With(good, RequestSignature::kSignatureHeader, "abcd"), "POST", path,
       kBody, Verdict::kUnsigned},
      {"a time that is no number", With(good, RequestSignature::kTimeHeader, "12a4"), "POST", path,
       kBody, Verdict::kUnsigned},
      {"one digit of the signature changed",
       With(good, RequestSignature::kSignatureHeader, flipped), "POST", path, kBody,
       Verdict::kForged},
      {"another cluster's secret", Node(other)->Sign("POST", path, kBody), "POST", path, kBody,
       Verdict::kForged},
      {"the body changed", good, "POST", path, kBody + "x", Verdict::kForged},
      {"the path changed", good, "POST", "/internal/recordings", kBody, Verdict::kForged},
      {"the method changed", good, "PUT", path, kBody, Verdict::kForged},
      {"the time moved", With(good, RequestSignature::kTimeHeader, std::to_string(kStart + 1)),
       "POST", path, kBody, Verdict::kForged},
      {"another nonce", With(good, RequestSignature::kNonceHeader, std::string(32, 'a')), "POST",
       path, kBody, Verdict::kForged},
  };
  // All cases go to the same receiver, which lets the check after the loop show that refused
  // requests leave no trace in it.
  for (const Case& c : cases) {
    EXPECT_EQ(Check(*receiver, c.headers, c.method, c.path, c.body), c.verdict) << c.what;
  }
  // None of them used up the genuine request's nonce.
  EXPECT_EQ(Check(*receiver, good), Verdict::kGenuine);
}

TEST_F(RequestSignatureTest, RequestsOutsideTheWindowAreRefused) {
  const auto sender = Node(secret_);
  const auto receiver = Node(secret_);
  const int64_t window = RequestSignature::kWindow.count();
  struct Case {
    int64_t senderOffset;  // the sender's clock against the receiver's
    Verdict verdict;
  };
  // The edges belong to the window: a clock exactly kWindow behind or ahead is accepted, and one
  // millisecond more is expired, in either direction.
  for (const Case c : {Case{0, Verdict::kGenuine}, Case{-window, Verdict::kGenuine},
                       Case{window, Verdict::kGenuine}, Case{-window - 1, Verdict::kExpired},
                       Case{window + 1, Verdict::kExpired}}) {
    // The request is signed at the shifted time, then the clock is set back so the receiver judges
    // it at kStart. Each round signs anew, so no case can be taken for a replay of an earlier one.
    now_ = kStart + c.senderOffset;
    const Headers headers = sender->Sign("POST", "/internal/recordings", "17");
    now_ = kStart;
    EXPECT_EQ(Check(*receiver, headers, "POST", "/internal/recordings", "17"), c.verdict)
        << c.senderOffset;
  }
}

TEST_F(RequestSignatureTest, ReplayIsRefusedUntilTheRequestExpires) {
  const auto sender = Node(secret_);
  const auto receiver = Node(secret_);
  const Headers first = sender->Sign("POST", "/internal/candidates", kBody);
  ASSERT_EQ(Check(*receiver, first), Verdict::kGenuine);
  // Later requests make the receiver forget old nonces; the old request
  // stays refused, as a replay while within the window, then as expired.
  for (int64_t step = 1000; step <= 2 * RequestSignature::kWindow.count(); step += 1000) {
    now_ = kStart + step;
    ASSERT_EQ(Check(*receiver, sender->Sign("POST", "/internal/candidates", kBody)),
              Verdict::kGenuine);
    EXPECT_EQ(Check(*receiver, first),
              step <= RequestSignature::kWindow.count() ? Verdict::kReplayed : Verdict::kExpired)
        << step;
  }
}

}  // namespace
}  // namespace klyra::server
