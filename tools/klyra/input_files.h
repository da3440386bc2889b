// The audio inputs named on a command line. In: the arguments: files (taken
// as given, whatever their name), folders (searched recursively for files
// with an audio file name extension, in name order) and "-" (standard input,
// copied whole to a temporary file first, or left to be read as a stream).
// Out: the list of inputs, each with
// the path to open and the name to show. Lifetime: the copy of standard input
// is removed with the InputFiles. Raises AudioFileError when a folder cannot
// be read or standard input cannot be copied.
#pragma once

#include <string>
#include <vector>

namespace klyra::cli {

struct InputFile {
  std::string path;     // what to open
  std::string name;     // what to show: the argument, "-" for standard input
  bool stream = false;  // standard input, to be read in order as it arrives
};

// text with the input's path at its start shown as its name: standard
// input's copy as "-". Other texts are returned as they are.
std::string ShownAsInput(const InputFile& input, std::string text);

class InputFiles {
 public:
  // streamStandardInput: "-" is not copied but marked as a stream.
  explicit InputFiles(const std::vector<std::string>& arguments, bool streamStandardInput = false);
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  const std::vector<InputFile>& Items() const { return items_; }

 private:
  std::vector<InputFile> items_;
  std::string stdinCopy_;  // empty unless "-" was given
};

}  // namespace klyra::cli
