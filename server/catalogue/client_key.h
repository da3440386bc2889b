// Client ids as upload credentials. In: a client id as the wire carries it;
// out: the forms kept and shown instead of it: the hash a catalogue lists for
// an uploader (the id itself is never stored by `clients add`), a short tag
// for log lines, pages and song owners, and fresh random ids for new
// uploaders. Pure functions (GenerateClientKey reads the kernel's random
// source), any thread.
#pragma once

#include <cstddef>
#include <string>

namespace klyra::server {

// "sha256:" and the 64 hex digits of the id's SHA-256: what `clients add`
// stores, so that a copy of the catalogue holds no usable credential.
constexpr const char* kClientKeyHashPrefix = "sha256:";
std::string ClientKeyHash(const std::string& clientId);

// 16 hex digits of the id's SHA-256 (64 bits): unique among any real number
// of clients, and no help in finding the id. What log lines, the status page
// and song owners show; empty for an empty id (the request carried none).
// A listed hash starts with its id's tag, right after the prefix.
constexpr size_t kClientTagDigits = 16;
std::string ClientTag(const std::string& clientId);

// A new client id of 48 hex digits (192 random bits from getrandom): within
// the 64 bytes a request's client id keeps, and beyond any search.
std::string GenerateClientKey();

}  // namespace klyra::server
