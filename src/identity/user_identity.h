// The user identity text sent in Q7UID: "11" and the registry's
// "Default User ID" without dashes and braces (or a built-in one), with the
// user-id override at positions 24-33. Out: at most 63 characters and a zero
// in the caller's 64-byte buffer; read afresh on every call.
#pragma once

#include <cstddef>

namespace klyra {

constexpr size_t kUserIdentitySize = 64;

// buffer: kUserIdentitySize writable bytes. Cannot fail.
void BuildUserIdentity(char* buffer);

}  // namespace klyra
