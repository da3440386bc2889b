// Fixture of the include-layer check: base may not include client.
#pragma once

#include "client/operation.h"
