// The client's upload job: tags, a fingerprint fed in blocks, and the request
// of METHOD Upload to the server chosen when the job was created. In: 16-bit
// mono samples and tag texts (copied), the listener asked at stage 4 while the
// request goes out and the answer is awaited (not owned: its client's, or the
// C layer's for one send); out: the public UploadJob table and, for the C
// layer, the song id the server gave the last successful upload. One thread at
// a time per job, as for every table.
#pragma once

#include <cstdint>
#include <memory>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/owned_text.h"
#include "base/server_address.h"
#include "fingerprint/fingerprint_extractor.h"

namespace klyra {

class UploadJobObject final : public UploadJob {
 public:
  UploadJobObject(const ServerAddress& server, ProgressListener* listener);

  void Destroy() override { delete this; }
  void StartFingerprint(int32_t sampleRate) override;
  void FeedSamples(const int16_t* samples, int32_t count) override;
  int32_t Upload() override;
  void SetTitle(const char* text) override { SetTag(title_, text); }
  void SetArtist(const char* text) override { SetTag(artist_, text); }
  void SetGenre(const char* text) override { SetTag(genre_, text); }
  void SetAlbum(const char* text) override { SetTag(album_, text); }
  void SetReleaseDate(const char* text) override { SetTag(releaseDate_, text); }
  void SetTrackNumber(int32_t number) override { trackNumber_ = number; }
  void SetMediaIndex(int32_t number) override { mediaIndex_ = number; }
  const char* GetErrorMessage() override { return error_.Text(); }
  void Release() override;
  void AddRef() override { ++references_; }

  // SONGIDWCS of the first SONG of the last successful Upload answer, or null
  // when that answer named none (or no upload succeeded yet). Valid until the
  // next Upload or the job's destruction.
  const char* SongId() const { return songId_.Get(); }
  // TEXT of the last Upload answer that was read (a refusal's reason, a
  // note on a success), or null when it had none or no answer was read.
  // Valid until the next Upload or the job's destruction.
  const char* ServiceText() const { return serviceText_.Get(); }
  // The listener Upload asks while it waits on the server (no slot of the
  // table: the client's SetListener and the C layer set it); null restores
  // the SDK's default, which always goes on. Must stay valid while set.
  void SetListener(ProgressListener* listener);
  // The server the job sends to, for the C layer's error texts.
  const ServerAddress& Server() const { return server_; }

 private:
  ~UploadJobObject() = default;
  void SetTag(OwnedText& tag, const char* text);

  OwnedText title_, artist_, genre_, album_, releaseDate_;
  OwnedText songId_;
  OwnedText serviceText_;
  int32_t sampleRate_ = 0;
  int32_t trackNumber_ = -1;
  int32_t mediaIndex_ = -1;
  ServerAddress server_;
  ProgressListener* listener_;
  // Counts every sample fed since creation, across restarts; 64 bits so that
  // hours of audio cannot overflow it.
  int64_t samplesFed_ = 0;
  ErrorText error_;
  std::unique_ptr<FingerprintExtractor> extractor_;
  int32_t references_ = 1;
};

// The song id of job, which must be one of this library's upload jobs (every
// UploadJob a client of this library hands out is one): see SongId.
const char* UploadedSongId(UploadJob* job);
// The same for ServiceText, SetListener and Server.
const char* UploadServiceText(UploadJob* job);
void SetUploadListener(UploadJob* job, ProgressListener* listener);
const ServerAddress& UploadServer(UploadJob* job);

}  // namespace klyra
