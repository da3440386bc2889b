// Plain-socket HTTP for the scale tests, beside the SDK: the SDK's own Ping
// POST sent at any pace, and the redirector's GET. In: a loopback port and
// request bytes; out: the whole answer (status line, headers, body) or the
// redirect target. Every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace klyra::test {

// A connected TCP socket to 127.0.0.1:port (-1 on failure), with receive and
// send time-outs of limit.
int ConnectLoopback(uint16_t port, std::chrono::milliseconds limit);

// The bytes of the SDK's Ping request for clientId, as it sends them.
std::string PingRequestBytes(const std::string& clientId);

// Sends request, then reads until the server closes; empty on failure.
std::string Exchange(uint16_t port, const std::string& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
// Reads until the server closes the socket; empty on failure.
std::string ReadAll(int socket);

// "host:port" that the redirector at port names for clientId; empty on failure.
std::string RedirectTarget(uint16_t port, const std::string& clientId);

}  // namespace klyra::test
