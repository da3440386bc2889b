// The human-readable form of a command's document (see outcome.h): one block
// per match, album and track, fields the service did not give left out, the
// service's texts without control characters. In: a
// document as the host commands build it; out: lines for stdout.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace klyra::cli {

std::string RenderText(const nlohmann::ordered_json& document);

// One segment of a scan: "0:10-1:25 Title - Artist (song id 3)" and a line end.
std::string SegmentLine(const nlohmann::ordered_json& segment);

}  // namespace klyra::cli
