#include "fingerprint/fingerprint_extractor.h"

#include <algorithm>
#include <vector>

#include "fingerprint/band_filter_bank.h"
#include "fingerprint/dc_blocker.h"
#include "fingerprint/fourier_power.h"
#include "fingerprint/hamming_window.h"
#include "fingerprint/log_quantiser.h"

namespace klyra {

namespace {
// Single precision on purpose (0.03f): 22050 Hz gives 661.
constexpr double kFrameSeconds = static_cast<float>(kFrameMilliseconds) / 1000.0f;
constexpr size_t kInitialPending = 2048;
constexpr size_t kInitialFingerprint = 10000;
}  // namespace

// The per-frame stages and their tables, built once for the rate.
class FingerprintExtractor::Stages {
 public:
  Stages(uint32_t sampleRate, int32_t frameLength)
      : length_(frameLength),
        window_(frameLength),
        bank_(sampleRate, FftLength(frameLength), window_.Energy()),
        spectrum_(FftLength(frameLength), bank_.HighestBin()),
        filtered_(static_cast<size_t>(DcBlocker::kLanes) * static_cast<size_t>(frameLength)) {}

  // Turns frames (at most DcBlocker::kLanes) consecutive frames starting at
  // samples into rows appended to out.
  void Process(const float* samples, int frames, ByteBuffer& out) {
    const float* in[DcBlocker::kLanes] = {};
    float* filtered[DcBlocker::kLanes] = {};
    for (int f = 0; f < frames; ++f) {
      in[f] = samples + static_cast<size_t>(f) * length_;
      filtered[f] = filtered_.data() + static_cast<size_t>(f) * length_;
    }
    DcBlocker::FilterFrames(in, filtered, frames, length_);
    for (int f = 0; f < frames; ++f) {
      window_.Apply(filtered[f]);
      spectrum_.Compute(filtered[f], length_);
      bank_.Compute(spectrum_.Power(), spectrum_.Length());
      uint8_t row[BandFilterBank::kMaxBands];
      for (int32_t band = 0; band < bank_.Count(); ++band) {
        row[band] = LogQuantizer::Quantize(bank_.Values()[band]);
      }
      out.Append(row, static_cast<size_t>(bank_.Count()));
    }
  }

 private:
  int32_t length_;
  HammingWindow window_;
  BandFilterBank bank_;
  FrameSpectrum spectrum_;
  std::vector<float> filtered_;
};

bool FingerprintExtractor::SupportsRate(uint32_t sampleRate) {
  return sampleRate > kMinRateExclusive && sampleRate <= kMaxRate;
}

int32_t FingerprintExtractor::FrameLength(uint32_t sampleRate) {
  return static_cast<int32_t>(sampleRate * kFrameSeconds + 0.5);
}

FingerprintExtractor::FingerprintExtractor(uint32_t sampleRate)
    : frameLength_(FrameLength(sampleRate)),
      pending_(kInitialPending),
      fingerprint_(kInitialFingerprint) {
  if (SupportsRate(sampleRate)) stages_ = std::make_unique<Stages>(sampleRate, frameLength_);
}

FingerprintExtractor::~FingerprintExtractor() = default;

bool FingerprintExtractor::AddSamples(const float* samples, int32_t count) {
  if (samples == nullptr || count < 0) return false;
  if (!stages_) return true;
  // Frames are filtered in groups (see DcBlocker): pending samples hold less
  // than one group. A group that is not full waits for more samples or for
  // GetFingerprint. Whole groups inside the caller's array are processed in
  // place, without a copy. Rows depend only on their own frame, so the bytes
  // are the same however the input is cut.
  const size_t group = static_cast<size_t>(frameLength_) * DcBlocker::kLanes;
  size_t left = static_cast<size_t>(count);
  if (pending_.Size() != 0) {
    const size_t take = std::min(left, group - pending_.Size());
    pending_.Append(samples, take);
    samples += take;
    left -= take;
    if (pending_.Size() < group) return true;
    ProcessFrames(pending_.Data(), DcBlocker::kLanes);
    pending_.RemovePrefix(group);
  }
  for (; left >= group; left -= group, samples += group) {
    ProcessFrames(samples, DcBlocker::kLanes);
  }
  pending_.Append(samples, left);
  return true;
}

const uint8_t* FingerprintExtractor::GetFingerprint(int32_t& size) {
  if (stages_) {
    const size_t frames = pending_.Size() / static_cast<size_t>(frameLength_);
    ProcessFrames(pending_.Data(), static_cast<int>(frames));
    pending_.RemovePrefix(frames * static_cast<size_t>(frameLength_));
  }
  size = static_cast<int32_t>(fingerprint_.Size());
  return fingerprint_.Data();
}

void FingerprintExtractor::ProcessFrames(const float* samples, int frames) {
  if (frames > 0) stages_->Process(samples, frames, fingerprint_);
}

}  // namespace klyra
