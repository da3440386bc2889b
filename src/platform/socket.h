// The operating system's TCP sockets, IPv4 and IPv6, the only door the network
// code uses. In: host texts (names, dotted IPv4, IPv6 without brackets), ports
// in host order, caller-owned byte buffers; out: connected socket handles the
// caller owns and closes. POSIX side in socket_posix.cpp, Windows Sockets side
// in socket_win32.cpp.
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

enum class ConnectStatus {
  kConnected,    // socket is connected
  kNotResolved,  // host gave no stream address
  kNoSocket,     // no socket could be created for any of its addresses
  kFailed,       // a socket was created, but no address accepted the connection
};

struct ConnectResult {
  ConnectStatus status;
  SocketHandle socket;  // kInvalidSocket unless status is kConnected
};

// Resolves host with getaddrinfo (any address family, stream sockets) and
// tries its addresses in the resolver's order: a new socket of the address's
// family, connected to it and port, waiting as long as the platform's connect
// waits. The first that connects is returned; every other socket is closed.
ConnectResult ConnectByName(const char* host, uint16_t port);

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

// How long one Send waits for room in a full send buffer before it reports
// kTimedOut: as long as the POSIX receive time-out, so that a peer that stops
// reading is noticed as soon as a silent one.
constexpr int32_t kSendWaitMs = 100;

enum class SendStatus {
  kSent,      // count bytes (at least one) were accepted
  kTimedOut,  // no room came within kSendWaitMs
  kFailed,    // any other error, a peer that has closed included
};

struct SendResult {
  SendStatus status;
  int32_t count;  // bytes accepted, 0 unless status is kSent
};

// One send of up to count bytes, waiting at most kSendWaitMs for room. A peer
// that has closed gives kFailed, never a signal to the process.
SendResult Send(SocketHandle socket, const char* bytes, int32_t count);

void CloseSocket(SocketHandle socket);

}  // namespace klyra::platform
