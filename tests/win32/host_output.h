// What one run of host.exe reported (see host_report.h for the line kinds):
// passed and failed checks, KEY=VALUE lines in order, other lines (the DLL's
// own diagnostic lines among them), and whether the group ran to its end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wine_runner.h"

namespace klyra::test {

struct HostOutput {
  std::vector<std::string> passed;
  std::vector<std::string> failed;  // "NAME: DETAIL"
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> otherLines;
  bool done = false;
};

HostOutput ParseHostOutput(const std::string& output, const std::string& group);

// The text of the first value line with key; empty when there is none.
std::string ValueOf(const HostOutput& output, const std::string& key);

// Runs host.exe GROUP ARGS in prefix and checks (gtest) that it exited with 0,
// reached "done GROUP" and failed no check. Returns what it reported.
HostOutput RunGroup(const std::string& prefix, const std::string& group,
                    const std::vector<std::string>& arguments = {});

}  // namespace klyra::test
