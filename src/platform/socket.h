// The operating system's TCP/IPv4 sockets, the only door the network code uses.
// In: host texts, IPv4 addresses (4 bytes, network order), ports in host order,
// caller-owned byte buffers; out: socket handles the caller owns and closes.
// POSIX side in socket_posix.cpp, Windows Sockets side in socket_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klyra::platform {

// A socket descriptor (POSIX) or SOCKET (Windows Sockets), widened to intptr_t.
using SocketHandle = intptr_t;
constexpr SocketHandle kInvalidSocket = -1;

// The length of the short receive time-out set by SetShortReceiveTimeout.
// Windows Sockets reads the option as milliseconds and gets 1 ms; POSIX takes
// a timeval, for which a tenth of a second keeps a stopping listener
// responsive without waking a silent wait a thousand times a second.
extern const int32_t kShortReceiveTimeoutMs;

// Starts the socket layer (Windows Sockets version 1.1); nothing to do on
// POSIX. False when the start-up fails.
bool StartSockets();

// A new AF_INET stream socket, or kInvalidSocket.
SocketHandle OpenTcpSocket();

// The first IPv4 address of host (a name or a dotted address) into address.
// False when the name does not resolve or resolves to no 4-byte IPv4 address.
bool ResolveIPv4(const char* host, uint8_t address[4]);

// Connects to address:port, waiting as long as the platform's connect waits.
bool Connect(SocketHandle socket, const uint8_t address[4], uint16_t port);

// Sets the short receive time-out; false when the option cannot be set.
bool SetShortReceiveTimeout(SocketHandle socket);

enum class ReceiveStatus {
  kData,      // count bytes were received
  kClosed,    // the peer closed the connection
  kTimedOut,  // the receive time-out passed without data
  kFailed,    // any other error
};

struct ReceiveResult {
  ReceiveStatus status;
  int32_t count;  // bytes received, 0 unless status is kData
};

// One receive call of up to room bytes into buffer.
ReceiveResult Receive(SocketHandle socket, char* buffer, int32_t room);

// One send call; returns the number of bytes accepted, less than 1 on failure.
// A peer that has closed gives a failure, never a signal to the process.
int32_t Send(SocketHandle socket, const char* bytes, int32_t count);

void CloseSocket(SocketHandle socket);

}  // namespace klyra::platform
