#include "file_identification.h"

#include "sound_excerpt.h"
#include "sound_file.h"

namespace klyra::cli {

bool DecodeExcerpt(const std::string& path, Excerpt& excerpt, Outcome& outcome) {
  SoundFile file(path);
  const ExcerptStatus status = ReadSoundExcerpt(file, excerpt);
  if (status == ExcerptStatus::kOk) return true;
  outcome.code = KLYRA_FAILURE;
  outcome.error = ExcerptMessage(status);
  return false;
}

bool IdentifyFile(HostSession& session, const std::string& path, int32_t action, Outcome& outcome) {
  IdentificationClient& client = session.Client();
  int32_t code;
  if (SdkReadsFile(path)) {
    code = client.IdentifyAudioFile(path.c_str(), action);
  } else {
    Excerpt excerpt;
    if (!DecodeExcerpt(path, excerpt, outcome)) return false;
    code = client.IdentifyAudio(
        excerpt.samples.data(), static_cast<int32_t>(excerpt.samples.size()),
        static_cast<int32_t>(excerpt.sampleRate), excerpt.offsetMs(), excerpt.durationMs(), action);
  }
  session.Progress().Clear();
  if (code == KLYRA_OK) return true;
  outcome = session.Failure(std::move(outcome), code, client.GetErrorMessage());
  return false;
}

}  // namespace klyra::cli
