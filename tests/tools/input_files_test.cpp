#include "input_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace klyra::cli {
namespace {

std::vector<std::string> Paths(const InputFiles& inputs) {
  std::vector<std::string> paths;
  for (const InputFile& input : inputs.Items()) paths.push_back(input.path);
  return paths;
}

// Folders give their audio files, recursively and in name order; files are
// taken as given, a missing one too (it fails when opened).
TEST(InputFilesTest, FoldersFilesAndMissingFiles) {
  klyra::test::TempDir dir;
  const std::string root = dir.File("music");
  ASSERT_EQ(std::system(("mkdir -p " + root + "/b " + root + "/a && touch " + root + "/b/2.OGG " +
                         root + "/b/1.flac " + root + "/a/z.mp3 " + root + "/cover.jpg " + root +
                         "/notes.txt " + dir.File("named.txt"))
                            .c_str()),
            0);
  const InputFiles inputs({root, dir.File("named.txt"), dir.File("missing.wav")});
  EXPECT_EQ(Paths(inputs),
            (std::vector<std::string>{root + "/a/z.mp3", root + "/b/1.flac", root + "/b/2.OGG",
                                      dir.File("named.txt"), dir.File("missing.wav")}));
  for (const InputFile& input : inputs.Items()) EXPECT_EQ(input.name, input.path);
}

}  // namespace
}  // namespace klyra::cli
