// The entry object behind DllFactory2: the thirteen slots of the public
// IdentificationClient table, its result list, server fields, listener and
// upload job. Records and the job are reached through their public tables.
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "net/service_settings.h"

namespace klyra {

class ClientObject final : public IdentificationClient {
 public:
  ClientObject();

  void Register(const char* clientId) override;
  void SetUserIdOverride(const char* text) override;
  const char* GetVersion() override;
  int32_t IdentifyAudio(const int16_t* samples, int32_t count, int32_t sampleRate, int32_t offsetMs,
                        int32_t durationMs, int32_t action) override;
  int32_t IdentifyAudioFile(const char* path, int32_t action) override;
  int32_t GetResultCount() override;
  Song* GetResult(int32_t index) override;
  const char* GetErrorMessage() override;
  void SetListener(ProgressListener* listener) override;
  int32_t Ping() override;
  UploadJob* CreateUpload() override;
  void AddRef() override;
  void Release() override;

 private:
  ~ClientObject();
  void ReleaseResults();

  ErrorText error_;
  int32_t references_ = 1;
  ProgressListener* listener_;
  std::vector<Song*> results_;
  char host_[ServiceSettings::kHostSize];
  int32_t port_;
  UploadJob* upload_ = nullptr;
};

}  // namespace klyra
