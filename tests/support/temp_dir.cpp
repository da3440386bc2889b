/*
 * Creates a randomly named directory and deletes its whole tree at destruction.
 */
#include "temp_dir.h"

#include <filesystem>
#include <random>

namespace klyra::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("klyra-test-" + std::to_string(random()));
    // False means the name already exists, so another is drawn.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing in the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace klyra::test
