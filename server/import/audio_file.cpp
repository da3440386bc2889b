/*
 * Turns a sound file into tags and blocks of interleaved floats, and expands paths and folders
 * into a list of files. Decoding keeps a fixed order: open, check the format, collect the tags,
 * pass the info to the first callback, then loop over the audio with the second. Either callback
 * may throw to stop the decoding; the owning pointer still closes the file.
 */
#include "server/import/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server/import/import_error.h"

namespace klyra::server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAudioExtensions[] = {".wav", ".flac", ".ogg",  ".oga", ".opus",
                                            ".mp3", ".aif",  ".aiff", ".au"};

// Extensions compare in lower case, so "Song.FLAC" counts; a name without an extension gives an
// empty string, which matches no entry.
bool IsAudioFile(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), extension) !=
         std::end(kAudioExtensions);
}

constexpr sf_count_t kBlockFrames = 65536;

struct FileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

std::optional<std::string> Tag(SNDFILE* file, int which) {
  const char* text = sf_get_string(file, which);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

std::optional<int32_t> TrackNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // "3" or "3/12": the number before any other character.
  int32_t number = 0;
  // At most six digits are read, so the largest result is 999999 and the sum cannot overflow.
  // "3/12" gives 3, "07" gives 7, and "A1" gives nothing because no digit was read.
  size_t i = 0;
  for (; i < text->size() && i < 6 && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
    number = number * 10 + ((*text)[i] - '0');
  }
  if (i == 0) return std::nullopt;
  return number;
}

}  // namespace

AudioFileInfo DecodeAudioFile(const std::string& path,
                              const std::function<void(const AudioFileInfo&)>& onInfo,
                              const std::function<void(const float*, size_t)>& onFrames) {
  // libsndfile needs this struct zeroed before it opens a file for reading.
  SF_INFO format{};
  std::unique_ptr<SNDFILE, FileCloser> file(sf_open(path.c_str(), SFM_READ, &format));
  if (!file) throw ImportError(ImportErrorCode::kBadAudio, path + ": " + sf_strerror(nullptr));
  if (format.channels < 1 || format.samplerate < 1) {
    throw ImportError(ImportErrorCode::kBadAudio, path + ": no audio channels");
  }
  AudioFileInfo info;
  info.rate = static_cast<uint32_t>(format.samplerate);
  info.channels = static_cast<uint32_t>(format.channels);
  info.frames = format.frames;
  info.tags.title = Tag(file.get(), SF_STR_TITLE);
  info.tags.artist = Tag(file.get(), SF_STR_ARTIST);
  info.tags.album = Tag(file.get(), SF_STR_ALBUM);
  info.tags.genre = Tag(file.get(), SF_STR_GENRE);
  info.tags.date = Tag(file.get(), SF_STR_DATE);
  info.tags.trackNumber = TrackNumber(Tag(file.get(), SF_STR_TRACKNUMBER));
  onInfo(info);

  const auto channels = static_cast<size_t>(format.channels);
  std::vector<float> interleaved(static_cast<size_t>(kBlockFrames) * channels);
  for (;;) {
    const sf_count_t read = sf_readf_float(file.get(), interleaved.data(), kBlockFrames);
    if (read <= 0) break;
    onFrames(interleaved.data(), static_cast<size_t>(read));
  }
  // The loop ends the same way at the end of the file and on a failed read, so the error state has
  // to tell them apart. Blocks read before a failure have already reached onFrames by then.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    throw ImportError(ImportErrorCode::kBadAudio, path + ": " + sf_strerror(file.get()));
  }
  return info;
}

std::vector<std::string> AudioFilesIn(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (fs::is_directory(path)) {
      std::vector<std::string> found;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file() && IsAudioFile(entry.path())) found.push_back(entry.path());
      }
      // Directory iteration has no defined order; sorting makes the result repeatable, while the
      // given paths keep their own order.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::exists(path)) {
      // A file named directly is taken whatever its extension; the filter applies to folder
      // contents only.
      files.push_back(path);
    } else {
      throw ImportError(ImportErrorCode::kFile, path + ": no such file or folder");
    }
  }
  return files;
}

}  // namespace klyra::server
