/*
 * Collects tags and audio samples for one song and sends them to the server as a single upload
 * request. StartFingerprint creates the extractor, FeedSamples fills it and Upload reads the
 * fingerprint from it, so they have to be called in that order. The extractor's presence is the
 * shared sign that a job is started: without it samples are ignored and Upload raises. The free
 * functions at the end give access to the members that the UploadJob table does not have.
 */
#include "client/upload_job.h"

#include <new>
#include <vector>

#include "base/exceptions.h"
#include "base/progress.h"
#include "client/audio_fingerprint.h"
#include "client/operation_guard.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "protocol/request_documents.h"
#include "protocol/wire_names.h"

namespace klyra {
namespace {

// The id the server gave the uploaded song: SONGIDWCS of the first SONG of
// the first RESULTLIST, read without raising, so that an answer with a missing
// or malformed list stays the success it was.
const char* AnsweredSongId(const AnswerEnvelope& envelope) {
  const std::vector<AnswerElement> lists = envelope.result.Children(wire::kResultList);
  if (lists.empty()) return nullptr;
  const std::vector<AnswerElement> songs = lists.front().Children(wire::kSong);
  return songs.empty() ? nullptr : songs.front().FieldText(wire::kSongId);
}

}  // namespace

UploadJobObject::UploadJobObject(const ServerAddress& server, ProgressListener* listener)
    : server_(server), listener_(listener != nullptr ? listener : DefaultListener()) {}

void UploadJobObject::SetListener(ProgressListener* listener) {
  listener_ = listener != nullptr ? listener : DefaultListener();
}

void UploadJobObject::Release() {
  // Destroy deletes this object, so nothing may touch a member after it.
  if (--references_ == 0) Destroy();
}

void UploadJobObject::StartFingerprint(int32_t sampleRate) {
  RunGuardedAction(error_, "StartFingerprint", [&] {
    // Dropped first, so that a refused rate or a failing construction cannot leave the previous
    // extractor in use.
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
    // This check also protects the division by sampleRate_ below, since an extractor exists only
    // after a rate above zero was stored.
    if (extractor_ == nullptr) throw qelvo_klyra::UsageError("fingerprint not started");
    int32_t size = 0;
    const uint8_t* bytes = extractor_->GetFingerprint(size);
    // Cleared before connecting, so that a failed attempt does not show the text of an earlier
    // answer. songId_ is not cleared here and changes only on success.
    serviceText_.Set(nullptr);
    ServiceCall call(server_);
    const char* clientId = RequireClientId();
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    // Whole seconds of audio fed, in milliseconds.
    const int64_t lengthMs = samplesFed_ / sampleRate_ * 1000;
    const UploadTags tags{title_.Get(),       artist_.Get(), genre_.Get(), album_.Get(),
                          releaseDate_.Get(), trackNumber_,  mediaIndex_};
    // The length is computed in 64 bits and capped here to fit the request. For example, 100000
    // samples at 44100 Hz are 2 whole seconds, which gives 2000.
    const int32_t durationMs = lengthMs > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lengthMs);
    WaitCallback wait(listener_);
    call.Post(
        BuildUploadRequest(identity, clientId, durationMs, tags, FingerprintBytes{bytes, size}),
        &wait, error_);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error_);
    if (!envelope) return kParseError;
    // Stored before the code is checked, so that a refusal's reason can be read as well.
    serviceText_.Set(envelope->resultCode.FieldText("TEXT"));
    if (envelope->code != 0) {
      error_.Format("server returned error code %i", envelope->code);
      return kServerError;
    }
    songId_.Set(AnsweredSongId(*envelope));
    return kSuccess;
  });
}

// The cast is unchecked, so job must really be an UploadJobObject.
const char* UploadedSongId(UploadJob* job) { return static_cast<UploadJobObject*>(job)->SongId(); }

const char* UploadServiceText(UploadJob* job) {
  return static_cast<UploadJobObject*>(job)->ServiceText();
}

void SetUploadListener(UploadJob* job, ProgressListener* listener) {
  static_cast<UploadJobObject*>(job)->SetListener(listener);
}

const ServerAddress& UploadServer(UploadJob* job) {
  return static_cast<UploadJobObject*>(job)->Server();
}

}  // namespace klyra
