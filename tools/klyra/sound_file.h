// Audio files decoded in the tool with libsndfile: WAV in every encoding it
// knows, FLAC, Ogg Vorbis, MP3 and its other formats. In: a path; out: the
// format, the file's own tags and 16-bit samples of one channel or of the
// mean of all channels, from any frame on, read in blocks. Failures raise
// AudioFileError whose message starts with the path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli_error.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace klyra::cli {

// Which samples of a multi-channel file are used; a mono file has only one.
enum class Channel {
  kMix,    // the mean of all channels, rounded to nearest
  kLeft,   // the first channel
  kRight,  // the second channel
};

// "mix", "left", "right".
const char* ChannelName(Channel channel);

// The texts a file may carry (libsndfile's SF_STR_*); empty when absent.
struct SoundTags {
  std::string title, artist, album, date, track, genre;
};

// Headerless samples (--format s16le): signed 16-bit little-endian, the
// channels interleaved.
struct RawPcm {
  uint32_t rate = 0;
  uint32_t channels = 0;
};

class SoundFile {
 public:
  explicit SoundFile(const std::string& path);
  // A file of headerless samples laid out as raw says.
  SoundFile(const std::string& path, const RawPcm& raw);
  // A stream read in order (a pipe): descriptor must stay open while the
  // SoundFile lives; name starts its messages.
  SoundFile(int descriptor, const std::string& name);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  uint32_t Channels() const { return channels_; }
  uint32_t SampleRate() const { return sampleRate_; }
  // Frames the file announces (one sample of every channel each).
  uint64_t Frames() const { return frames_; }
  // False for a stream that announces no length (Ogg or MP3 from a pipe, a
  // WAV whose writer set the largest size); Frames then means nothing.
  bool LengthKnown() const { return lengthKnown_; }
  // False for a stream: SeekFrame fails, Read goes on in order.
  bool Seekable() const { return seekable_; }
  // A WAV encoding that the SDK's own reader decodes: PCM with 8 or 16 bits
  // per sample, or G.711 mu-law.
  bool SdkDecodes() const { return sdkDecodes_; }
  SoundTags Tags() const;
  // libsndfile's names of the container and the encoding, e.g. "WAV
  // (Microsoft), Signed 16 bit PCM".
  std::string FormatName() const;

  void SeekFrame(uint64_t frame);
  // Reads up to frames frames from the cursor and appends one sample per
  // frame, as channel picks it, to out; returns the frames read (fewer only
  // at the end).
  uint64_t Read(uint64_t frames, Channel channel, std::vector<int16_t>& out);

 private:
  void Adopt(sf_private_tag* file, const void* info);

  sf_private_tag* file_ = nullptr;
  std::string path_;
  uint32_t channels_ = 0;
  uint32_t sampleRate_ = 0;
  uint64_t frames_ = 0;
  int format_ = 0;
  bool sdkDecodes_ = false;
  bool lengthKnown_ = true;
  bool seekable_ = true;
};

// "<path>: <message>", or message itself when it starts with that path.
std::string FileMessage(const std::string& path, const std::string& message);

// libsndfile's name of a format (SF_FORMAT_* container and encoding), e.g.
// "WAV (Microsoft), Signed 16 bit PCM".
std::string SoundFormatName(int format);

// The format name of a WAV file as the SDK's own reader found it: PCM of
// bytesPerSample bytes, or mu-law.
std::string SdkWavFormatName(bool muLaw, uint32_t bytesPerSample);

// Whether a file may go to the SDK's IdentifyAudioFile: one the SDK's own
// WAV reader opens, in an encoding it decodes (PCM 8/16-bit, mu-law), even
// where libsndfile refuses the file's layout.
bool SdkReadsFile(const std::string& path);

}  // namespace klyra::cli
