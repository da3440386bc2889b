// Audio files in other formats for the tool's tests, made from generated
// WAV files with the sox program (Debian package sox). In: sox's arguments;
// out: whether sox succeeded.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace klyra::cli::test {

inline bool Sox(const std::vector<std::string>& arguments) {
  std::string command = "sox -q";
  for (const std::string& a : arguments) command += " '" + a + "'";
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

}  // namespace klyra::cli::test
