// The exit status both programs give a refused command line (klyra's other
// statuses are the SDK's result codes, which start at 1 and skip 2).
#pragma once

namespace klyra::hosts {

inline constexpr int kUsageExit = 2;

}  // namespace klyra::hosts
