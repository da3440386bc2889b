// Fingerprint frames: their size, length and phases, and a read-only view of
// rows. In: an address and a count of rows,
// each of `stride` bytes holding bands firstBand .. firstBand + stride - 1
// (a client's rows hold all kFingerprintBands; the index keeps only the
// kStoredBands the matcher reads); the bytes must stay valid while the view
// is used. Out: the value of band b in frame t.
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

// Bands 1 to 7 (250 Hz to 2828 Hz): the keys read bands 1 to 6, the shape
// score the differences of neighbouring bands 1 to 7.
constexpr int kStoredFirstBand = 1;
constexpr int kStoredBands = 7;

class FrameView {
 public:
  FrameView() = default;
  // Whole rows of every band, as a client sends them.
  FrameView(const uint8_t* bytes, size_t byteCount)
      : bytes_(bytes), frames_(byteCount / kFingerprintBands), stride_(kFingerprintBands) {}
  explicit FrameView(const std::vector<uint8_t>& bytes) : FrameView(bytes.data(), bytes.size()) {}
  FrameView(const uint8_t* bytes, size_t frames, int stride, int firstBand)
      : bytes_(bytes), frames_(frames), stride_(stride), first_(firstBand) {}

  size_t Frames() const { return frames_; }
  int Band(size_t frame, int band) const {
    return bytes_[frame * static_cast<size_t>(stride_) + static_cast<size_t>(band - first_)];
  }
  // Rows first .. first + count - 1 of this view.
  FrameView Slice(size_t first, size_t count) const {
    return FrameView(bytes_ + first * static_cast<size_t>(stride_), count, stride_, first_);
  }

 private:
  const uint8_t* bytes_ = nullptr;
  size_t frames_ = 0;
  int stride_ = kFingerprintBands;
  int first_ = 0;
};

// The stored bands of rows, kStoredBands bytes per frame.
inline std::vector<uint8_t> StoredBands(const FrameView& rows) {
  std::vector<uint8_t> stored;
  stored.reserve(rows.Frames() * kStoredBands);
  for (size_t t = 0; t < rows.Frames(); ++t) {
    for (int b = 0; b < kStoredBands; ++b)
      stored.push_back(static_cast<uint8_t>(rows.Band(t, kStoredFirstBand + b)));
  }
  return stored;
}

// Frames last 30 ms at every rate the extractor serves (round(0.03 R) / R).
constexpr int32_t kFrameMs = 30;

}  // namespace klyra::server
