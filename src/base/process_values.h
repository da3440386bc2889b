// Process-wide values shared by every client: the client id given to Register
// and the user-id override. Owned copies; null means not set. Plain variables:
// a client and what it made are used by one thread at a time.
#pragma once

namespace klyra {

const char* ClientId();
void SetClientId(const char* text);
const char* UserIdOverride();
void SetUserIdOverride(const char* text);

}  // namespace klyra
