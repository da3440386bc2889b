#include "client/upload_job.h"

#include <new>

#include "base/exceptions.h"
#include "client/audio_fingerprint.h"
#include "client/operation_guard.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "protocol/request_documents.h"

namespace klyra {

UploadJobObject::UploadJobObject(const char* host, int32_t port) : host_(host), port_(port) {}

void UploadJobObject::Release() {
  if (--references_ == 0) Destroy();
}

void UploadJobObject::StartFingerprint(int32_t sampleRate) {
  RunGuardedAction(error_, "StartFingerprint", [&] {
    extractor_.reset();
    // A rate the extractor cannot serve leaves the job unstarted: feeding and
    // uploading are then refused.
    if (sampleRate <= 0 || !FingerprintExtractor::SupportsRate(static_cast<uint32_t>(sampleRate))) {
      sampleRate_ = 0;
      return;
    }
    sampleRate_ = sampleRate;
    extractor_ = std::make_unique<FingerprintExtractor>(static_cast<uint32_t>(sampleRate));
  });
}

void UploadJobObject::FeedSamples(const int16_t* samples, int32_t count) {
  RunGuardedAction(error_, "FeedSamples", [&] {
    if (extractor_ == nullptr || samples == nullptr || count < 0) return;
    AddConvertedSamples(*extractor_, samples, count);
    samplesFed_ += count;
  });
}

void UploadJobObject::SetTag(OwnedText& tag, const char* text) {
  RunGuardedAction(error_, "SetTag", [&] { tag.Set(text); });
}

int32_t UploadJobObject::Upload() {
  return RunGuarded(error_, "Upload", [&]() -> int32_t {
    if (extractor_ == nullptr) throw qelvo_klyra::UsageError("fingerprint not started");
    int32_t size = 0;
    const uint8_t* bytes = extractor_->GetFingerprint(size);
    ServiceCall call(host_.Get(), port_);
    const char* clientId = RequireClientId();
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    // Whole seconds of audio fed, in milliseconds.
    const int64_t lengthMs = samplesFed_ / sampleRate_ * 1000;
    const UploadTags tags{title_.Get(),       artist_.Get(), genre_.Get(), album_.Get(),
                          releaseDate_.Get(), trackNumber_,  mediaIndex_};
    const int32_t durationMs = lengthMs > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lengthMs);
    call.Post(
        BuildUploadRequest(identity, clientId, durationMs, tags, FingerprintBytes{bytes, size}),
        nullptr, error_);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error_);
    if (!envelope) return kParseError;
    if (envelope->code != 0) {
      error_.Format("server returned error code %i", envelope->code);
      return kServerError;
    }
    return kSuccess;
  });
}

}  // namespace klyra
