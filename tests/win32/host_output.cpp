#include "host_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace klyra::test {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

HostOutput ParseHostOutput(const std::string& output, const std::string& group) {
  HostOutput parsed;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (StartsWith(line, "ok ")) {
      parsed.passed.push_back(line.substr(3));
    } else if (StartsWith(line, "FAIL ")) {
      parsed.failed.push_back(line.substr(5));
    } else if (line == "done " + group) {
      parsed.done = true;
    } else if (equals != std::string::npos && equals > 0 && line.find(' ') > equals) {
      parsed.values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    } else {
      parsed.otherLines.push_back(line);
    }
  }
  return parsed;
}

std::string ValueOf(const HostOutput& output, const std::string& key) {
  for (const auto& [name, value] : output.values) {
    if (name == key) return value;
  }
  return {};
}

HostOutput RunGroup(const std::string& prefix, const std::string& group,
                    const std::vector<std::string>& arguments) {
  const std::string dll = CrossBuildFile("SDKKlyra.dll");
  EXPECT_TRUE(std::filesystem::exists(dll))
      << dll << " is missing: build the Windows cross build first (make win32)";
  std::vector<std::string> words{group};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const WineRun run = RunHost(prefix, "host.exe", words);
  const HostOutput parsed = ParseHostOutput(run.output, group);
  EXPECT_EQ(run.exitCode, 0) << "host.exe " << group << " output:\n"
                             << run.output << "\nstandard error:\n"
                             << run.errors;
  EXPECT_TRUE(parsed.done) << "host.exe " << group << " stopped early:\n" << run.output;
  for (const std::string& failure : parsed.failed) ADD_FAILURE() << group << ": " << failure;
  EXPECT_FALSE(parsed.passed.empty() && parsed.values.empty())
      << "host.exe " << group << " reported nothing";
  return parsed;
}

}  // namespace klyra::test
