// Fixture for the client's operations against the scripted loopback server:
// both redirectors refuse, so every client talks to the default server, which
// the fixture points at its own test server. Helpers build answers, the
// expected POST bytes and test audio.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SDKKlyra.h"
#include "base/process_values.h"
#include "client/client_object.h"
#include "net/service_settings.h"
#include "net/url_encode.h"
#include "support/loopback_server.h"

namespace klyra::test {

// The identity sent when no registry value and no override exist.
inline const char* kBuiltInIdentity = "1100112233445566778899AABBCCDDEEFF";

// A listener that records the stages and answers 0 at one of them.
class RecordingListener final : public ProgressListener {
 public:
  explicit RecordingListener(int32_t stopAt = 0) : stopAt_(stopAt) {}
  void OnProgress(int32_t stage, int32_t* proceed) override {
    stages.push_back(stage);
    *proceed = stage == stopAt_ ? 0 : 1;
  }
  std::vector<int32_t> stages;

 private:
  int32_t stopAt_;
};

inline std::string Envelope(const std::string& code, const std::string& inside = "") {
  return "<QELVOSDK><RESULT><RESULTCODE><CODE>" + code + "</CODE></RESULTCODE>" + inside +
         "</RESULT></QELVOSDK>";
}

inline std::string Ok(const std::string& body) { return LengthAnswer("HTTP/1.0 200 OK", body); }

// A piece of a document as it appears in the form-encoded request.
inline std::string UrlEncodeText(const std::string& text) {
  return UrlEncode(text.data(), text.size());
}

// The bytes of the POST that carries document.
inline std::string Post(const std::string& document) {
  const std::string encoded = UrlEncode(document.data(), document.size());
  return "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\n"
         "Content-Length:" +
         std::to_string(encoded.size() + 8) + "\r\n\r\nrequest=" + encoded;
}

// seconds of a 440 Hz tone with some harmonics at rate.
inline std::vector<int16_t> Tone(double seconds, int32_t rate) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t) +
                                      3000 * std::sin(2 * M_PI * 1250 * t));
  }
  return samples;
}

class OperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetClientId("cid-1");
    SetUserIdOverride(nullptr);
  }
  void TearDown() override {
    if (client_ != nullptr) client_->Release();
    service_.reset();
    ResetSettings();
    SetClientId(nullptr);
  }

  // Starts the service with one script per connection and makes a client
  // whose default server it is.
  IdentificationClient* StartService(std::vector<Script> scripts) {
    service_ = std::make_unique<LoopbackServer>(std::move(scripts));
    PointAt(service_->Port());
    return client_;
  }
  // A client whose server refuses connections.
  IdentificationClient* StartWithoutService() {
    PointAt(LoopbackServer::UnusedPort());
    return client_;
  }
  std::string Request(size_t index) {
    const auto requests = service_->Requests(index + 1);
    return requests.size() > index ? requests[index] : std::string("<no request>");
  }
  size_t Connections() { return service_->Connections(); }

  IdentificationClient* client_ = nullptr;
  std::unique_ptr<LoopbackServer> service_;

 private:
  void PointAt(int32_t port) {
    const int32_t refused = LoopbackServer::UnusedPort();
    const KlyraServiceSettings settings{"127.0.0.1", refused, "127.0.0.1", refused, "127.0.0.1",
                                        port,        0};
    ASSERT_TRUE(ApplySettings(settings));
    if (client_ != nullptr) client_->Release();
    client_ = new ClientObject;
  }
};

}  // namespace klyra::test
