// Reading numbers from outside text (answers, headers, registry values) the
// way atoi and sscanf("%x") read them, but saturating instead of overflowing.
// In: a zero-terminated text or null; out: the number, or "not given".
#pragma once

#include <cstdint>
#include <optional>

namespace klyra {

// atoi: leading white space, an optional sign, decimal digits up to the first
// other character; 0 when no digit follows. Saturates at the int32 range and
// then sets *saturated when given.
int32_t ReadDecimal(const char* text, bool* saturated = nullptr);

// The same, but null (a missing text) is "not given".
std::optional<int32_t> ReadDecimalField(const char* text);

// sscanf "%x": leading white space, hexadecimal digits of either case up to
// the first other character. Empty when no digit follows; saturates at
// UINT64_MAX so that callers can bound the value themselves.
std::optional<uint64_t> ReadHex(const char* text);

}  // namespace klyra
