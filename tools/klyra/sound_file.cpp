#include "sound_file.h"

#include <sndfile.h>

#include <algorithm>

namespace klyra::cli {
namespace {

// Frames decoded per libsndfile call: bounded memory for files of any length.
constexpr uint64_t kBlockFrames = 1 << 14;

bool WavTheSdkDecodes(int format) {
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return false;
  const int encoding = format & SF_FORMAT_SUBMASK;
  return encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_U8 || encoding == SF_FORMAT_ULAW;
}

}  // namespace

SoundFile::SoundFile(const std::string& path) : path_(path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw AudioFileError("cannot read audio file " + path + ": " + sf_strerror(nullptr));
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    sf_close(file);
    throw AudioFileError("audio file " + path + " has no channels or no sample rate");
  }
  // Lossy decoders may overshoot full scale; clip instead of wrapping around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  file_ = file;
  channels_ = static_cast<uint32_t>(info.channels);
  sampleRate_ = static_cast<uint32_t>(info.samplerate);
  frames_ = static_cast<uint64_t>(info.frames);
  sdkDecodes_ = WavTheSdkDecodes(info.format);
}

SoundFile::~SoundFile() { sf_close(file_); }

void SoundFile::SeekFrame(uint64_t frame) {
  if (frame == 0) return;
  if (sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) < 0) {
    throw AudioFileError("cannot seek in audio file " + path_ + ": " + sf_strerror(file_));
  }
}

uint64_t SoundFile::ReadFirstChannel(uint64_t frames, std::vector<int16_t>& out) {
  std::vector<short> block(static_cast<size_t>(std::min(frames, kBlockFrames)) * channels_);
  uint64_t done = 0;
  while (done < frames) {
    const uint64_t wanted = std::min(frames - done, kBlockFrames);
    const sf_count_t got = sf_readf_short(file_, block.data(), static_cast<sf_count_t>(wanted));
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) out.push_back(block[static_cast<size_t>(f) * channels_]);
    done += static_cast<uint64_t>(got);
    if (static_cast<uint64_t>(got) < wanted) break;
  }
  return done;
}

bool SdkReadsFile(const std::string& path) {
  try {
    return SoundFile(path).SdkDecodes();
  } catch (const AudioFileError&) {
    return true;
  }
}

}  // namespace klyra::cli
