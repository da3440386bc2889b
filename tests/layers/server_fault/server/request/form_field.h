// Fixture of the include-layer check: the request path may not include the
// HTTP front above it.
#pragma once

#include "server/http/http_server.h"
