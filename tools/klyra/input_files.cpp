#include "input_files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sound_file.h"

namespace klyra::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardInput = "-";

// File name extensions of the formats libsndfile decodes.
bool AudioName(const fs::path& path) {
  static const char* const kExtensions[] = {".wav", ".wave", ".flac", ".ogg",  ".oga", ".opus",
                                            ".mp3", ".aif",  ".aiff", ".aifc", ".au",  ".snd",
                                            ".caf", ".w64",  ".rf64", ".voc",  ".mpc"};
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&extension](const char* known) { return extension == known; });
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && AudioName(it->path())) found.push_back(it->path().string());
  }
  if (error) throw AudioFileError(folder + ": " + error.message());
  std::sort(found.begin(), found.end());
  return found;
}

// Standard input into a new temporary file; its path.
std::string CopyStandardInput() {
  const char* folder = std::getenv("TMPDIR");
  std::string path =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/klyra-stdin-XXXXXX";
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw AudioFileError(path + ": " + std::strerror(errno));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string why = std::strerror(errno);
      close(descriptor);
      unlink(path.c_str());
      throw AudioFileError(std::string(kStandardInput) + ": " + why);
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(descriptor, buffer + done, static_cast<size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        const std::string why = std::strerror(errno);
        close(descriptor);
        unlink(path.c_str());
        throw AudioFileError(path + ": " + why);
      }
      done += written;
    }
  }
  close(descriptor);
  return path;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == kStandardInput) {
      if (stdinCopy_.empty()) stdinCopy_ = CopyStandardInput();
      items_.push_back({stdinCopy_, kStandardInput});
      continue;
    }
    std::error_code error;
    if (fs::is_directory(argument, error)) {
      for (const std::string& path : FolderFiles(argument)) items_.push_back({path, path});
    } else {
      items_.push_back({argument, argument});  // a missing file fails when it is opened
    }
  }
}

InputFiles::~InputFiles() {
  if (!stdinCopy_.empty()) unlink(stdinCopy_.c_str());
}

std::string ShownAsInput(const InputFile& input, std::string text) {
  if (input.path != input.name && text.rfind(input.path, 0) == 0) {
    text.replace(0, input.path.size(), input.name);
  }
  return text;
}

}  // namespace klyra::cli
