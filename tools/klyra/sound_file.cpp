#include "sound_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/wav_reader.h"

namespace klyra::cli {
namespace {

// Frames decoded per libsndfile call: bounded memory for files of any length.
constexpr uint64_t kBlockFrames = 1 << 14;

bool WavTheSdkDecodes(int format) {
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return false;
  const int encoding = format & SF_FORMAT_SUBMASK;
  return encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_U8 || encoding == SF_FORMAT_ULAW;
}

// frames frames of interleaved samples into out, one sample each.
void Pick(const short* block, size_t frames, uint32_t channels, Channel channel, int16_t* out) {
  if (channel != Channel::kMix || channels == 1) {
    const size_t first = channel == Channel::kRight && channels > 1 ? 1 : 0;
    for (size_t f = 0; f < frames; ++f) out[f] = block[f * channels + first];
    return;
  }
  // The mean, rounded to nearest, halves away from zero. Stereo, the common
  // case, without a division or a branch (the sign of music is a coin toss
  // to the branch predictor): the shift is arithmetic.
  if (channels == 2) {
    for (size_t f = 0; f < frames; ++f) {
      const int32_t sum = int32_t{block[2 * f]} + block[2 * f + 1];
      out[f] = static_cast<int16_t>((sum + (sum >= 0 ? 1 : 0)) >> 1);
    }
    return;
  }
  const int64_t half = static_cast<int64_t>(channels / 2);
  for (size_t f = 0; f < frames; ++f) {
    int64_t sum = 0;
    for (uint32_t c = 0; c < channels; ++c) sum += block[f * channels + c];
    out[f] = static_cast<int16_t>(sum >= 0 ? (sum + half) / channels : (sum - half) / channels);
  }
}

// Whether a stream's announced length is a placeholder: libsndfile gives
// SF_COUNT_MAX where the format has no length field (Ogg, MP3), and for a WAV
// (or AIFF, AU) written by a streaming writer, whose 32-bit data size is
// 0xFFFFFFFF or, from sox, 0x7FFFF000, the frames that size would hold.
// A real stream of 2 GiB or more is taken as one of unknown length too.
bool LengthIsAPlaceholder(const SF_INFO& info) {
  if (info.frames == SF_COUNT_MAX) return true;
  int bytes = 0;  // per sample, for the uncompressed encodings
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      bytes = 1;
      break;
    case SF_FORMAT_PCM_16:
      bytes = 2;
      break;
    case SF_FORMAT_PCM_24:
      bytes = 3;
      break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      bytes = 4;
      break;
    case SF_FORMAT_DOUBLE:
      bytes = 8;
      break;
    default:
      return false;
  }
  constexpr uint64_t kPlaceholderBytes = 0x7FFFF000;
  const uint64_t frameBytes = uint64_t{static_cast<uint32_t>(bytes)} * info.channels;
  return (static_cast<uint64_t>(info.frames) + 1) * frameBytes > kPlaceholderBytes;
}

std::string Text(SNDFILE* file, int kind) {
  const char* text = sf_get_string(file, kind);
  return text != nullptr ? text : "";
}

// Raises AudioFileError "<path>: <reason>" when path cannot be opened for
// reading (missing, a folder, no permission); the reason is the system's.
void RequireReadable(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) throw AudioFileError(path + ": " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw AudioFileError(path + ": " + std::strerror(EISDIR));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw AudioFileError(path + ": " + std::strerror(errno));
  std::fclose(file);
}

}  // namespace

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::kMix:
      return "mix";
    case Channel::kLeft:
      return "left";
    case Channel::kRight:
      return "right";
  }
  return "mix";
}

std::string FileMessage(const std::string& path, const std::string& message) {
  const std::string prefix = path + ": ";
  return message.rfind(prefix, 0) == 0 ? message : prefix + message;
}

SoundFile::SoundFile(const std::string& path) : path_(path) {
  RequireReadable(path);
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw AudioFileError(path + ": not an audio file the tool reads (" + sf_strerror(nullptr) +
                         ")");
  }
  Adopt(file, &info);
}

SoundFile::SoundFile(const std::string& path, const RawPcm& raw) : path_(path) {
  RequireReadable(path);
  SF_INFO info{};
  info.samplerate = static_cast<int>(raw.rate);
  info.channels = static_cast<int>(raw.channels);
  info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw AudioFileError(path + ": not read as raw samples (" + sf_strerror(nullptr) + ")");
  }
  Adopt(file, &info);
}

