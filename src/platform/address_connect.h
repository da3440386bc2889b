// One resolved address tried for ConnectByName (connect_by_name.cpp, which
// resolves and keeps the order), by the platform's side (socket_posix.cpp,
// socket_win32.cpp). In: one getaddrinfo entry (read only, not kept); out:
// kConnected with socket set, kNoSocket when no socket of the address's
// family can be made, kFailed when the address refused (its socket closed).
#pragma once

#include "platform/socket.h"

struct addrinfo;

namespace klyra::platform {

ConnectStatus ConnectToAddress(const addrinfo& address, SocketHandle& socket);

}  // namespace klyra::platform
