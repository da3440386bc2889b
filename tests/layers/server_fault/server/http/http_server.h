// Fixture of the include-layer check: the front above the request path.
#pragma once

#include "server/request/form_field.h"
