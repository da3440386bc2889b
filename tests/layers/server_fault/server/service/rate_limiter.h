// Fixture of the include-layer check: service and import share a level and
// no edge joins them.
#pragma once

#include "server/import/progress_bar.h"
