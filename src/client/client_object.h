// The entry object behind DllFactory2: the thirteen slots of the public
// IdentificationClient table, its result list, server fields, listener and
// upload job. Records and the job are reached through their public tables.
// The listener (not owned) serves identifications, the ping's wait and the
// upload job's wait; the job forgets it when the client goes.
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/server_address.h"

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

  // The server the last operation asked (or would ask next), for the C
  // layer's error texts.
  const ServerAddress& Server() const { return server_; }

 private:
  ~ClientObject();
  void ReleaseResults();

  ErrorText error_;
  int32_t references_ = 1;
  ProgressListener* listener_;
  std::vector<Song*> results_;
  ServerAddress server_;
  UploadJob* upload_ = nullptr;
};

// The server of client, which must be one of this library's clients (every
// IdentificationClient DllFactory2 hands out is one): see Server.
const ServerAddress& ClientServer(IdentificationClient* client);

}  // namespace klyra
