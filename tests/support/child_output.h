// Reads a child's stdout and stderr pipes as their bytes come. In: the two
// read ends (a pipe already closed is -1) and the texts they append to; out:
// poll's answer. A pipe at its end, or failing, is closed and set to -1. The
// caller's thread only.
#pragma once

#include <chrono>
#include <string>

namespace klyra::test {

// Waits at most `wait` for either pipe, then appends one read of each that
// is ready.
int ReadChildOutput(int (&pipes)[2], std::string* (&texts)[2], std::chrono::milliseconds wait);

}  // namespace klyra::test
