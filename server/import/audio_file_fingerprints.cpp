#include "server/import/audio_file_fingerprints.h"

#include <optional>
#include <stdexcept>

#include "fingerprint/fingerprint_extractor.h"
#include "server/import/import_error.h"
#include "server/match/phased_fingerprinter.h"

namespace klyra::server {

AudioFileFingerprints FingerprintAudioFile(const std::string& path) {
  // Clients send the first channel of a stereo file (the SDK's file
  // identification) or a mono mix of their own; with instruments panned hard
  // the two differ, so a stereo file is indexed as both views.
  std::optional<PhasedFingerprinter> mix;
  std::optional<PhasedFingerprinter> first;
  std::vector<float> mono;
  size_t channels = 1;
  AudioFileFingerprints fingerprints;
  fingerprints.info = DecodeAudioFile(
      path,
      [&](const AudioFileInfo& opened) {
        if (!FingerprintExtractor::SupportsRate(opened.rate)) {
          throw ImportError(ImportErrorCode::kBadAudio, path + ": sample rate " +
                                                            std::to_string(opened.rate) +
                                                            " Hz is not served by the fingerprint");
        }
        channels = opened.channels;
        mix.emplace(opened.rate);
        if (channels > 1) first.emplace(opened.rate);
      },
      [&](const float* interleaved, size_t frames) {
        if (channels == 1) return mix->Add(interleaved, frames);
        mono.resize(frames);
        for (size_t f = 0; f < frames; ++f) {
          float sum = 0.0f;
          for (size_t c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
          mono[f] = sum / static_cast<float>(channels);
        }
        mix->Add(mono.data(), frames);
        for (size_t f = 0; f < frames; ++f) mono[f] = interleaved[f * channels];
        first->Add(mono.data(), frames);
      });

  fingerprints.phases = mix->Phases();
  if (first) {
    for (std::vector<uint8_t>& phase : first->Phases())
      fingerprints.phases.push_back(std::move(phase));
  }
  return fingerprints;
}

}  // namespace klyra::server
