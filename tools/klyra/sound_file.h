// Audio files decoded in the tool with libsndfile: WAV in every encoding it
// knows, FLAC, Ogg Vorbis, MP3 and its other formats. In: a path; out: the
// format and 16-bit samples of the first (left) channel from any frame on,
// read in blocks. Failures raise AudioFileError with libsndfile's reason.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;  // libsndfile's SNDFILE

namespace klyra::cli {

class AudioFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SoundFile {
 public:
  explicit SoundFile(const std::string& path);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  uint32_t Channels() const { return channels_; }
  uint32_t SampleRate() const { return sampleRate_; }
  // Frames the file announces (one sample of every channel each).
  uint64_t Frames() const { return frames_; }
  // A WAV encoding that the SDK's own reader decodes: PCM with 8 or 16 bits
  // per sample, or G.711 mu-law.
  bool SdkDecodes() const { return sdkDecodes_; }

  void SeekFrame(uint64_t frame);
  // Reads up to frames frames from the cursor and appends their first
  // channel to out; returns the frames read (fewer only at the end).
  uint64_t ReadFirstChannel(uint64_t frames, std::vector<int16_t>& out);

 private:
  sf_private_tag* file_ = nullptr;
  std::string path_;
  uint32_t channels_ = 0;
  uint32_t sampleRate_ = 0;
  uint64_t frames_ = 0;
  bool sdkDecodes_ = false;
};

// Whether a file goes to the SDK's IdentifyAudioFile: the WAV encodings the
// SDK decodes, and files libsndfile cannot open (the SDK then names why).
bool SdkReadsFile(const std::string& path);

}  // namespace klyra::cli
