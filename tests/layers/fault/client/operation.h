// Fixture of the include-layer check: the operation above the value.
#pragma once

#include "base/value.h"
