// The human-readable form of a command's document (see outcome.h): one block
// per match, album and track, fields the service did not give left out, the
// service's texts without control characters. In: a
// document as the host commands build it; out: lines for stdout.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace klyra::cli {

std::string RenderText(const nlohmann::ordered_json& document);

}  // namespace klyra::cli