SoundFile::SoundFile(int descriptor, const std::string& name) : path_(name) {
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
  if (file == nullptr) {
    throw AudioFileError(name + ": not an audio stream the tool reads (" + sf_strerror(nullptr) +
                         ")");
  }
  Adopt(file, &info);
}

void SoundFile::Adopt(SNDFILE* file, const void* opened) {
  const SF_INFO& info = *static_cast<const SF_INFO*>(opened);
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    sf_close(file);
    throw AudioFileError(path_ + ": no channels or no sample rate");
  }
  // Lossy decoders may overshoot full scale; clip instead of wrapping around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  file_ = file;
  channels_ = static_cast<uint32_t>(info.channels);
  sampleRate_ = static_cast<uint32_t>(info.samplerate);
  frames_ = static_cast<uint64_t>(info.frames);
  format_ = info.format;
  sdkDecodes_ = WavTheSdkDecodes(info.format);
  seekable_ = info.seekable != 0;
  lengthKnown_ = seekable_ || !LengthIsAPlaceholder(info);
}

SoundFile::~SoundFile() { sf_close(file_); }

SoundTags SoundFile::Tags() const {
  return {Text(file_, SF_STR_TITLE), Text(file_, SF_STR_ARTIST),      Text(file_, SF_STR_ALBUM),
          Text(file_, SF_STR_DATE),  Text(file_, SF_STR_TRACKNUMBER), Text(file_, SF_STR_GENRE)};
}

std::string SoundFile::FormatName() const { return SoundFormatName(format_); }

std::string SoundFormatName(int format) {
  SF_FORMAT_INFO container{};
  container.format = format & SF_FORMAT_TYPEMASK;
  SF_FORMAT_INFO encoding{};
  encoding.format = format & SF_FORMAT_SUBMASK;
  const bool named = sf_command(nullptr, SFC_GET_FORMAT_INFO, &container, sizeof container) == 0;
  const bool encoded = sf_command(nullptr, SFC_GET_FORMAT_INFO, &encoding, sizeof encoding) == 0;
  std::string name = named ? container.name : "unknown";
  if (encoded) name += std::string(", ") + encoding.name;
  return name;
}

std::string SdkWavFormatName(bool muLaw, uint32_t bytesPerSample) {
  const int encoding = muLaw                 ? SF_FORMAT_ULAW
                       : bytesPerSample == 1 ? SF_FORMAT_PCM_U8
                                             : SF_FORMAT_PCM_16;
  return SoundFormatName(SF_FORMAT_WAV | encoding);
}

void SoundFile::SeekFrame(uint64_t frame) {
  if (frame == 0) return;
  if (sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) < 0) {
    throw AudioFileError(path_ + ": cannot seek (" + sf_strerror(file_) + ")");
  }
}

uint64_t SoundFile::Read(uint64_t frames, Channel channel, std::vector<int16_t>& out) {
  std::vector<short> block(static_cast<size_t>(std::min(frames, kBlockFrames)) * channels_);
  uint64_t done = 0;
  while (done < frames) {
    const uint64_t wanted = std::min(frames - done, kBlockFrames);
    const sf_count_t got = sf_readf_short(file_, block.data(), static_cast<sf_count_t>(wanted));
    if (got <= 0) break;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(got));
    Pick(block.data(), static_cast<size_t>(got), channels_, channel, out.data() + at);
    done += static_cast<uint64_t>(got);
    if (static_cast<uint64_t>(got) < wanted) break;
  }
  return done;
}

bool SdkReadsFile(const std::string& path) {
  // The SDK's own reader decides, not libsndfile: it takes layouts that
  // libsndfile refuses (a format chunk after the data, odd chunk ids, a
  // second data chunk).
  try {
    WavFormatInfo info{};
    const WavReader reader(path.c_str(), info);
    const uint32_t bytes = reader.BytesPerSample();
    if (reader.FormatTag() == WavReader::kFormatPcm) return bytes == 1 || bytes == 2;
    return reader.FormatTag() == WavReader::kFormatMuLaw && bytes == 1;
  } catch (const WavReaderException&) {
    return false;  // not a WAV file the SDK reads: libsndfile's turn
  }
}

}  // namespace klyra::cli
