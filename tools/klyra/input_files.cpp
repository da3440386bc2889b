/*
 * Turns command-line arguments into a flat list of inputs, in argument order, with each folder
 * replaced by its sorted audio files. The constructor does all the work and the destructor removes
 * the temporary copy, so a path taken from Items() for standard input must not be opened after the
 * InputFiles is gone.
 */
#include "input_files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "sound_file.h"
#include "standard_input.h"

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
  // The cast to unsigned char matters because tolower is undefined for negative char values;
  // "Song.FLAC" is compared as ".flac".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&extension](const char* known) { return extension == known; });
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  // increment resets error, so an entry whose type cannot be read is skipped, while a failing step
  // of the walk ends the loop and raises below.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && AudioName(it->path())) found.push_back(it->path().string());
  }
  if (error) throw AudioFileError(folder + ": " + error.message());
  // Directory order is unspecified; sorting gives the same order on every run.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string>& arguments, bool streamStandardInput) {
  for (const std::string& argument : arguments) {
    if (argument == kStandardInput && streamStandardInput) {
      items_.push_back({kStandardInput, kStandardInput, true});
      continue;
    }
    if (argument == kStandardInput) {
      // Standard input can be read only once, so a repeated "-" shares the first copy.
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
  // With path "/tmp/a" and name "-", "/tmp/a: bad" becomes "-: bad".
  if (input.path != input.name && text.rfind(input.path, 0) == 0) {
    text.replace(0, input.path.size(), input.name);
  }
  return text;
}

}  // namespace klyra::cli
