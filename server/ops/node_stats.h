// klyra-server stats --node: a running node's readiness, shards and peers.
// In: the node's address; out: its GET /readyz?format=json, as text lines
// (or the JSON itself) on out. Exit status 0 when the node is ready, 1 when
// it is not or does not answer.
#pragma once

#include <ostream>

#include "server/cluster/redirector.h"

namespace klyra::server {

int NodeStatsCommand(const HostPort& node, bool json, std::ostream& out);

}  // namespace klyra::server
