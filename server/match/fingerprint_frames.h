// Fingerprint frames: their size, length and phases, and a read-only view of
// rows. In: an address and a byte count of whole rows of kFingerprintBands
// bytes (lowest band first), which must stay valid while the view is used;
// out: the value of band b in frame t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klyra::server {

// Bytes per fingerprint frame: one per band.
constexpr int kFingerprintBands = 10;

// Frame phases per view of a catalogue recording: phase p starts p / kPhases
// of a frame after phase 0, so positions are counted in quarter frames.
constexpr int kPhases = 4;

class FrameView {
 public:
  FrameView() = default;
  FrameView(const uint8_t* bytes, size_t byteCount)
      : bytes_(bytes), frames_(byteCount / kFingerprintBands) {}
  explicit FrameView(const std::vector<uint8_t>& bytes) : FrameView(bytes.data(), bytes.size()) {}

  size_t Frames() const { return frames_; }
  int Band(size_t frame, int band) const { return bytes_[frame * kFingerprintBands + band]; }
  const uint8_t* Row(size_t frame) const { return bytes_ + frame * kFingerprintBands; }

 private:
  const uint8_t* bytes_ = nullptr;
  size_t frames_ = 0;
};

// Frames last 30 ms at every rate the extractor serves (round(0.03 R) / R).
constexpr int32_t kFrameMs = 30;

}  // namespace klyra::server
