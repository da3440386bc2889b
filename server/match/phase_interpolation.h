// Fingerprint levels at shifted frame phases estimated from one phase. In:
// the levels of one band in frames t and t + 1 and a shift of 1, 2 or 3
// quarters of a frame; out: the level of a frame covering t + shift to
// t + 1 + shift, its power interpolated between the two. The index keeps one
// phase of every recording: queries are shifted to match it, and the shape
// score reads the recording between its frames. Pure, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// quarter in 1 .. 3; a and b are levels 0 to 255.
int InterpolatedLevel(int a, int b, int quarter);

// Every band of rows shifted by quarter (0 to 3) quarters of a frame: one
// fewer row than rows holds unless quarter is 0, kFingerprintBands per row.
std::vector<uint8_t> ShiftedRows(const FrameView& rows, int quarter);

}  // namespace klyra::server
