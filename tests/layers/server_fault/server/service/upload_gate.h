// Fixture of the include-layer check: the server may not include the tools.
#pragma once

#include "tools/klyra/outcome.h"
